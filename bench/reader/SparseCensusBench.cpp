// The page census of a sparse file far larger than the largest file the format can
// address: its memory and time are bounded by that limit, not by the length the
// file claims. Given a size in GiB (default 512) and a generation, it makes a
// sparse file of that length in a temporary folder (the first pages copied from a
// database file when one is given, zeros otherwise), runs the census under that
// generation as a manual version would, and prints:
//   file_gib:     the file's length
//   pages_read:   the pages the census classified
//   read_up_to_limit: 1 when the census stopped at the limit
//   census_s:     the census's time in seconds
//   peak_rss_mb:  the process's peak resident memory
//
//   bench_sparse_census [GIB] [GENERATION] [DATABASE]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/Utf.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "support/Layers.h"

int main(int argc, char** argv) {
  const std::uint64_t gib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  const int generation = argc > 2 ? std::atoi(argv[2]) : 4;
  char folder[] = "/tmp/kestrune-sparse-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string path = std::string(folder) + "/sparse.mdb";
  {
    std::ofstream out(path, std::ios::binary);
    if (argc > 3) {
      std::ifstream in(argv[3], std::ios::binary);
      out << in.rdbuf();
    }
  }
  std::filesystem::resize_file(path, gib << 30);

  std::unique_ptr<MdbParent> reader;
  if (generation == 3) {
    reader = std::make_unique<Mdb3_Info>();
  } else {
    reader = std::make_unique<Mdb_Info>();
  }
  int status = 0;
  if (!reader->OpenSourceFile(base::Utf8ToUtf16(path))) {
    status = 1;
  } else {
    const auto start = std::chrono::steady_clock::now();
    const TableDefPageList list = reader->ScanPages();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("file_gib: %llu\npages_read: %zu\nread_up_to_limit: %d\ncensus_s: %.2f\npeak_rss_mb: %.1f\n",
                static_cast<unsigned long long>(gib), reader->PageOwners().size(), reader->ReadUpToLimit() ? 1 : 0,
                seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  reader.reset();
  std::filesystem::remove_all(folder);
  return status;
}
