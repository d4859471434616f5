// Row decoding speed. Given a database file and its generation (3 or 4), runs
// the page census, then for every table-definition page loads the table's
// definition and decodes every row of its data pages, deleted ones included, into
// cell text (Display mode). Prints one line per table-definition page:
//   table PAGE columns N live L deleted D
// and then the figures over the whole run (census included):
//   pages_per_s: pages of the file per second
//   rows_per_s:  rows decoded per second
//   mb_per_s:    megabytes (10^6 bytes) of the file per second
//
//   bench_reader_rows FILE GENERATION

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "reader/FileFormat.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/RowCursor.h"
#include "reader/Text.h"

namespace {

std::uint32_t StoredKey(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint8_t head[kDatabaseKeyEnd] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in.gcount() == sizeof head ? ReadDatabaseKey(ByteView(head, sizeof head)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[2]) != "3" && std::string(argv[2]) != "4")) {
    std::fprintf(stderr, "usage: %s FILE GENERATION(3|4)\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  std::unique_ptr<MdbParent> reader;
  if (std::string(argv[2]) == "3") {
    reader = std::make_unique<Mdb3_Info>();
  } else {
    reader = std::make_unique<Mdb_Info>();
  }
  reader->m_databaseKey = StoredKey(path);
  if (!reader->OpenSourceFile(Utf8ToUtf16(path))) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }

  const auto started = std::chrono::steady_clock::now();
  TableDefPageList tables = reader->ScanPages();
  if (!tables) {
    std::fprintf(stderr, "no pages in %s\n", path.c_str());
    return 1;
  }
  std::uint64_t rows = 0;
  std::uint64_t textUnits = 0;  // keeps the formatting from being optimised away
  for (const std::int32_t table : *tables) {
    std::uint64_t live = 0;
    std::uint64_t deleted = 0;
    std::int32_t columns = 0;
    if (reader->LoadTableDef(table)) {
      columns = reader->RowColumnCount();
      for (RowCursor cursor(*reader, table); cursor.Next();) {
        Row& row = cursor.Cells();
        if (cursor.Deleted()) {
          ++deleted;
        } else {
          ++live;
        }
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(row.size()); ++i) {
          textUnits += reader->CellText(i, &row, cursor.Page(), CellTextMode::Display).size();
        }
      }
    }
    rows += live + deleted;
    std::printf("table %d columns %d live %llu deleted %llu\n", table, columns, static_cast<unsigned long long>(live),
                static_cast<unsigned long long>(deleted));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double s = seconds > 0 ? seconds : 1e-9;
  std::printf("pages_per_s: %.0f\n", static_cast<double>(reader->m_pageCount) / s);
  std::printf("rows_per_s: %.0f\n", static_cast<double>(rows) / s);
  std::printf("mb_per_s: %.1f\n", static_cast<double>(reader->m_fileLength) / 1e6 / s);
  std::fprintf(stderr, "%.3f s, %llu rows, %llu text units\n", seconds, static_cast<unsigned long long>(rows),
               static_cast<unsigned long long>(textUnits));
  return 0;
}
