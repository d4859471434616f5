// Row decoding speed against the cost of reading the file. Given a database file
// and its generation (3 or 4), it times, in one run on the same file:
//   read:   every page of the file read from the file into a page buffer with
//           the system's read call on a descriptor of its own, as a plain copy
//           of the file does (the floor for any reader that takes each page
//           from the file; the fastest of three passes, so that the file is in
//           the cache as it is for the others);
//   census: the page census;
//   decode: for every table-definition page, the table's definition loaded and
//           every row of its data pages, deleted ones included, decoded into cell
//           text (Display mode).
// It prints one line per table-definition page:
//   table PAGE columns N live L deleted D
// then the figures:
//   read_s, census_s, decode_s: the three times in seconds
//   pages_per_s: pages of the file per second of decoding
//   rows_per_s:  rows decoded per second
//   mb_per_s:    megabytes (10^6 bytes) of the file per second of decoding
//   peak_rss_mb: the process's peak resident memory
//   page_faults: the process's page faults (minor and major) over the whole run,
//                and faults_per_mb, per megabyte of the file
//   census_ratio: census time / read time
//   ratio: X     X = decode time / read time (last line)
//
// With --decode-only, the process opens the file, runs the census and decodes
// every row as above and nothing else (no read passes of its own): the process a
// comparison with another reader of the format times as a whole. It prints the
// table lines, census_s, decode_s, rows_per_s, peak_rss_mb and the page faults.
//
//   bench_reader_rows [--decode-only] FILE GENERATION

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "reader/FileFormat.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::uint32_t StoredKey(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint8_t head[kDatabaseKeyEnd] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in.gcount() == sizeof head ? ReadDatabaseKey(ByteView(head, sizeof head)) : 0;
}

// Reads every whole page of the file into one page buffer; the seconds it took.
// checksum keeps the reads from being optimised away.
double ReadEveryPage(const std::string& path, const MdbParent& reader, std::uint64_t& checksum) {
  const auto pageSize = static_cast<std::uint64_t>(reader.PageSize());
  const std::uint64_t pages = reader.SourceLength() / pageSize;
  std::vector<std::uint8_t> buffer(pageSize);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto started = Clock::now();
  for (std::uint64_t p = 0; p < pages; ++p) {
    if (::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(p * pageSize)) > 0)
      checksum += buffer[p % pageSize];
  }
  const double seconds = SecondsSince(started);
  ::close(fd);
  return seconds;
}

long PeakResidentKilobytes() {
  struct rusage usage {};
  return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

long PageFaults() {
  struct rusage usage {};
  return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt + usage.ru_majflt : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool decodeOnly = argc == 4 && std::string(argv[1]) == "--decode-only";
  if (decodeOnly) {
    --argc;
    ++argv;
  }
  if (argc != 3 || (std::string(argv[2]) != "3" && std::string(argv[2]) != "4")) {
    std::fprintf(stderr, "usage: %s [--decode-only] FILE GENERATION(3|4)\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  std::unique_ptr<MdbParent> reader;
  if (std::string(argv[2]) == "3") {
    reader = std::make_unique<Mdb3_Info>();
  } else {
    reader = std::make_unique<Mdb_Info>();
  }
  reader->SetDatabaseKey(StoredKey(path));
  if (!reader->OpenSourceFile(Utf8ToUtf16(path))) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }

  std::uint64_t checksum = 0;
  double readSeconds = 0;
  if (!decodeOnly) {
    readSeconds = ReadEveryPage(path, *reader, checksum);
    for (int pass = 1; pass < 3; ++pass) readSeconds = std::min(readSeconds, ReadEveryPage(path, *reader, checksum));
  }

  auto started = Clock::now();
  TableDefPageList tables = reader->ScanPages();
  const double censusSeconds = SecondsSince(started);
  if (!tables) {
    std::fprintf(stderr, "no pages in %s\n", path.c_str());
    return 1;
  }

  started = Clock::now();
  std::uint64_t rows = 0;
  std::uint64_t textUnits = 0;  // keeps the formatting from being optimised away
  std::vector<std::string> lines;
  std::u16string text;  // each cell's text, written into the same string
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
          reader->CellText(i, &row, cursor.Page(), CellTextMode::Display, text);
          textUnits += text.size();
        }
      }
    }
    rows += live + deleted;
    lines.push_back("table " + std::to_string(table) + " columns " + std::to_string(columns) + " live " +
                    std::to_string(live) + " deleted " + std::to_string(deleted));
  }
  const double decodeSeconds = SecondsSince(started);

  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  const double d = decodeSeconds > 0 ? decodeSeconds : 1e-9;
  const long faults = PageFaults();
  const double megabytes = static_cast<double>(reader->FileLength()) / 1e6;
  if (!decodeOnly) std::printf("read_s: %.4f\n", readSeconds);
  std::printf("census_s: %.4f\n", censusSeconds);
  std::printf("decode_s: %.4f\n", decodeSeconds);
  std::printf("pages_per_s: %.0f\n", static_cast<double>(reader->PageCount()) / d);
  std::printf("rows_per_s: %.0f\n", static_cast<double>(rows) / d);
  std::printf("mb_per_s: %.1f\n", megabytes / d);
  std::printf("peak_rss_mb: %.1f\n", static_cast<double>(PeakResidentKilobytes()) / 1024.0);
  std::printf("page_faults: %ld\n", faults);
  std::printf("faults_per_mb: %.2f\n", megabytes > 0 ? static_cast<double>(faults) / megabytes : 0.0);
  if (!decodeOnly) {
    std::printf("census_ratio: %.2f\n", readSeconds > 0 ? censusSeconds / readSeconds : 0.0);
    std::printf("ratio: %.2f\n", readSeconds > 0 ? decodeSeconds / readSeconds : 0.0);
  }
  std::fprintf(stderr, "%llu rows, %llu text units, checksum %llu\n", static_cast<unsigned long long>(rows),
               static_cast<unsigned long long>(textUnits), static_cast<unsigned long long>(checksum));
  return 0;
}
