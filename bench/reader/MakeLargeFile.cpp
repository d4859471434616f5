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
// With --copies N instead of a size, the file holds N times the rows of each user
// table (the system tables keep theirs) and N times the long-value pages: a
// round of clones is every data page of the user tables, then every long-value
// page. The cloned rows keep their references to the original long values, so
// each cloned row reads the same memo and OLE values as its original; the cloned
// long-value pages are referenced by no row and make the file as large as one
// holding that many distinct values would be.
//
//   bench_make_large_file SOURCE GENERATION(3|4) DEST SIZE_MB
//   bench_make_large_file SOURCE GENERATION(3|4) DEST --copies N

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
  const bool byCopies = argc == 6 && std::string(argv[4]) == "--copies";
  if (argc != 5 && !byCopies) {
    std::fprintf(stderr, "usage: %s SOURCE GENERATION(3|4) DEST SIZE_MB|--copies N\n", argv[0]);
    return 2;
  }
  const std::uint64_t copies = byCopies ? std::strtoull(argv[5], nullptr, 10) : 0;
  if (byCopies && (copies < 1 || copies > 1000)) {
    std::fprintf(stderr, "the number of copies is 1 to 1000\n");
    return 2;
  }
  const bool older = std::string(argv[2]) == "3";
  const std::size_t pageSize = static_cast<std::size_t>(older ? OlderLayout::kPageSize : NewerLayout::kPageSize);
  const std::int64_t rowCountAt = older ? OlderLayout::kRowCountAt : NewerLayout::kRowCountAt;
  const std::int64_t tableRowCountAt =
      DefinitionOffset(older ? OlderLayout::kHeaderRowCountAt : NewerLayout::kHeaderRowCountAt);
  const std::uint64_t target = byCopies ? 0 : std::strtoull(argv[4], nullptr, 10) * 1000000ull;
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t pages = source.size() / pageSize;
  if (pages < 2) {
    std::fprintf(stderr, "%s holds no pages\n", argv[1]);
    return 1;
  }
  const auto pageAt = [&](std::size_t p) { return ByteView(source.data() + p * pageSize, pageSize); };

  // Data pages whose owner is a table-definition page of the file (by copies, of a user
  // table's definition), and the long-value pages.
  const std::int64_t tableTypeAt =
      DefinitionOffset(older ? OlderLayout::kHeaderTableTypeAt : NewerLayout::kHeaderTableTypeAt);
  std::vector<std::size_t> dataPages;
  std::vector<std::size_t> longValuePages;
  for (std::size_t p = 1; p < pages; ++p) {
    const ByteView page = pageAt(p);
    if (page[kPageTypeAt] != PageTypeByte(PageType::Data)) continue;
    const std::uint32_t owner = u32le(page, kPageOwnerAt);
    if (owner == kLongValuePageOwner) longValuePages.push_back(p);
    if (owner == 0 || owner >= pages) continue;
    const ByteView definition = pageAt(owner);
    if (definition[kPageTypeAt] != PageTypeByte(PageType::TableDefinition)) continue;
    if (byCopies && definition[static_cast<std::size_t>(tableTypeAt)] != kUserTableType) continue;
    dataPages.push_back(p);
  }
  if (dataPages.empty()) {
    std::fprintf(stderr, "%s holds no data pages of a table\n", argv[1]);
    return 1;
  }

  // The pages to clone, in order, and the live rows they add to each table.
  std::vector<std::size_t> cloned;
  if (byCopies) {
    for (std::uint64_t round = 1; round < copies; ++round) {
      cloned.insert(cloned.end(), dataPages.begin(), dataPages.end());
      cloned.insert(cloned.end(), longValuePages.begin(), longValuePages.end());
    }
  } else {
    const std::uint64_t room = target > pages * pageSize ? target - pages * pageSize : 0;
    const std::size_t count = static_cast<std::size_t>(room / pageSize);
    for (std::size_t i = 0; i < count; ++i) cloned.push_back(dataPages[i % dataPages.size()]);
  }
  const std::size_t clones = cloned.size();
  std::map<std::uint32_t, std::uint64_t> addedRows;
  for (const std::size_t p : cloned) {
    const ByteView page = pageAt(p);
    const std::uint32_t owner = u32le(page, kPageOwnerAt);
    if (owner == kLongValuePageOwner) continue;
    addedRows[owner] += static_cast<std::uint64_t>(LiveRowsOnPage(page, rowCountAt, older));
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
    out.write(reinterpret_cast<const char*>(pageAt(cloned[i]).data()), static_cast<std::streamsize>(pageSize));
    size += pageSize;
  }
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%s: %llu bytes, %zu pages cloned\n", argv[3], static_cast<unsigned long long>(size), clones);
  for (const auto& [owner, added] : addedRows) {
    std::printf("table at page %u: %llu rows added\n", owner, static_cast<unsigned long long>(added));
  }
  return 0;
}
