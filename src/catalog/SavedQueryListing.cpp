/*
 * Scans the live catalog rows from the catalog's fixed page and keeps each saved query that is not
 * hidden, with its Id and trimmed name. The column positions come from LookUpCatalogColumns before
 * the scan, and a stop request ends the scan between rows.
 */
#include "catalog/SavedQueryListing.h"

#include <string>

#include "base/NumberText.h"
#include "catalog/CatalogColumns.h"
#include "catalog/CellValues.h"
#include "catalog/SystemTables.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace catalog {

std::vector<ListedQuery> ListSavedQueries(reader::MdbParent& reader, CatalogLink& link) {
  std::vector<ListedQuery> queries;
  const CatalogColumns columns = LookUpCatalogColumns(reader);
  int nameless = 0;
  std::uint64_t counter = 0;
  for (reader::RowCursor cursor(reader, systables::kCatalogPage); !link.StopRequested() && cursor.Next();) {
    if (cursor.Deleted()) continue;
    link.SetProgressPos(static_cast<std::uint32_t>(++counter));
    reader::Row& cells = cursor.Cells();
    const std::int32_t page = cursor.Page();
    std::u16string name(TrimWide(CellDisplayText(reader, columns.name, &cells, page)));
    const std::int32_t type = ReadCellNumber(CellDisplayText(reader, columns.type, &cells, page));
    const std::int32_t id = ReadCellNumber(CellDisplayText(reader, columns.id, &cells, page));
    const std::int32_t flags = ReadCellNumber(CellDisplayText(reader, columns.flags, &cells, page));
    // This filter runs before any naming, so other objects and hidden queries never take a Query_N
    // number.
    if (type != systables::kSavedQueryType || flags == systables::kHiddenQueryFlags) continue;
    if (name.empty()) {
      // Only kept queries count here: the first nameless one becomes "Query_1", the second
      // "Query_2".
      name = u"Query_" + base::NumberText(++nameless);
    }
    queries.push_back(ListedQuery{id, std::move(name)});
  }
  return queries;
}

}  // namespace catalog
