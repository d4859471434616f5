#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/CatalogColumns.h"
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
// in the list they were given (null when it could not be taken). Standard Mode also fills the
// catalog's losses: each table the catalog names (a live row of Type 1) whose definition cannot
// be read, with why; and it takes the pages of the engine's own tables the scan reads
// (MSysQueries, MSysRelationships) from the rows the engine's flag marks as its own, logging a
// user table that bears one of their names.
class TableDiscovery {
 public:
  TableDiscovery(reader::MdbParent& reader, CatalogLink& link, bool showSystemTables, Catalog& catalog,
                 reader::TableDefPageList& census);

  void SearchCatalogTable();
  void ListTablesFromCatalog();
  void ListTablesFromDefinitionPages();

  // The table-definition pages of the census that start a definition.
  std::size_t DefinitionCount();
  // The tables Standard Mode listed from definitions that no catalog row names (the tables of
  // catalog rows that damage took, or of a catalog that could not be read), under the names
  // they are listed with ("Table 37").
  const std::vector<std::u16string>& UnnamedDefinitionsListed() const { return m_unnamedListed; }
  // Whether a live catalog row was read.
  bool CatalogRead() const { return m_catalogRead; }
  // The pages the live table rows of the catalog name as their definitions, each once.
  const std::set<std::int32_t>& TableRowPages() const { return m_tableRowPages; }

 private:
  enum class Listing { Search, Catalog };
  // A live catalog row as read, resolved into a table or a loss once its walk has ended (a
  // definition loaded during the walk would replace the catalog's, by which its rows decode).
  struct PendingRow {
    std::u16string name;
    std::int32_t id = 0;
    std::int32_t type = 0;
  };
  // The rows that bear the name of one of the engine's tables the scan reads: the pages of
  // those the engine's flag marks, of those read from a catalog that keeps no flags, and of the
  // others (user tables).
  struct EngineTableRows {
    std::vector<std::int32_t> engine;
    std::vector<std::int32_t> unflagged;
    std::vector<std::int32_t> others;
  };

  // Takes one catalog row (its Name, Id, Type and Flags cells).
  void TakeCatalogRow(reader::Row& cells, std::int32_t page, const CatalogColumns& columns, Listing listing);
  // Lists the pending rows' tables, or names them lost; forgets the rows.
  void ResolvePendingRows();
  // Lists each definition that starts a table and that no catalog row names, as "Table N".
  void ListUnnamedDefinitions();
  // Whether the definition at page reads (a definition page whose columns load); its indexes
  // are kept for the index pass.
  bool DefinitionReadable(std::int32_t page);
  // Why the definition at page cannot be read, as the log says it.
  std::u16string WhyUnreadable(std::int32_t page);
  // Takes the pages of MSysQueries and MSysRelationships, and logs a user table of their names.
  void SettleEngineTables();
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
  // The tables listed from definitions no catalog row names.
  std::vector<std::u16string> m_unnamedListed;
  std::vector<PendingRow> m_pending;
  // Each definition looked at: its indexes when it reads.
  std::map<std::int32_t, std::optional<std::vector<reader::IndexInfo>>> m_definitions;
  // The tables named lost, by name and page, so that a row met twice is named once.
  std::set<std::pair<std::u16string, std::int32_t>> m_lost;
  std::set<std::int32_t> m_tableRowPages;
  std::map<std::u16string, EngineTableRows> m_engineRows;
  // The row count of the definition the search loaded last: the range of the listing's progress.
  std::optional<std::uint32_t> m_searchRowCount;
};

}  // namespace catalog
