#pragma once
// The real fixture files for the reader's tests: the list of database files with
// their generation, a reader opened over one of them as version detection opens
// it, and the tables its expected catalog rows name.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ReaderTestSupport.h"
#include "base/Utf.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "support/json/Json.h"

struct FixtureFile {
  std::string relative;  // under the fixtures folder
  int generation;

  std::string Name() const { return std::filesystem::path(relative).filename().string(); }
};

// Every database file of jet3/, jet4/ and ace/, sorted; empty when the fixtures
// folder is absent.
inline std::vector<FixtureFile> AllFixtureFiles() {
  std::vector<FixtureFile> files;
  const std::string dir = FixturesDir();
  if (dir.empty()) return files;
  for (const auto& [folder, generation] : {std::pair{"jet3", 3}, {"jet4", 4}, {"ace", 4}}) {
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + folder)) {
      files.push_back({std::string(folder) + "/" + e.path().filename().string(), generation});
    }
  }
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.relative < b.relative; });
  return files;
}

// The database key of a file's bytes, as version detection reads it.
inline std::uint32_t FileDatabaseKey(const std::string& bytes) {
  const std::string head = bytes.substr(0, kDatabaseKeyEnd);
  return ReadDatabaseKey(ByteView(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
}

// A reader over a file's bytes held in memory (a fixture or a damaged copy of
// one), with the key taken from the header as version detection does.
inline std::unique_ptr<MdbParent> OpenFileBytes(const std::string& bytes, int generation) {
  auto reader = NewReader(generation);
  reader->SetDatabaseKey(FileDatabaseKey(bytes));
  if (!reader->OpenSource(std::make_unique<MemorySource>(Bytes(bytes.begin(), bytes.end())))) return nullptr;
  return reader;
}

// A reader over a fixture, read into memory: the file is shared by every test
// process on the machine, and a reader holding it would lock the others out.
// Null when the file cannot be read.
inline std::unique_ptr<MdbParent> OpenFixture(const std::string& path, int generation) {
  const std::string bytes = ReadWholeFile(path);
  if (bytes.empty()) return nullptr;
  return OpenFileBytes(bytes, generation);
}

// The tables the catalog names, by name, with their definition page, from the
// expected catalog rows (Type 1; the low 24 bits of Id are the page).
inline std::map<std::string, std::int32_t> CatalogTables(const Json& expected) {
  std::map<std::string, std::int32_t> tables;
  for (const Json& table : expected["tables"].Items()) {
    if (table["name"].AsString() != "MSysObjects") continue;
    for (const Json& row : table["data"].Items()) {
      if (row["Type"].IsNumber() && row["Type"].AsInt() == 1) {
        tables[row["Name"].AsString()] = static_cast<std::int32_t>(row["Id"].AsInt() & 0xFFFFFF);
      }
    }
  }
  return tables;
}

// The bytes of a base64 text (the expected files' "$binary" values).
inline Bytes Base64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    const auto at = alphabet.find(c);
    if (at == std::string::npos) continue;
    acc = (acc << 6) | static_cast<std::uint32_t>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return out;
}

// The stored type of column i of the loaded definition.
inline std::uint8_t ColumnTypeOf(const MdbParent& reader, std::size_t i) {
  return reader.ColumnAt(static_cast<std::int32_t>(i)).type;
}

// A row as one text: "live" or "deleted", then each cell's Display text after a
// separator. Formatting gives the cells' bytes back.
inline std::string RowText(MdbParent& reader, Row& row, std::int32_t page, bool deleted) {
  std::string text = deleted ? "deleted" : "live";
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(row.size()); ++i) {
    text += '\x1F' + Utf16ToUtf8(reader.CellText(i, &row, page, CellTextMode::Display));
  }
  return text;
}

// Every row of a table as its walk gives it, as text (the table's definition is
// loaded first); empty when the definition cannot be read.
inline std::multiset<std::string> TableRowTexts(MdbParent& reader, std::int32_t table) {
  std::multiset<std::string> rows;
  if (!reader.LoadTableDef(table)) return rows;
  for (RowCursor cursor(reader, table); cursor.Next();) {
    rows.insert(RowText(reader, cursor.Cells(), cursor.Page(), cursor.Deleted()));
  }
  return rows;
}

// A fixture with its expected data, a reader over it after the page census, and
// the tables its catalog rows name. Callers assert that expected, reader and
// pages are all there.
struct ScannedFixture {
  std::optional<Json> expected;
  std::unique_ptr<MdbParent> reader;
  TableDefPageList pages;
  std::map<std::string, std::int32_t> catalog;

  bool Complete() const { return expected && reader && pages; }
};

inline ScannedFixture ScanFixture(const FixtureFile& file) {
  ScannedFixture f;
  const std::string dir = FixturesDir();
  f.expected = Json::ParseFile(dir + "/expected/" + file.Name() + ".json");
  f.reader = OpenFixture(dir + "/" + file.relative, file.generation);
  if (f.reader) f.pages = f.reader->ScanPages();
  if (f.expected) f.catalog = CatalogTables(*f.expected);
  return f;
}

// Runs `visit` on each table that a fixture file's expected data lists with its
// rows, for every fixture file, with the scanned file; the failures it reports
// name the file and the table.
inline void ForEachListedTable(
    const std::function<void(const FixtureFile&, ScannedFixture&, const std::string& table, const Json& rows)>& visit) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    for (const Json& table : (*f.expected)["tables"].Items()) {
      const Json* data = table.Find("data");
      if (data == nullptr) continue;
      const std::string tableName = table["name"].AsString();
      SCOPED_TRACE(tableName);
      visit(file, f, tableName, *data);
    }
  }
}
