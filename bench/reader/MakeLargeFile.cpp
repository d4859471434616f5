// Makes a large database file for the row benchmark: a copy of SOURCE followed by
// clones of its tables' data pages (each keeps its owner, so the census counts the
// clones as more pages of the same tables), round after round, until the file
// reaches SIZE_MB megabytes (10^6 bytes). Each table's stored row count is raised
// by the live rows of its clones, as a table that large would say; its usage map,
// which names the original pages alone, then no longer accounts for its rows, and
// the reader walks the table by the pages' owner field, clones included.
// Long-value and other pages are not cloned. Meant for a temporary folder; the
// result is never kept.
//
//   bench_make_large_file SOURCE GENERATION(3|4) DEST SIZE_MB

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "reader/Bytes.h"
#include "reader/FileFormat.h"
#include "reader/UsageMap.h"
#include "support/Layers.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SOURCE GENERATION(3|4) DEST SIZE_MB\n", argv[0]);
    return 2;
  }
  const bool older = std::string(argv[2]) == "3";
  const std::size_t pageSize = static_cast<std::size_t>(older ? OlderLayout::kPageSize : NewerLayout::kPageSize);
  const std::int64_t rowCountAt = older ? OlderLayout::kRowCountAt : NewerLayout::kRowCountAt;
  const std::int64_t tableRowCountAt =
      DefinitionOffset(older ? OlderLayout::kHeaderRowCountAt : NewerLayout::kHeaderRowCountAt);
  const std::uint64_t target = std::strtoull(argv[4], nullptr, 10) * 1000000ull;
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t pages = source.size() / pageSize;
  if (pages < 2) {
    std::fprintf(stderr, "%s holds no pages\n", argv[1]);
    return 1;
  }
  const auto pageAt = [&](std::size_t p) { return ByteView(source.data() + p * pageSize, pageSize); };

  // Data pages whose owner is a table-definition page of the file.
  std::vector<std::size_t> dataPages;
  for (std::size_t p = 1; p < pages; ++p) {
    const ByteView page = pageAt(p);
    if (page[kPageTypeAt] != PageTypeByte(PageType::Data)) continue;
    const std::uint32_t owner = u32le(page, kPageOwnerAt);
    if (owner == 0 || owner >= pages) continue;
    if (pageAt(owner)[kPageTypeAt] == PageTypeByte(PageType::TableDefinition)) dataPages.push_back(p);
  }
  if (dataPages.empty()) {
    std::fprintf(stderr, "%s holds no data pages of a table\n", argv[1]);
    return 1;
  }

  // The clones, and the live rows they add to each table.
  const std::uint64_t room = target > pages * pageSize ? target - pages * pageSize : 0;
  const std::size_t clones = static_cast<std::size_t>(room / pageSize);
  std::map<std::uint32_t, std::uint64_t> addedRows;
  for (std::size_t i = 0; i < clones; ++i) {
    const ByteView page = pageAt(dataPages[i % dataPages.size()]);
    addedRows[u32le(page, kPageOwnerAt)] += static_cast<std::uint64_t>(LiveRowsOnPage(page, rowCountAt, older));
  }
  for (const auto& [owner, added] : addedRows) {
    const MutableByteView definition(source.data() + owner * pageSize, pageSize);
    const std::uint64_t rows = std::min<std::uint64_t>(u32le(definition, tableRowCountAt) + added, 0xFFFFFFFFu);
    put32le(definition, tableRowCountAt, static_cast<std::uint32_t>(rows));
  }

  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(pages * pageSize));
  std::uint64_t size = pages * pageSize;
  for (std::size_t i = 0; i < clones && out; ++i) {
    out.write(reinterpret_cast<const char*>(pageAt(dataPages[i % dataPages.size()]).data()),
              static_cast<std::streamsize>(pageSize));
    size += pageSize;
  }
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%s: %llu bytes, %zu data pages cloned\n", argv[3], static_cast<unsigned long long>(size), clones);
  return 0;
}
