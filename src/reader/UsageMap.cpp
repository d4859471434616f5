// Usage maps, and the data pages a table's walks take.
//
// A table's data pages are the pages its usage map names, when the map can be
// trusted; otherwise the pages the page census attributes to the table by their
// owner field. The owner field alone is not enough: it stays set on pages a table
// no longer uses, whose rows (often in the layout of another table) would come
// back as live rows. The map alone is not enough either on a damaged file, so it
// is trusted only when every sign agrees, and a recovery never gives fewer of the
// table's rows than the owner field would:
//   - the map reads, names at least one page, and names none beyond the file;
//   - every page it names is a data page the census gives to this table (a map
//     that names another table's page, a zeroed page or a page of another kind is
//     damaged, or is not this table's map);
//   - its pages hold at least as many live rows as the definition counts (a map
//     that lost some of its bits names too few pages).
// A map that fails is read as if it were not there. Since the pages a trusted
// map names are all pages the owner field gives the table too, the rows it gives
// are a part of what the owner field gives, and it only ever leaves out pages the
// owner field names but the map does not.

#include "reader/UsageMap.h"

#include <algorithm>
#include <iterator>

#include "reader/FileFormat.h"
#include "reader/MdbParent.h"
#include "reader/PageRecord.h"

namespace reader {

std::optional<TableHeaderFacts> ReadTableHeaderFacts(MdbParent& reader, std::int32_t tableDefPage) {
  if (!reader.ReadPage(tableDefPage)) return std::nullopt;
  const ByteView page = reader.Page();
  if (page[kPageTypeAt] != PageTypeByte(PageType::TableDefinition)) return std::nullopt;
  TableHeaderFacts facts;
  if (reader.Generation() == 3) {
    facts.usageMap = u32le(page, DefinitionOffset(OlderLayout::kHeaderUsageMapAt));
    facts.rowCount = u32le(page, DefinitionOffset(OlderLayout::kHeaderRowCountAt));
  } else {
    facts.usageMap = u32le(page, DefinitionOffset(NewerLayout::kHeaderUsageMapAt));
    facts.rowCount = u32le(page, DefinitionOffset(NewerLayout::kHeaderRowCountAt));
  }
  return facts;
}

namespace {

// Adds first + i for every bit i set in the bitmap; false when one of those pages
// lies beyond the file.
bool AddBitmapPages(ByteView bitmap, std::uint64_t first, std::uint64_t pageCount, std::vector<std::int32_t>& pages) {
  for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
    if (bitmap[byte] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((bitmap[byte] >> bit & 1) == 0) continue;
      const std::uint64_t page = first + 8 * static_cast<std::uint64_t>(byte) + static_cast<std::uint64_t>(bit);
      if (page >= pageCount) return false;
      pages.push_back(static_cast<std::int32_t>(page));
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::int32_t>> ReadUsageMap(MdbParent& reader, std::uint32_t reference) {
  const std::int32_t mapPage = ReferencePage(reference);
  const std::int32_t mapRow = ReferenceRow(reference);
  if (!reader.ReadPage(mapPage)) return std::nullopt;
  const auto span = FindPageRecord(reader.Page(), reader.RowCountOffset(), mapRow);
  if (!span) return std::nullopt;
  // A record marked deleted, or the stub of a moved one, is no map.
  const std::uint16_t entry = u16le(reader.Page(), reader.RowCountOffset() + 2 + 2 * static_cast<std::int64_t>(mapRow));
  if (IsMovedRowStub(entry) || IsDeletedRow(entry, reader.Generation() == 3)) return std::nullopt;
  const std::vector<std::uint8_t> record(reader.Page().begin() + span->start, reader.Page().begin() + span->end);
  const ByteView map(record);

  // Page numbers are 32-bit and lie in the file.
  const std::uint64_t pageCount = std::min<std::uint64_t>(reader.PageCount(), 0x7FFFFFFFu);
  std::vector<std::int32_t> pages;
  switch (u8at(map, kUsageMapKindAt)) {
    case kInlineUsageMap: {
      if (!InRange(map, kUsageMapBitmapAt, 0)) return std::nullopt;
      const std::uint64_t first = u32le(map, kUsageMapFirstPageAt);
      if (!AddBitmapPages(map.subspan(static_cast<std::size_t>(kUsageMapBitmapAt)), first, pageCount, pages)) {
        return std::nullopt;
      }
      break;
    }
    case kPageListUsageMap: {
      // Each usage-map page's bitmap covers (page size - 4) x 8 pages, the k-th
      // listed page those from k times that on.
      const auto bitsPerPage = static_cast<std::uint64_t>(reader.PageSize() - kUsageMapPageBitmapAt) * 8;
      const std::int64_t listed = (static_cast<std::int64_t>(map.size()) - kUsageMapPageListAt) / 4;
      for (std::int64_t k = 0; k < listed; ++k) {
        const std::uint32_t bitmapPage = u32le(map, kUsageMapPageListAt + 4 * k);
        if (bitmapPage == 0) continue;
        if (bitmapPage >= pageCount || !reader.ReadPage(static_cast<std::int32_t>(bitmapPage))) return std::nullopt;
        const ByteView bytes = reader.Page();
        if (bytes[kPageTypeAt] != PageTypeByte(PageType::UsageMap) || bytes[kPageMarkerAt] != kPageMarker)
          return std::nullopt;
        const std::uint64_t first = static_cast<std::uint64_t>(k) * bitsPerPage;
        if (!AddBitmapPages(bytes.subspan(static_cast<std::size_t>(kUsageMapPageBitmapAt)), first, pageCount, pages)) {
          return std::nullopt;
        }
      }
      break;
    }
    default: return std::nullopt;
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

std::int64_t LiveRowsOnPage(ByteView page, std::int64_t rowCountAt, bool older) {
  const std::int64_t rows = u16le(page, rowCountAt);
  std::int64_t live = 0;
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t at = rowCountAt + 2 + 2 * i;
    if (!InRange(page, at, 2)) break;
    const std::uint16_t entry = u16le(page, at);
    if (!IsMovedRowStub(entry) && !IsDeletedRow(entry, older)) ++live;
  }
  return live;
}

const std::vector<std::int32_t>& MdbParent::TableDataPages(std::int32_t tableDefPage) {
  if (const auto it = m_tableDataPages.find(tableDefPage); it != m_tableDataPages.end()) return it->second;

  // The pages the census gives the table by their owner field, below the file's current end.
  if (!m_pagesByOwner) {
    m_pagesByOwner.emplace();
    // Each owner's list made at its size, rather than grown (and copied) page by page.
    std::unordered_map<std::int32_t, std::size_t> counts;
    for (std::size_t i = 1; i < m_pageOwners.size(); ++i) {
      if (m_pageOwners[i] > 0) ++counts[m_pageOwners[i]];
    }
    for (const auto& [owner, count] : counts) (*m_pagesByOwner)[owner].reserve(count);
    for (std::size_t i = 1; i < m_pageOwners.size(); ++i) {
      if (m_pageOwners[i] > 0) (*m_pagesByOwner)[m_pageOwners[i]].push_back(static_cast<std::int32_t>(i));
    }
  }
  std::vector<std::int32_t> owned;
  if (const auto it = m_pagesByOwner->find(tableDefPage); it != m_pagesByOwner->end() && tableDefPage > 0) {
    const auto limit = std::min<std::uint64_t>(m_pageCount, m_pageOwners.size());
    const auto end = std::find_if(it->second.begin(), it->second.end(),
                                  [limit](std::int32_t page) { return static_cast<std::uint64_t>(page) >= limit; });
    owned.assign(it->second.begin(), end);
  }

  std::vector<std::int32_t> pages = owned;
  std::vector<std::int32_t> deletedOnly;
  if (tableDefPage > 0) {
    if (auto map = TrustedUsageMap(tableDefPage)) {
      pages = std::move(*map);
      // The pages the map leaves out may still hold the table's deleted rows; their
      // other rows are stale copies and stay out (RowCursor).
      if (m_deletedRowsWanted) {
        std::set_difference(owned.begin(), owned.end(), pages.begin(), pages.end(), std::back_inserter(deletedOnly));
        std::vector<std::int32_t> all;
        std::merge(pages.begin(), pages.end(), deletedOnly.begin(), deletedOnly.end(), std::back_inserter(all));
        pages = std::move(all);
      }
    }
  }
  // A stop may have cut the map's check short: nothing is kept, so that the next
  // walk looks again (this one ends at the stop anyway).
  if (StopRequested()) {
    static const std::vector<std::int32_t> kNone;
    return kNone;
  }
  m_deletedOnlyPages[tableDefPage] = std::move(deletedOnly);
  return m_tableDataPages.emplace(tableDefPage, std::move(pages)).first->second;
}

bool MdbParent::DeletedRowsOnly(std::int32_t tableDefPage, std::int32_t page) {
  TableDataPages(tableDefPage);
  const auto it = m_deletedOnlyPages.find(tableDefPage);
  return it != m_deletedOnlyPages.end() && std::binary_search(it->second.begin(), it->second.end(), page);
}

void MdbParent::SetDeletedRowsWanted(bool wanted) {
  if (wanted == m_deletedRowsWanted) return;
  m_deletedRowsWanted = wanted;
  // The walks' pages depend on it.
  m_tableDataPages.clear();
  m_deletedOnlyPages.clear();
}

std::optional<std::vector<std::int32_t>> MdbParent::TrustedUsageMap(std::int32_t tableDefPage) {
  const auto facts = ReadTableHeaderFacts(*this, tableDefPage);
  if (!facts) return std::nullopt;
  auto map = ReadUsageMap(*this, facts->usageMap);
  if (!map || map->empty()) return std::nullopt;
  for (const std::int32_t page : *map) {
    const auto at = static_cast<std::size_t>(page);
    if (at >= m_pageOwners.size() || m_pageOwners[at] != tableDefPage) return std::nullopt;
  }
  // The live rows of each page as the census counted them when it read the page,
  // so that the check reads none of them and the walk reads each once. A page
  // beyond the file's end now has none.
  std::int64_t live = 0;
  for (const std::int32_t page : *map) {
    if (StopRequested()) return std::nullopt;
    const auto at = static_cast<std::size_t>(page);
    if (static_cast<std::uint64_t>(page) < m_pageCount && at < m_pageLiveRows.size()) live += m_pageLiveRows[at];
  }
  if (live < static_cast<std::int64_t>(facts->rowCount)) return std::nullopt;
  return map;
}

}  // namespace reader
