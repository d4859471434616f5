#pragma once
// The real fixture files for the reader's tests: the list of database files with
// their generation, a reader opened over one of them as version detection opens
// it, and the tables its expected catalog rows name.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ReaderTestSupport.h"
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

// A reader over a fixture, with the key taken from the header as version
// detection does.
inline std::unique_ptr<MdbParent> OpenFixture(const std::string& path, int generation) {
  auto reader = NewReader(generation);
  const std::string head = ReadWholeFile(path).substr(0, 66);
  if (head.size() == 66) {
    reader->m_databaseKey = static_cast<std::uint8_t>(head[62]) | (static_cast<std::uint8_t>(head[63]) << 8) |
                            (static_cast<std::uint8_t>(head[64]) << 16) |
                            (static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[65])) << 24);
  }
  if (!reader->OpenSourceFile(Utf8ToUtf16(path))) return nullptr;
  return reader;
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
