#pragma once

#include <cstdint>
#include <string>

#include "catalog/RelationshipRecord.h"

namespace controller {

// What a record attached to an object-tree item stands for.
enum class TreeItemKind : std::uint8_t {
  Query = 1,
  Relationship = 2,
  GroupRoot = 3,  // the "QUERIES" and "RELATIONSHIPS" roots
  Table = 4,
};

// The record of a table, query or relationship item and of the "QUERIES" and "RELATIONSHIPS"
// roots. The "Tables" root, the "INDEXES" nodes and the index lines carry none.
struct TreeItemData {
  TreeItemKind kind{};  // 0 until the listing sets it
  // Table-definition page of a table, ObjectId of a query; for a relationship 0 until a save
  // stores the item's own tree handle here, hence 64 bits.
  std::int64_t id = 0;
  std::int32_t grbit = 0;                    // a relationship's attribute bits
  std::u16string name;                       // a query's name; the name a table is listed under
  catalog::RelationshipRecord relationship;  // a relationship's row, as data
};

}  // namespace controller
