#pragma once

#include <cstdint>
#include <string>

namespace catalog {

// One row of the relationships system table as the scan read it: one column pair of a
// relationship between two tables. A relationship over several column pairs is stored as
// several rows with the same name, told apart by icolumn (the pair's place, from 0) and
// ccolumn (the number of pairs). The values are kept as data; nothing is parsed back out of a
// display text.
struct RelationshipRecord {
  std::u16string name;              // szRelationship
  std::u16string table;             // szObject: the referencing (foreign) table
  std::u16string column;            // szColumn: its column
  std::u16string referencedTable;   // szReferencedObject: the referenced (primary) table
  std::u16string referencedColumn;  // szReferencedColumn: its column
  std::int32_t grbit = 0;           // the relationship's attribute bits
  std::int32_t icolumn = 0;
  std::int32_t ccolumn = 0;
};

}  // namespace catalog
