// Saving every row of every table of a database file into a repaired database
// through the writer (which decodes each row with the reader and adds it through
// the engine), against decoding the same rows with the reader and inserting them
// with plain sqlite3, in one transaction, with prepared statements and values
// already typed. Each runs twice, in alternating order, and the faster run
// counts. Both sides build the tables' indexes, read from the definitions as the
// scan reads them: the writer as a save does, the baseline with CREATE INDEX
// after each table's rows. Prints the times, the rows and indexes, the writer's
// rows per second, and last "ratio: X", the writer's time over the baseline's.
//
//   bench_writer_save FILE GENERATION [FOLDER]      (the temporary folder)

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "writer/RepairedDatabaseWriter.h"

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::unique_ptr<MdbParent> OpenReader(const std::string& path, int generation) {
  std::unique_ptr<MdbParent> reader = NewReader(generation);
  std::ifstream in(path, std::ios::binary);
  std::uint8_t head[66] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() == sizeof head) reader->SetDatabaseKey(u32le(ByteView(head, sizeof head), 62));
  if (!reader->OpenSourceFile(Utf8ToUtf16(path)) || !reader->ScanPages()) return nullptr;
  return reader;
}

// The tables the catalog (definition page 2) names: rows of Type 1, the page in
// the low 24 bits of Id.
std::vector<TableEntry> CatalogTables(MdbParent& reader) {
  std::vector<TableEntry> tables;
  const std::int32_t name = reader.NameColumnIndex(2);
  const std::int32_t id = reader.IdColumnIndex(2);
  const std::int32_t type = reader.TypeColumnIndex(2);
  if (name < 0 || id < 0 || type < 0 || !reader.LoadTableDef(2)) return tables;
  for (RowCursor rows(reader, 2); rows.Next();) {
    if (rows.Deleted()) continue;
    Row& row = rows.Cells();
    if (reader.CellText(type, &row, rows.Page(), CellTextMode::Display) != u"1") continue;
    const std::u16string text = reader.CellText(name, &row, rows.Page(), CellTextMode::Display);
    const long page =
        std::strtol(Utf16ToUtf8(reader.CellText(id, &row, rows.Page(), CellTextMode::Display)).c_str(), nullptr, 10) &
        0xFFFFFF;
    tables.push_back({static_cast<int>(page), text});
  }
  return tables;
}

// A frame that never stops and shows nothing.
class QuietFrame : public WriterFrame {
 public:
  explicit QuietFrame(int generation) : m_generation(generation) {}
  bool StopRequested() const override { return false; }
  void SendProgressRange(std::uint32_t, std::uint32_t) override {}
  void SendProgressPos(std::uint32_t) override {}
  int FormatGeneration() const override { return m_generation; }
  bool ShowDeletedRecords() const override { return false; }
  void InsertLogLine(const std::u16string& line) override { lines.push_back(line); }
  void EnableObjectTree(bool) override {}
  void ShowWriterMessage(const std::u16string&, ui::MessageOwner) override {}
  std::vector<std::u16string> lines;

 private:
  int m_generation;
};

