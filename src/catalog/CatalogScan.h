#pragma once
// The whole reading of what a damaged file holds, as the scan runs it: the tables of the chosen
// mode (with the page census), "Listing Queries...", the saved queries and their MSysQueries
// rows, "Listing relationships...", the relationships. A stop request ends each step early and
// skips the loops of the steps after it; what was read so far is kept.
//
// Beside what it lists, it holds what it found missing: the catalog's tables and saved queries
// that cannot be read (Catalog::losses), what could not be read of the engine's own tables it
// read, and whether the file is shorter than the pages its structures name.

#include <optional>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/CatalogLink.h"
#include "reader/FileReach.h"
#include "reader/MdbParent.h"

namespace catalog {

struct CatalogOptions {
  bool advancedMode = false;      // list every table-definition page instead of the catalog's
  bool showSystemTables = false;  // list the engine's own tables ("MSys...") too
};

struct CatalogScan {
  reader::TableDefPageList census;  // null when the census could not be taken
  Catalog catalog;
  // The census's table-definition pages that start a definition, and the names of the tables
  // Standard Mode listed from those that no catalog row names (every one but the catalog's own
  // when no catalog row could be read; none in Advanced Mode, which lists them all).
  std::size_t definitions = 0;
  std::vector<std::u16string> unnamedDefinitions;
  // Whether a live row of the catalog was read (Standard Mode).
  bool catalogRead = false;
  // What could not be read of the engine's own tables the scan read (the catalog, MSysQueries,
  // MSysRelationships), each row or value once however often it was read, as damage lines
  // (reader::DamageLines) under the table's name.
  std::vector<std::u16string> systemTableDamage;
  // Set when the file is shorter than the pages its structures name (reader::FileReach).
  std::optional<reader::CutShort> cutShort;
};

CatalogScan ReadCatalog(reader::MdbParent& reader, CatalogLink& link, const CatalogOptions& options);

}  // namespace catalog
