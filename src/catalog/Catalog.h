#pragma once
// What a damaged file says it holds, as values: the tables the scan lists (with the indexes
// their definitions hold), the saved queries with their MSysQueries rows, and the
// relationships. Made by ReadCatalog (CatalogScan.h); drawn into the tree by the controller,
// and the part the user checks is handed to the writer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/QueryRow.h"
#include "catalog/RelationshipRecord.h"
#include "catalog/TableEntry.h"
#include "reader/TableDef.h"

namespace catalog {

// A saved query the catalog lists: its Id (the ObjectId of its MSysQueries rows) and the name
// it is listed under ("Query_1", "Query_2", ... for a nameless one).
struct ListedQuery {
  std::int32_t id = 0;
  std::u16string name;
};

// An object the file's catalog names that the scan could not read: a table whose
// definition cannot be read (its rows are lost with it), or a saved query whose
// MSysQueries rows cannot be found. The scan names each in the log; the save counts
// them among what was lost.
struct CatalogLoss {
  enum class Kind { Table, SavedQuery };
  Kind kind = Kind::Table;
  // The name the catalog gives it.
  std::u16string name;
  // The page the catalog row names as its definition (tables); 0 where none.
  std::int32_t page = 0;
  // Why it could not be read, as the log says it ("its definition page 57 lies past
  // the end of the file").
  std::u16string why;
};

struct Catalog {
  // Every listed table in discovery order, under the name it is listed with.
  std::vector<TableEntry> tables;
  // The indexes of each listed table's definition, by its page, in the order the
  // definition holds them (Standard Mode only).
  std::map<std::int32_t, std::vector<reader::IndexInfo>> indexes;
  // The definition pages of MSysQueries and MSysRelationships as the catalog's rows of the
  // engine's own tables name them; 0 when they do not (-1: the page named is no definition).
  std::int32_t queriesTablePage = 0;
  std::int32_t relationshipsTablePage = 0;
  // The saved queries, in catalog order.
  std::vector<ListedQuery> queries;
  // The live MSysQueries rows by ObjectId, in stored order.
  std::map<std::int32_t, std::vector<QueryRow>> queryRows;
  // The relationships' rows, in stored order, one per column pair.
  std::vector<RelationshipRecord> relationships;
  // What the catalog names that could not be read, in catalog order.
  std::vector<CatalogLoss> losses;

  // The indexes of the table defined at page; empty when it has none.
  const std::vector<reader::IndexInfo>& IndexesOf(std::int32_t page) const;
  // Every index of the listed tables, by page ascending.
  std::vector<reader::IndexInfo> AllIndexes() const;
  // The rebuilt statement of the saved query with this Id; nothing when no row has that Id.
  std::optional<std::u16string> QuerySql(std::int32_t id) const;
};

}  // namespace catalog
