// Usage maps, and the data pages a table's walks take.
//
// A table's data pages are the pages its usage map names, when the map can be
// trusted; otherwise the pages the page census attributes to the table by their
// owner field. The owner field alone is not enough: it stays set on pages a table
// no longer uses, whose rows (often in the layout of another table) would come
// back as live rows. The map alone is not enough either on a damaged file, so it
// is trusted only when every sign agrees:
//   - the map reads and names at least one page of the file that the census gives
//     to this table;
//   - every other page it names is one the table has lost: past the end of a file
//     cut short, zeroed, unreadable, or a data page whose owner field is damaged
//     (it names a page that is no table definition). A map that names another
//     table's page, a page of no table or a page of another kind is damaged, or is
//     not this table's map;
//   - its pages hold at least as many live rows as the definition counts, each
//     lost page allowed as many as the fullest page of the map holds, and a
//     hundredth of the count (at least one) allowed for rows whose entries damage
//     marked deleted (a map that lost some of its bits names too few pages).
// A map that fails is read as if it were not there. The walk of a trusted map takes
// the pages it names that the census gives the table, so the rows it gives are a
// part of what the owner field gives, and it only ever leaves out pages the owner
// field names but the map does not: the stale pages a table gave back, whose rows
// would come back as rows of the table.
//
// Whatever the walk takes, the pages a readable map names that cannot be used are
// counted (UnusableMappedPages): those past the end of a file cut short, those
// zeroed, and those that no longer name the table as their owner. A map reached
// through a damaged reference is some other table's, or no map at all; what it
// names says nothing of this table, so a map that names more pages of other tables
// (or of other kinds) than of this one counts none.

#include "reader/UsageMap.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "reader/DataPageCheck.h"
#include "reader/FileFormat.h"
#include "reader/MdbParent.h"
#include "reader/PageRecord.h"

