#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "catalog/Catalog.h"
#include "catalog/CatalogLink.h"
#include "reader/MdbParent.h"

namespace catalog {

// Which tables of the damaged file the scan offers.
//
// Standard Mode reads the catalog: SearchCatalogTable takes the page census and looks among its
// table-definition pages for a copy of the catalog (a table laid out like it that lists the
// catalog itself), then ListTablesFromCatalog reads the catalog at page 2 and reads the indexes
// of every listed table. Advanced Mode (ListTablesFromDefinitionPages) takes the census and
// lists every table-definition page that starts a definition, as "Table %d".
//
// Both fill the catalog's tables (every listed table, in discovery order) and leave the census
// in the list they were given (null when it could not be taken).
class TableDiscovery {
 public:
  TableDiscovery(reader::MdbParent& reader, CatalogLink& link, bool showSystemTables, Catalog& catalog,
                 reader::TableDefPageList& census);

  void SearchCatalogTable();
  void ListTablesFromCatalog();
  void ListTablesFromDefinitionPages();

  // The table-definition pages of the census that start a definition.
  std::size_t DefinitionCount();
  // Of those, the ones that no live catalog row names once Standard Mode has read the catalog
  // (the tables of damaged catalog rows, which Advanced Mode lists); 0 in Advanced Mode.
  std::size_t UnnamedDefinitionCount();

 private:
  enum class Listing { Search, Catalog };
  // Takes one catalog row (Name and Id cells) into the list, or rejects it.
  void TakeCatalogRow(reader::Row& cells, std::int32_t page, std::int32_t nameColumn, std::int32_t idColumn,
                      Listing listing);
  // Adds a table under its name; a name taken at the same page drops the new entry, a name
  // taken at another page gets "_Copy" until it is free.
  void AddTable(std::int32_t page, std::u16string name);
  void CollectIndexes();
  // A listed name that is blank becomes "RecoveredTable_" and its place in the list.
  void NameBlankTables();
  void TakeCensus();

  reader::MdbParent& m_reader;
  CatalogLink& m_link;
  const bool m_showSystemTables;
  Catalog& m_catalog;
  reader::TableDefPageList& m_census;
  // The page each listed name is listed with, for the duplicate-name rule.
  std::unordered_map<std::u16string, std::int32_t> m_listed;
  // The pages the Id of a live catalog row names, and whether the catalog was read.
  std::set<std::int32_t> m_namedPages;
  bool m_catalogRead = false;
};

}  // namespace catalog
