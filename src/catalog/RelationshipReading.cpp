/*
 * Walks the live rows of the relationships system table and keeps one record per row whose five
 * names are all present, in the order the cursor meets them. The eight column positions are looked
 * up once before the scan, then read from each row's cells. A stop request ends the loop between
 * rows and returns the records gathered so far.
 */
#include "catalog/RelationshipReading.h"

#include <string>

#include "catalog/CellValues.h"
#include "catalog/SystemTables.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace catalog {

std::vector<RelationshipRecord> ReadRelationships(reader::MdbParent& reader, CatalogLink& link,
                                                  std::int32_t relationshipsTablePage) {
  using namespace systables;
  std::vector<RelationshipRecord> relationships;
  // A page below 1 means the catalog named none, so 0 or -1 falls back to the fixed page 5.
  const std::int32_t table = relationshipsTablePage < 1 ? kRelationshipsPage : relationshipsTablePage;
  // Each look-up loads the table's definition, which stays the current one for the rows.
  const std::int32_t columnColumn = reader.ColumnIndexByName(table, kRelationshipColumnField);
  const std::int32_t grbitColumn = reader.ColumnIndexByName(table, kRelationshipGrbitField);
  const std::int32_t objectColumn = reader.ColumnIndexByName(table, kRelationshipObjectField);
  const std::int32_t referencedColumnColumn = reader.ColumnIndexByName(table, kRelationshipReferencedColumnField);
  const std::int32_t referencedObjectColumn = reader.ColumnIndexByName(table, kRelationshipReferencedObjectField);
  const std::int32_t icolumnColumn = reader.ColumnIndexByName(table, kRelationshipIcolumnField);
  const std::int32_t ccolumnColumn = reader.ColumnIndexByName(table, kRelationshipCcolumnField);
  const std::int32_t relationshipColumn = reader.ColumnIndexByName(table, kRelationshipNameField);

  std::uint64_t counter = 0;
  // Every data page of the table, from the first.
  for (reader::RowCursor cursor(reader, table); !link.StopRequested() && cursor.Next();) {
    // A deleted row is a relationship that was removed.
    if (cursor.Deleted()) continue;
    // Only live rows advance the progress position, because deleted rows are skipped before it.
    link.SetProgressPos(static_cast<std::uint32_t>(++counter));
    reader::Row& cells = cursor.Cells();
    const std::int32_t page = cursor.Page();
    // Every field is read as its trimmed display text, and numbers are parsed from that text by
    // ReadCellNumber.
    auto text = [&](std::int32_t column) {
      return std::u16string(TrimWide(CellDisplayText(reader, column, &cells, page)));
    };
    RelationshipRecord relationship;
    relationship.column = text(columnColumn);
    relationship.grbit = ReadCellNumber(text(grbitColumn));
    relationship.table = text(objectColumn);
    relationship.referencedColumn = text(referencedColumnColumn);
    relationship.referencedTable = text(referencedObjectColumn);
    relationship.icolumn = ReadCellNumber(text(icolumnColumn));
    relationship.ccolumn = ReadCellNumber(text(ccolumnColumn));
    relationship.name = text(relationshipColumn);
    // A row lacking any of the five names is dropped, while grbit, icolumn and ccolumn are kept
    // whatever they read.
    if (relationship.column.empty() || relationship.table.empty() || relationship.referencedColumn.empty() ||
        relationship.referencedTable.empty() || relationship.name.empty()) {
      continue;
    }
    relationships.push_back(std::move(relationship));
  }
  return relationships;
}

}  // namespace catalog
