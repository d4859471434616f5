#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "reader/RowCell.h"

class MdbParent;
class RecoveryFrame;

// Which tables of the damaged file the scan offers, on the scan worker's thread.
//
// Standard Mode reads the catalog: SearchCatalogTable looks among the table-definition pages
// of the census for a copy of the catalog (a table laid out like it that lists the catalog
// itself), then ListTablesFromCatalog reads the catalog at page 2, collects the indexes of every
// listed table and builds the "Tables" subtree. Advanced Mode (ListTablesFromDefinitionPages)
// lists every table-definition page of the census that starts a definition, as "Table %d".
//
// Both fill the frame's m_tableEntries (every listed table, in discovery order) and make the
// table items under m_tablesRoot, each with a record {Table, page, listed name}.
class TableDiscovery {
 public:
  explicit TableDiscovery(RecoveryFrame& frame);

  void SearchCatalogTable();
  void ListTablesFromCatalog();
  void ListTablesFromDefinitionPages();

  // The table-definition pages of the census that start a definition.
  std::size_t DefinitionCount();
  // Of those, the ones that no live catalog row names after Standard Mode read the catalog (the
  // tables of damaged catalog rows, which Advanced Mode lists); 0 in Advanced Mode.
  std::size_t UnnamedDefinitionCount();

 private:
  enum class Listing { Search, Catalog };
  // Takes one catalog row (Name and Id cells) into the lists, or rejects it.
  void TakeCatalogRow(Row& cells, std::int32_t page, std::int32_t nameColumn, std::int32_t idColumn,
                      Listing listing);
  // Adds a table under its name; a name taken at the same page drops the new entry, a name
  // taken at another page gets "_Copy" until it is free.
  void AddTable(std::int32_t page, std::u16string name);
  void CollectIndexes();
  void BuildTableTree();
  void SetProgressPos(std::uint64_t pos);

  RecoveryFrame& m_frame;
  MdbParent& m_reader;
  // The page each name of m_tableEntries is listed with, for the duplicate-name rule.
  std::unordered_map<std::u16string, std::int32_t> m_listed;
  // The pages the Id of a live catalog row names, and whether the catalog was read.
  std::set<std::int32_t> m_namedPages;
  bool m_catalogRead = false;
};