// The indexes of the tables (foreign-key entries included, as a definition lists them), read
// from their definitions through the reader, by definition page ascending as a save request
// holds them.
std::vector<IndexInfo> TableIndexes(MdbParent& reader, const std::vector<TableEntry>& tables) {
  std::vector<IndexInfo> indexes;
  for (const TableEntry& table : tables) {
    std::vector<IndexInfo> own = reader.ReadIndexes(table.page);
    indexes.insert(indexes.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  }
  std::stable_sort(indexes.begin(), indexes.end(),
                   [](const IndexInfo& a, const IndexInfo& b) { return a.tableDefPage < b.tableDefPage; });
  return indexes;
}

double ThroughWriter(const std::string& file, int generation, const std::string& out, std::uint64_t& rows,
                     std::size_t& indexesFound, std::int32_t& indexesSaved) {
  const auto start = std::chrono::steady_clock::now();
  auto reader = OpenReader(file, generation);
  if (!reader) return -1;
  const std::vector<TableEntry> tables = CatalogTables(*reader);
  QuietFrame frame(generation);
  RepairedDatabaseWriter writer(*reader, frame);
  SaveRequest request;
  request.tables = tables;
  // The indexes of every table, as the scan gathers them for the save.
  request.indexes = TableIndexes(*reader, tables);
  indexesFound = request.indexes.size();
  const WriteResult result = writer.WriteRepairedDatabase(Utf8ToUtf16(out), request);
  if (!result.Completed()) {
    std::fprintf(stderr, "writer: %s\n", Utf16ToUtf8(SaveOutcomeText(result)).c_str());
    return -1;
  }
  rows = result.rowsSaved;
  indexesSaved = result.indexesSaved;
  return Seconds(start);
}

bool Check(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
  std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
  return false;
}

std::string Quoted(const std::u16string& name) {
  std::string out = "\"";
  for (const char c : Utf16ToUtf8(name)) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

// The table's indexes on table tN after its rows: a primary key or unique index as a unique
// index (a plain one where the rows break it), foreign-key entries left to relationships.
void CreateIndexes(sqlite3* db, MdbParent& reader, std::int32_t page, int n, std::int32_t columns) {
  const std::vector<IndexInfo> indexes = reader.ReadIndexes(page);
  std::map<int, std::int32_t> positions;  // column number -> place in the table
  for (std::int32_t c = 0; c < columns; ++c) positions[reader.ColumnAt(c).columnNumber] = c;
  int k = 0;
  for (const IndexInfo& index : indexes) {
    if (index.isForeignKey || index.columnNumbers.empty()) continue;
    std::string keys;
    bool complete = true;
    for (const std::int16_t number : index.columnNumbers) {
      const auto at = positions.find(number);
      if (at == positions.end()) {
        complete = false;
        break;
      }
      const std::u16string column = reader.ColumnName(at->second) + u"_" + Utf8ToUtf16(std::to_string(at->second));
      keys += (keys.empty() ? "" : ", ") + Quoted(column);
    }
    if (!complete) continue;
    const std::string name = "i" + std::to_string(n) + "_" + std::to_string(++k);
    const std::string on = " ON t" + std::to_string(n) + " (" + keys + ")";
    const std::string unique = "CREATE UNIQUE INDEX " + name + on;
    if (index.isUnique && sqlite3_exec(db, unique.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) continue;
    Check(sqlite3_exec(db, ("CREATE INDEX " + name + on).c_str(), nullptr, nullptr, nullptr), db);
  }
}

// The same rows, decoded with the reader and inserted with plain sqlite3: one
// table per catalog table with the writer's declared types, one transaction,
// values bound by type (numbers parsed, text and bytes as they are).
double ThroughSqlite(const std::string& file, int generation, const std::string& out, std::uint64_t& rows) {
  const auto start = std::chrono::steady_clock::now();
  auto reader = OpenReader(file, generation);
  if (!reader) return -1;
  const std::vector<TableEntry> tables = CatalogTables(*reader);
  sqlite3* db = nullptr;
  sqlite3_open_v2(out.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Check(sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr), db);
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  rows = 0;
  int n = 0;
  for (const TableEntry& table : tables) {
    if (!reader->LoadTableDef(table.page)) continue;
    const std::int32_t columns = std::min<std::int32_t>(reader->RowColumnCount(), 255);
    std::vector<std::uint8_t> types;
    std::string create = "CREATE TABLE t" + std::to_string(++n) + " (";
    std::string insert = "INSERT INTO t" + std::to_string(n) + " VALUES (";
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::uint8_t type = reader->ColumnAt(c).type;
      types.push_back(type);
      create += (c ? ", " : "") + Quoted(reader->ColumnName(c) + u"_" + Utf8ToUtf16(std::to_string(c))) + " " +
                Utf16ToUtf8(reader->TypeInfo(type).ddlWord);
      insert += c ? ", ?" : "?";
    }
    if (!Check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db)) return -1;
    sqlite3_stmt* stmt = nullptr;
    if (!Check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr), db)) return -1;
    for (RowCursor cursor(*reader, table.page); cursor.Next();) {
      if (cursor.Deleted()) continue;
      Row& row = cursor.Cells();
      bool any = false;
      for (std::int32_t c = 0; c < columns && c < static_cast<std::int32_t>(row.size()); ++c) {
        const std::uint8_t type = types[static_cast<std::size_t>(c)];
        RowCell& cell = row[static_cast<std::size_t>(c)];
        const int slot = c + 1;
        if (type == TypeCode(ColumnType::OleObject)) {
          reader->CellText(c, &row, cursor.Page(), CellTextMode::Writer);
          if (cell.HasData() && cell.length > 0) {
            sqlite3_bind_blob64(stmt, slot, cell.data.data(), static_cast<sqlite3_uint64>(cell.length),
                                SQLITE_TRANSIENT);
            any = true;
          } else {
            sqlite3_bind_null(stmt, slot);
          }
          continue;
        }
        const std::u16string text = reader->CellText(c, &row, cursor.Page(), CellTextMode::Writer);
        if (text.empty() || text == u" " || (type == TypeCode(ColumnType::Boolean) && text == u"0")) {
          if (type == TypeCode(ColumnType::Boolean)) {
            sqlite3_bind_int(stmt, slot, 0);
          } else {
            sqlite3_bind_null(stmt, slot);
          }
          continue;
        }
        any = true;
        switch (type) {
          case TypeCode(ColumnType::Boolean):
          case TypeCode(ColumnType::Byte):
          case TypeCode(ColumnType::Integer):
          case TypeCode(ColumnType::LongInteger):
            sqlite3_bind_int64(stmt, slot, std::strtoll(Utf16ToUtf8(text).c_str(), nullptr, 10));
            break;
          case TypeCode(ColumnType::Single):
          case TypeCode(ColumnType::Double):
            sqlite3_bind_double(stmt, slot, std::strtod(Utf16ToUtf8(text).c_str(), nullptr));
            break;
          default:
            sqlite3_bind_text64(stmt, slot, reinterpret_cast<const char*>(text.data()), text.size() * 2,
                                SQLITE_TRANSIENT, SQLITE_UTF16LE);
            break;
        }
      }
      if (!any) {
        sqlite3_reset(stmt);
        continue;
      }
      if (!Check(sqlite3_step(stmt), db)) return -1;
      sqlite3_reset(stmt);
      ++rows;
    }
    sqlite3_finalize(stmt);
    CreateIndexes(db, *reader, table.page, n, columns);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[2]) != "3" && std::string(argv[2]) != "4")) {
    std::fprintf(stderr, "usage: %s FILE GENERATION(3|4) [FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const int generation = std::atoi(argv[2]);
  std::string folder = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
  std::string pattern = folder + "/kestrune-writer-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "cannot make a folder in %s\n", folder.c_str());
    return 1;
  }
  const std::filesystem::path dir = pattern;

  double writer = 1e300;
  double sqlite = 1e300;
  std::uint64_t writerRows = 0;
  std::uint64_t sqliteRows = 0;
  std::size_t indexes = 0;
  std::int32_t indexesSaved = 0;
  for (int run = 0; run < 2; ++run) {
    for (int side = 0; side < 2; ++side) {
      const bool writerSide = (run + side) % 2 == 0;
      const std::string out = (dir / ((writerSide ? "writer" : "sqlite") + std::to_string(run) + ".db")).string();
      const double t = writerSide ? ThroughWriter(file, generation, out, writerRows, indexes, indexesSaved)
                                  : ThroughSqlite(file, generation, out, sqliteRows);
      if (t < 0) {
        std::filesystem::remove_all(dir);
        return 1;
      }
      (writerSide ? writer : sqlite) = std::min(writerSide ? writer : sqlite, t);
      // KESTRUNE_BENCH_KEEP names a file that receives the writer's first output,
      // to compare the saved content of two builds (sqlite3 FILE .dump).
      if (const char* keep = std::getenv("KESTRUNE_BENCH_KEEP"); keep != nullptr && writerSide && run == 0) {
        std::filesystem::copy_file(out, keep, std::filesystem::copy_options::overwrite_existing);
      }
      std::filesystem::remove(out);
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("writer_s: %.3f\n", writer);
  std::printf("sqlite3_s: %.3f\n", sqlite);
  std::printf("rows: %llu (sqlite3: %llu)\n", static_cast<unsigned long long>(writerRows),
              static_cast<unsigned long long>(sqliteRows));
  std::printf("indexes: %zu read, %d saved by the writer\n", indexes, indexesSaved);
  std::printf("writer_rows_per_s: %.0f\n", static_cast<double>(writerRows) / writer);
  std::printf("ratio: %.2f\n", writer / sqlite);
  return 0;
}