namespace reader {

std::optional<TableHeaderFacts> ReadTableHeaderFacts(MdbParent& reader, std::int32_t tableDefPage) {
  // A definition page by its type byte, or one the census recognised although its type byte
  // is damaged.
  if (!reader.IsTableDefinitionPage(tableDefPage)) return std::nullopt;
  if (reader.HeldPage() != tableDefPage && !reader.ReadPage(tableDefPage)) return std::nullopt;
  const ByteView page = reader.Page();
  TableHeaderFacts facts;
  if (reader.Generation() == 3) {
    facts.usageMap = u32le(page, DefinitionOffset(OlderLayout::kHeaderUsageMapAt));
    facts.rowCount = u32le(page, DefinitionOffset(OlderLayout::kHeaderRowCountAt));
    facts.systemTable = u8at(page, DefinitionOffset(OlderLayout::kHeaderTableTypeAt)) == kSystemTableType;
  } else {
    facts.usageMap = u32le(page, DefinitionOffset(NewerLayout::kHeaderUsageMapAt));
    facts.rowCount = u32le(page, DefinitionOffset(NewerLayout::kHeaderRowCountAt));
    facts.systemTable = u8at(page, DefinitionOffset(NewerLayout::kHeaderTableTypeAt)) == kSystemTableType;
  }
  return facts;
}

namespace {

// Gives visit(first + i) for every bit i set in the bitmap, in order; false as
// soon as visit does.
template <class Visit>
bool VisitBitmap(ByteView bitmap, std::uint64_t first, Visit& visit) {
  for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
    if (bitmap[byte] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((bitmap[byte] >> bit & 1) == 0) continue;
      if (!visit(first + 8 * static_cast<std::uint64_t>(byte) + static_cast<std::uint64_t>(bit))) return false;
    }
  }
  return true;
}

// Reads the usage map at `reference` and gives each page it names to visit; a
// usage-map page that a page-list map lists past the file's end goes to
// beyond. False when the map cannot be read (its record is not there, a row
// marked deleted or moved, its kind is unknown, a listed page is no usage-map
// page), or as soon as visit or beyond gives false. Uses the page buffer.
template <class Visit, class Beyond>
bool VisitUsageMap(MdbParent& reader, std::uint32_t reference, Visit&& visit, Beyond&& beyond) {
  const std::int32_t mapPage = ReferencePage(reference);
  const std::int32_t mapRow = ReferenceRow(reference);
  if (!reader.ReadPage(mapPage)) return false;
  const auto span = FindPageRecord(reader.Page(), reader.RowCountOffset(), mapRow);
  if (!span) return false;
  // A record marked deleted, or the stub of a moved one, is no map.
  const std::uint16_t entry = u16le(reader.Page(), reader.RowCountOffset() + 2 + 2 * static_cast<std::int64_t>(mapRow));
  if (IsMovedRowStub(entry) || IsDeletedRow(entry, reader.Generation() == 3)) return false;
  const std::vector<std::uint8_t> record(reader.Page().begin() + span->start, reader.Page().begin() + span->end);
  const ByteView map(record);

  switch (u8at(map, kUsageMapKindAt)) {
    case kInlineUsageMap: {
      if (!InRange(map, kUsageMapBitmapAt, 0)) return false;
      const std::uint64_t first = u32le(map, kUsageMapFirstPageAt);
      return VisitBitmap(map.subspan(static_cast<std::size_t>(kUsageMapBitmapAt)), first, visit);
    }
    case kPageListUsageMap: {
      // Each usage-map page's bitmap covers (page size - 4) x 8 pages, the k-th
      // listed page those from k times that on.
      const auto bitsPerPage = static_cast<std::uint64_t>(reader.PageSize() - kUsageMapPageBitmapAt) * 8;
      const std::int64_t listed = (static_cast<std::int64_t>(map.size()) - kUsageMapPageListAt) / 4;
      std::vector<std::uint8_t> bitmap;
      for (std::int64_t k = 0; k < listed; ++k) {
        const std::uint32_t bitmapPage = u32le(map, kUsageMapPageListAt + 4 * k);
        if (bitmapPage == 0) continue;
        if (bitmapPage >= reader.PageCount()) {
          if (!beyond(static_cast<std::uint64_t>(bitmapPage))) return false;
          continue;
        }
        if (!reader.ReadPage(static_cast<std::int32_t>(bitmapPage))) return false;
        const ByteView bytes = reader.Page();
        if (bytes[kPageTypeAt] != PageTypeByte(PageType::UsageMap) || bytes[kPageMarkerAt] != kPageMarker) return false;
        // Its own copy: visit may read other pages.
        bitmap.assign(bytes.begin() + kUsageMapPageBitmapAt, bytes.end());
        const std::uint64_t first = static_cast<std::uint64_t>(k) * bitsPerPage;
        if (!VisitBitmap(ByteView(bitmap), first, visit)) return false;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

std::optional<std::vector<std::int32_t>> ReadUsageMap(MdbParent& reader, std::uint32_t reference) {
  // Page numbers are 32-bit and lie in the file.
  const std::uint64_t pageCount = std::min<std::uint64_t>(reader.PageCount(), 0x7FFFFFFFu);
  std::vector<std::int32_t> pages;
  const bool read = VisitUsageMap(
      reader, reference,
      [&](std::uint64_t page) {
        if (page >= pageCount) return false;
        pages.push_back(static_cast<std::int32_t>(page));
        return true;
      },
      [](std::uint64_t) { return false; });
  if (!read) return std::nullopt;
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

std::optional<UsageMapReach> ReadUsageMapReach(MdbParent& reader, std::uint32_t reference, std::int32_t table) {
  const std::uint64_t pageCount = reader.PageCount();
  const std::uint64_t addressable = reader.AddressablePageCount();
  const std::vector<std::int32_t>& owners = reader.PageOwners();
  UsageMapReach reach;
  const auto named = [&](std::uint64_t page) {
    if (page < pageCount) {
      if (page < owners.size() && owners[static_cast<std::size_t>(page)] == table && table > 0) {
        reach.namesOwnedPage = true;
      }
    } else if (page < addressable) {
      ++reach.pastTheEnd;
      if (reach.pastTheEnd == 1 || static_cast<std::int64_t>(page) < reach.lowest) {
        reach.lowest = static_cast<std::int64_t>(page);
      }
      reach.highest = std::max(reach.highest, static_cast<std::int64_t>(page));
    }
    return true;
  };
  if (!VisitUsageMap(reader, reference, named, named)) return std::nullopt;
  return reach;
}

MappedPageLosses UnusableMappedPages(MdbParent& reader, std::int32_t tableDefPage) {
  if (tableDefPage <= 0) return {};
  const auto facts = ReadTableHeaderFacts(reader, tableDefPage);
  if (!facts) return {};
  const std::uint64_t pageCount = reader.PageCount();
  const std::vector<std::int32_t>& owners = reader.PageOwners();
  MappedPageLosses losses;
  // The pages it names that still name the table, and those that belong to another
  // table or hold another kind of page: the evidence of whose map it is.
  std::int64_t owned = 0;
  std::int64_t others = 0;
  std::int64_t stray = 0;
  std::uint64_t visited = 0;
  bool stopped = false;
  // Whether a page an owner field names is a table definition, looked at once per owner.
  std::unordered_map<std::int32_t, bool> definitions;
  const auto isDefinition = [&](std::int32_t owner) {
    const auto known = definitions.find(owner);
    if (known != definitions.end()) return known->second;
    const bool definition = reader.IsTableDefinitionPage(owner);
    definitions.emplace(owner, definition);
    return definition;
  };
  const std::uint64_t addressable = reader.AddressablePageCount();
  const bool read = VisitUsageMap(
      reader, facts->usageMap,
      [&](std::uint64_t page) {
        // A page no file of the format can hold: the map is no map.
        if (page >= addressable) return false;
        if (++visited % 4096 == 0 && reader.StopRequested()) {
          stopped = true;
          return false;
        }
        if (page >= pageCount) {
          ++losses.pastEnd;
          return true;
        }
        const auto at = static_cast<std::size_t>(page);
        if (at < owners.size() && owners[at] == tableDefPage) {
          ++owned;
          return true;
        }
        if (page == 0) {  // the file's header
          ++others;
          return true;
        }
        if (!reader.ReadPage(static_cast<std::int32_t>(page))) return true;  // a failed read says nothing
        const ByteView bytes = reader.Page();
        if (AllZero(bytes)) {
          ++losses.zeroed;
          return true;
        }
        const std::uint8_t type = bytes[kPageTypeAt];
        if (type == PageTypeByte(PageType::Data)) {
          const std::int32_t owner = i32le(bytes, kPageOwnerAt);
          if (owner == tableDefPage) {
            ++owned;  // a page the census did not see as it is now
          } else if (owner > 0 && isDefinition(owner)) {
            ++others;
          } else {
            ++stray;  // its owner field is damaged
          }
        } else if (IsKnownPageType(type)) {
          ++others;
        } else {
          ++stray;  // its type byte is damaged
        }
        return true;
      },
      // The pages a bitmap page past the end would name cannot be known.
      [](std::uint64_t) { return false; });
  // A map that names more of other tables' pages (or of pages of other kinds) than of
  // the table's own is another's map, reached through a damaged reference: what it
  // names says nothing of the table.
  if (!read || stopped || others > owned) return {};
  losses.notOwned = others + stray;
  return losses;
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

const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& MdbParent::PagesByOwner() {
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
  return *m_pagesByOwner;
}

std::size_t MdbParent::CensusPagesOwnedBy(std::int32_t page) {
  const auto& byOwner = PagesByOwner();
  const auto it = byOwner.find(page);
  return page > 0 && it != byOwner.end() ? it->second.size() : 0;
}

const std::vector<std::int32_t>& MdbParent::TableDataPages(std::int32_t tableDefPage) {
  if (const auto it = m_tableDataPages.find(tableDefPage); it != m_tableDataPages.end()) return it->second;

  // The pages the census gives the table by their owner field, below the file's current end.
  const auto& byOwner = PagesByOwner();
  std::vector<std::int32_t> owned;
  if (const auto it = byOwner.find(tableDefPage); it != byOwner.end() && tableDefPage > 0) {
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
  // The pages the map names in the file, and the count of those past its end (a file cut
  // short); a page no file of the format can hold, or a list of bitmaps past the end whose
  // pages cannot be known, makes it no map.
  const std::uint64_t addressable = AddressablePageCount();
  std::vector<std::int32_t> named;
  std::int64_t unusable = 0;
  const bool read = VisitUsageMap(
      *this, facts->usageMap,
      [&](std::uint64_t page) {
        if (page >= addressable) return false;
        if (page >= m_pageCount) {
          ++unusable;
        } else {
          named.push_back(static_cast<std::int32_t>(page));
        }
        return true;
      },
      [](std::uint64_t) { return false; });
  if (!read || named.empty()) return std::nullopt;
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());

  // Each page it names in the file is the table's by the census, or a page the table lost:
  // zeroed, unreadable, or a data page whose owner field names no table definition (damaged).
  // A page of another table, or of another kind, makes it a damaged map or another's.
  std::vector<std::int32_t> pages;
  pages.reserve(named.size());
  for (const std::int32_t page : named) {
    if (StopRequested()) return std::nullopt;
    const auto at = static_cast<std::size_t>(page);
    if (at < m_pageOwners.size() && m_pageOwners[at] == tableDefPage) {
      pages.push_back(page);
      continue;
    }
    if (page == 0) return std::nullopt;
    // A data page of the census whose owner field names another page: another table's
    // page, unless that page is no table definition (the owner field is damaged).
    const auto isDefinition = [&](std::int32_t owner) {
      return owner > 0 && static_cast<std::uint64_t>(owner) < m_pageCount && owner != page &&
             IsTableDefinitionPage(owner);
    };
    if (at < m_pageOwners.size() && m_pageOwners[at] != 0) {
      if (isDefinition(m_pageOwners[at])) return std::nullopt;
      ++unusable;
      continue;
    }
    if (!ReadPage(page)) {
      ++unusable;
      continue;
    }
    const ByteView bytes = Page();
    if (AllZero(bytes)) {
      ++unusable;
      continue;
    }
    // A data page by its type byte, or by its other fields where that byte is damaged.
    const std::uint8_t type = bytes[kPageTypeAt];
    const bool dataShaped = type == PageTypeByte(PageType::Data) ||
                            (!IsKnownPageType(type) && DataPageFieldsSound(bytes, RowCountOffset()));
    const std::int32_t owner = i32le(bytes, kPageOwnerAt);
    // Owner 0 is a page of no table (the pages that hold usage maps are such).
    if (!dataShaped || owner == 0 || isDefinition(owner)) return std::nullopt;
    ++unusable;
  }
  if (pages.empty()) return std::nullopt;

  // The live rows of each page as the census counted them when it read the page,
  // so that the check reads none of them and the walk reads each once. A map that
  // lost some of its bits names too few pages for the rows the definition counts;
  // the pages the table lost are allowed as many rows as its fullest page holds,
  // and the rows whose own entries damage marked deleted a hundredth of the count
  // (at least one): a page the map lost takes more rows than that with it.
  std::int64_t live = 0;
  std::int64_t fullest = 0;
  for (const std::int32_t page : pages) {
    const auto at = static_cast<std::size_t>(page);
    if (at >= m_pageLiveRows.size()) continue;
    live += m_pageLiveRows[at];
    fullest = std::max<std::int64_t>(fullest, m_pageLiveRows[at]);
  }
  const auto recorded = static_cast<std::int64_t>(facts->rowCount);
  const std::int64_t marked = std::max<std::int64_t>(1, recorded / 100);
  if (live + unusable * fullest + marked < recorded) return std::nullopt;
  return pages;
}

}  // namespace reader
