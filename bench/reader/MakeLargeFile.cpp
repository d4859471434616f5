// Makes a large database file for the row benchmark: a copy of SOURCE followed by
// clones of its tables' data pages (each keeps its owner, so the census counts the
// clones as more pages of the same tables), round after round, until the file
// reaches SIZE_MB megabytes (10^6 bytes). Long-value and other pages are not
// cloned. Meant for a temporary folder; the result is never kept.
//
//   bench_make_large_file SOURCE GENERATION(3|4) DEST SIZE_MB

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/Bytes.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SOURCE GENERATION(3|4) DEST SIZE_MB\n", argv[0]);
    return 2;
  }
  const std::size_t pageSize = std::string(argv[2]) == "3" ? 2048 : 4096;
  const std::uint64_t target = std::strtoull(argv[4], nullptr, 10) * 1000000ull;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t pages = source.size() / pageSize;
  if (pages < 2) {
    std::fprintf(stderr, "%s holds no pages\n", argv[1]);
    return 1;
  }

  // Data pages whose owner is a table-definition page of the file.
  std::vector<std::size_t> dataPages;
  for (std::size_t p = 1; p < pages; ++p) {
    const ByteView page(source.data() + p * pageSize, pageSize);
    if (page[0] != 1) continue;
    const std::uint32_t owner = u32le(page, 4);
    if (owner == 0 || owner >= pages) continue;
    if (source[owner * pageSize] == 2) dataPages.push_back(p);
  }
  if (dataPages.empty()) {
    std::fprintf(stderr, "%s holds no data pages of a table\n", argv[1]);
    return 1;
  }

  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(pages * pageSize));
  std::uint64_t size = pages * pageSize;
  std::size_t clones = 0;
  while (size + pageSize <= target && out) {
    const std::size_t p = dataPages[clones % dataPages.size()];
    out.write(reinterpret_cast<const char*>(source.data() + p * pageSize), static_cast<std::streamsize>(pageSize));
    size += pageSize;
    ++clones;
  }
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%s: %llu bytes, %zu data pages cloned\n", argv[3], static_cast<unsigned long long>(size), clones);
  return 0;
}
