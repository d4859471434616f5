#pragma once
// What a save writes, handed to the writer whole: the checked tables, the indexes the scan read
// from the listed tables' definitions, the checked saved queries with their rebuilt statements
// and the checked relationships. The controller makes it from the tree's checked items.

#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/RebuiltQuery.h"
#include "catalog/RelationshipRecord.h"
#include "catalog/TableEntry.h"
#include "reader/TableDef.h"

namespace writer {

struct SaveRequest {
  // The checked tables, in the tree's order, under the names they are listed with.
  std::vector<catalog::TableEntry> tables;
  // The indexes of the listed tables, by definition page ascending; those of tables that are
  // not written are left out without a word.
  std::vector<reader::IndexInfo> indexes;
  // The checked saved queries: the tree item's text and the rebuilt statement.
  std::vector<catalog::RebuiltQuery> queries;
  // The checked relationships, one record per column pair, as the scan read them from the
  // relationships system table.
  std::vector<catalog::RelationshipRecord> relationships;
  // The checked saved queries whose statement cannot be rebuilt, by the item's text: their rows
  // in MSysQueries could not be read. The writer logs each as not saved.
  std::vector<std::u16string> queriesWithoutRows;
  // What the scan found named in the file's catalog but could not read (tables, saved
  // queries): not written, and counted among the save's losses.
  std::vector<catalog::CatalogLoss> scanLosses;
};

}  // namespace writer
