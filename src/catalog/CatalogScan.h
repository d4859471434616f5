#pragma once
// The whole reading of what a damaged file holds, as the scan runs it: the tables of the chosen
// mode (with the page census), "Listing Queries...", the saved queries and their MSysQueries
// rows, "Listing relationships...", the relationships. A stop request ends each step early and
// skips the loops of the steps after it; what was read so far is kept.

#include "catalog/Catalog.h"
#include "catalog/CatalogLink.h"
#include "reader/MdbParent.h"

namespace catalog {

struct CatalogOptions {
  bool advancedMode = false;      // list every table-definition page instead of the catalog's
  bool showSystemTables = false;  // list the engine's own tables ("MSys...") too
};

struct CatalogScan {
  reader::TableDefPageList census;  // null when the census could not be taken
  Catalog catalog;
  // The census's table-definition pages that start a definition, and of those the ones no
  // live catalog row names (Standard Mode; 0 in Advanced Mode).
  std::size_t definitions = 0;
  std::size_t unnamedDefinitions = 0;
};

CatalogScan ReadCatalog(reader::MdbParent& reader, CatalogLink& link, const CatalogOptions& options);

}  // namespace catalog
