// The real program's whole job on files of many small tables: N tables of 50 rows each (an Id
// primary key, a text and a double), listed by a catalog as a Standard Mode scan finds them,
// made with the tests' image builder. For each N the scan and the save time per table; last
// the growth of the time per table from the first N to the last.
//   bench_many_tables [N ...] [--repeat K] [--echo] [--limit SECONDS]   (N: 500 4000)
// Each N is opened, scanned, saved and closed by the program offscreen (see ProgramRun.h); the
// repaired database must hold every table. With --repeat the sizes take turns K times and the
// medians count.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "base/Utf.h"
#include "support/Layers.h"
#include "support/writer/SyntheticDatabase.h"

namespace {

constexpr int kGeneration = 4;
constexpr int kRowsPerTable = 50;
constexpr std::int32_t kCatalogPage = 2;

// A catalog of three columns: Id, Name, Type (1: a table).
const std::vector<SyntheticColumn> kCatalogColumns = {{u"Id", 4}, {u"Name", 10}, {u"Type", 3}};
const std::vector<SyntheticColumn> kColumns = {{u"Id", 4}, {u"Name", 10}, {u"Amount", 7}};

std::u16string TableName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "Table%05d", k + 1);
  return base::Utf8ToUtf16(name);
}

// The file with the catalog's rows naming pages (zeros on the first pass, which finds where
// the definitions land: the rows are the same size either way, so the pages are too).
std::unique_ptr<SyntheticDatabase> Build(int tables, const std::vector<std::int32_t>& listed,
                                         std::vector<std::int32_t>& pages) {
  auto db = std::make_unique<SyntheticDatabase>(kGeneration);
  db->AddBlankPage();  // 1: the catalog's definition lands at page 2
  std::vector<SyntheticRow> catalog;
  catalog.push_back({{I32Bytes(kCatalogPage), db->TextValue(u"MSysObjects"), I16Bytes(1)}});
  for (int k = 0; k < tables; ++k) {
    const std::int32_t page = listed.empty() ? 0 : listed[static_cast<std::size_t>(k)];
    catalog.push_back({{I32Bytes(page), db->TextValue(TableName(k)), I16Bytes(1)}});
  }
  if (db->AddTable(u"MSysObjects", kCatalogColumns, catalog) != kCatalogPage) return nullptr;
  pages.clear();
  for (int k = 0; k < tables; ++k) {
    std::vector<SyntheticRow> rows;
    for (int r = 0; r < kRowsPerTable; ++r) {
      const std::string text = "row " + std::to_string(r + 1) + " of table " + std::to_string(k + 1);
      rows.push_back({{I32Bytes(r + 1), db->TextValue(base::Utf8ToUtf16(text)), F64Bytes(r * 1.25 + k)}});
    }
    pages.push_back(
        db->AddTable(TableName(k), kColumns, rows, {{{0}, 0x09}}, {{0, 0x01, u"PrimaryKey", std::nullopt}}));
  }
  return db;
}

// Writes the file of that many tables to path.
bool MakeFile(int tables, const std::string& path) {
  std::vector<std::int32_t> pages, placed;
  if (!Build(tables, {}, pages)) return false;
  std::unique_ptr<SyntheticDatabase> db = Build(tables, pages, placed);
  if (!db || placed != pages) return false;
  const std::string written = db->Write();
  std::error_code error;
  return !written.empty() &&
         std::filesystem::copy_file(written, path, std::filesystem::copy_options::overwrite_existing, error);
}

// The tables made here (TableNNNNN) in the repaired database, -1 when it cannot be read.
long long CountTables(const std::string& path) {
  sqlite3* db = nullptr;
  long long count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name GLOB 'Table[0-9]*'",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

std::string FileOf(const bench::WorkFolder& files, int tables) {
  return files.Path("tables-" + std::to_string(tables) + ".mdb");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Measured {
  int tables = 0;
  double scanPerTable = 0;
  double savePerTable = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool echo = false;
  long limit = 3600;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--echo") {
      echo = true;
    } else if (argument == "--limit" && i + 1 < argc) {
      limit = std::strtol(argv[++i], nullptr, 10);
    } else if (argument == "--repeat" && i + 1 < argc) {
      repeat = std::clamp(std::atoi(argv[++i]), 1, 100);
    } else if (const int n = std::atoi(argument.c_str()); n > 0 && n <= 100000) {
      sizes.push_back(n);
    } else {
      std::fprintf(stderr, "usage: %s [N ...] [--repeat K] [--echo] [--limit SECONDS]\n", argv[0]);
      return 2;
    }
  }
  if (sizes.empty()) sizes = {500, 4000};
  if (limit <= 0) limit = 3600;

  bench::WorkFolder files;
  if (!files.IsValid()) return 1;
  for (const int n : sizes) {
    if (!MakeFile(n, FileOf(files, n))) {
      std::fprintf(stderr, "the file of %d tables could not be made\n", n);
      return 1;
    }
  }
  // The sizes take turns, so that a slower spell of a shared machine falls on each of them.
  std::map<int, std::vector<double>> scans, saves;
  for (int round = 0; round < repeat; ++round) {
    for (const int n : sizes) {
      bench::JobRun job(KESTRUNE_EXE, std::chrono::seconds(limit));
      job.Echo(echo);
      long long saved = -1;
      job.InspectDatabase([&](const std::string& database) { saved = CountTables(database); });
      const bench::JobResult result = job.Run(FileOf(files, n));
      if (!result.ran || !result.scanCompleted || !result.saveCompleted) {
        std::fprintf(stderr, "%d tables: the job did not run through: %s (exit code %d, save: %s)\n%s\n", n,
                     result.failure.empty() ? "incomplete" : result.failure.c_str(), result.exitCode,
                     result.saveLine.c_str(), bench::Tail(result.output).c_str());
        return 1;
      }
      if (saved != n) {
        std::fprintf(stderr, "%d tables: the repaired database holds %lld tables\n", n, saved);
        return 1;
      }
      scans[n].push_back(result.scan_s);
      saves[n].push_back(result.save_s);
      if (repeat > 1) std::printf("run %d: ", round + 1);
      std::printf("tables: %d scan_s: %.3f save_s: %.3f peak_rss_mb: %.1f\n", n, result.scan_s, result.save_s,
                  result.peak_rss_mb);
      std::fflush(stdout);
    }
  }
  std::vector<Measured> measured;
  for (const int n : sizes) {
    const Measured m{n, Median(scans[n]) / n, Median(saves[n]) / n};
    std::printf("tables: %d scan_ms_per_table: %.3f save_ms_per_table: %.3f%s\n", n, m.scanPerTable * 1000,
                m.savePerTable * 1000, repeat > 1 ? " (medians)" : "");
    measured.push_back(m);
  }
  if (measured.size() < 2) return 0;
  const Measured& first = measured.front();
  const Measured& last = measured.back();
  const double scanRatio = last.scanPerTable / first.scanPerTable;
  const double saveRatio = last.savePerTable / first.savePerTable;
  std::printf("scan_ratio: %.2f (per table at %d over per table at %d)\n", scanRatio, last.tables, first.tables);
  std::printf("save_ratio: %.2f\n", saveRatio);
  std::printf("ratio: %.2f\n", std::max(scanRatio, saveRatio));
  return 0;
}
