/*
 * Lists the damaged file's relationships as checked tree items under a "RELATIONSHIPS" root. The
 * column indexes of the relationships system table are looked up by name first, and then a
 * RowCursor walks that table's rows until the cursor ends or Stop is requested. Each live row
 * becomes a RelationshipRecord built from its trimmed cell texts. Only rows with all five names
 * are shown; each gets an item, a record attached to the tree, and an entry in the frame's
 * relationship items.
 */
#include "controller/RelationshipListing.h"

#include <memory>
#include <string>

#include "controller/QueryRow.h"
#include "controller/RecoveryFrame.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace {

// The definition page of the relationships system table, used both for every column look-up and
// for the row cursor.
constexpr std::int32_t kRelationshipsPage = 5;

}  // namespace

// Example: name "R1", tables "A" and "B", columns "x" and "y" give "RELATION : R1 ||TABLES : A->B
// ||FIELDS : x->y \n".
std::u16string RelationshipItemText(const RelationshipRecord& r) {
  return u"RELATION : " + r.name + u" ||" + u"TABLES : " + r.table + u"->" + r.referencedTable + u" ||" +
         u"FIELDS : " + r.column + u"->" + r.referencedColumn + u" \n";
}

void RelationshipListing::ListRelationships() {
  // Without a reader nothing is listed and the tree is left unchanged.
  if (!m_frame.m_reader) return;
  MdbParent& reader = *m_frame.m_reader;
  // Each look-up loads the table's definition, which stays the current one for the rows.
  const std::int32_t columnColumn = reader.ColumnIndexByName(kRelationshipsPage, u"szColumn");
  const std::int32_t grbitColumn = reader.ColumnIndexByName(kRelationshipsPage, u"grbit");
  const std::int32_t objectColumn = reader.ColumnIndexByName(kRelationshipsPage, u"szObject");
  const std::int32_t referencedColumnColumn = reader.ColumnIndexByName(kRelationshipsPage, u"szReferencedColumn");
  const std::int32_t referencedObjectColumn = reader.ColumnIndexByName(kRelationshipsPage, u"szReferencedObject");
  const std::int32_t icolumnColumn = reader.ColumnIndexByName(kRelationshipsPage, u"icolumn");
  const std::int32_t ccolumnColumn = reader.ColumnIndexByName(kRelationshipsPage, u"ccolumn");
  const std::int32_t relationshipColumn = reader.ColumnIndexByName(kRelationshipsPage, u"szRelationship");

  // Counts live rows only, and the progress position follows it. Rows later skipped for a missing
  // name still advance it: after three live rows the position is 3.
  std::uint64_t counter = 0;
  ui::ObjectTree& tree = *m_frame.m_objectTree;
  // Every data page of the table, from the first.
  for (RowCursor cursor(reader, kRelationshipsPage); !m_frame.StopRequested() && cursor.Next();) {
    // A deleted row is a relationship that was removed.
    if (cursor.Deleted()) continue;
    m_frame.m_progress->SetPos(static_cast<std::uint32_t>(++counter));
    Row& cells = cursor.Cells();
    const std::int32_t page = cursor.Page();
    auto text = [&](std::int32_t column) {
      return std::u16string(TrimWide(m_frame.GetCellText(column, &cells, page)));
    };
    RelationshipRecord relationship;
    relationship.column = text(columnColumn);
    // The numeric fields are read from the same trimmed display text as the names.
    relationship.grbit = ReadCellNumber(text(grbitColumn));
    relationship.table = text(objectColumn);
    relationship.referencedColumn = text(referencedColumnColumn);
    relationship.referencedTable = text(referencedObjectColumn);
    relationship.icolumn = ReadCellNumber(text(icolumnColumn));
    relationship.ccolumn = ReadCellNumber(text(ccolumnColumn));
    relationship.name = text(relationshipColumn);
    // A row missing any of the five names gets no item; grbit, icolumn and ccolumn may be empty.
    if (relationship.column.empty() || relationship.table.empty() || relationship.referencedColumn.empty() ||
        relationship.referencedTable.empty() || relationship.name.empty()) {
      continue;
    }

    // The root is created on the first kept row, so a file without a complete relationship gets no
    // "RELATIONSHIPS" root.
    if (m_frame.m_relationshipsRoot == ui::kNoItem) {
      m_frame.m_relationshipsRoot = m_frame.InsertGroupRoot(u"RELATIONSHIPS");
    }
    const ui::ItemHandle item = tree.InsertFirst(m_frame.m_relationshipsRoot, RelationshipItemText(relationship));
    auto record = std::make_unique<TreeItemData>();
    record->kind = TreeItemKind::Relationship;
    record->grbit = relationship.grbit;
    record->relationship = std::move(relationship);
    // The tree keeps the record, and this list holds only its pointer for a later save.
    m_frame.m_relationshipItems.push_back(m_frame.AttachItemRecord(item, std::move(record)));
    tree.SetChecked(item, true);
  }
}
