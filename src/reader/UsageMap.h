#pragma once
// The usage map of a table: the record, named by the table's definition, that
// lists the data pages the table owns. A table's walks take their pages from it
// (MdbParent::TableDataPages), since a data page's owner field stays set on pages
// a table no longer uses; the owner field serves where the map cannot be trusted.
// docs/file-format.md lays the map out.

#include <cstdint>
#include <optional>
#include <vector>

#include "reader/Bytes.h"
#include "reader/DamageSink.h"

namespace reader {

class MdbParent;

// What the first page of a table's definition says about its pages: the
// reference to its usage map, its row count (live rows) and its table type.
struct TableHeaderFacts {
  std::uint32_t usageMap = 0;
  std::uint32_t rowCount = 0;
  // Whether its table type is the engine's own (MSysObjects, MSysQueries and the like; the
  // tables the database's program adds under "MSys" names are user tables by this byte).
  bool systemTable = false;
};

// The facts of the definition at tableDefPage; nothing when that page cannot be
// read or is no table-definition page (IsTableDefinitionPage: by its type byte, or
// as the census recognised it).
std::optional<TableHeaderFacts> ReadTableHeaderFacts(MdbParent& reader, std::int32_t tableDefPage);

// The pages the usage map at `reference` names, ascending; nothing when the map
// cannot be read: its record is not there (no data page of the file, no such row,
// a row marked deleted or moved), its kind is unknown, a page of a page-list map
// is no usage-map page, or it names a page beyond the file. Uses the reader's
// page buffer.
std::optional<std::vector<std::int32_t>> ReadUsageMap(MdbParent& reader, std::uint32_t reference);

// What a usage map names past the file's end, for telling a file cut short.
struct UsageMapReach {
  // The pages it names past the file's last page (and within what the format can
  // address), the lowest and the highest of them (-1 for none).
  std::uint64_t pastTheEnd = 0;
  std::int64_t lowest = -1;
  std::int64_t highest = -1;
  // Whether it also names a page of the file that the census gives the table:
  // then it is the table's own map, not one whose fields are damaged.
  bool namesOwnedPage = false;
};

// The reach of the usage map at `reference` of the table defined at table;
// nothing when the map cannot be read (as ReadUsageMap, but pages past the end
// are counted, not refused). Uses the reader's page buffer.
std::optional<UsageMapReach> ReadUsageMapReach(MdbParent& reader, std::uint32_t reference, std::int32_t table);

// The data pages the table's usage map names that its walks cannot use (past the
// end of the file, zeroed, or no longer naming the table as their owner), counted
// by why. Nothing where the map cannot be read, where it names a page beyond the
// largest file the format can address, or where it names more pages of other
// tables (or of other kinds) than of this one: a damaged reference that reaches
// another table's map, or a record that is no map, says nothing of the table's
// pages. Nothing after a stop either. Uses the reader's page buffer.
MappedPageLosses UnusableMappedPages(MdbParent& reader, std::int32_t tableDefPage);

// The rows on a data page that are neither deleted nor the stub of a moved row,
// as its row-offset table says.
std::int64_t LiveRowsOnPage(ByteView page, std::int64_t rowCountAt, bool older);

}  // namespace reader
