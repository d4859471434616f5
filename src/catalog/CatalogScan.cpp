#include "catalog/CatalogScan.h"

#include "catalog/QueryRowLoader.h"
#include "catalog/RelationshipReading.h"
#include "catalog/SavedQueryListing.h"
#include "catalog/TableDiscovery.h"

namespace catalog {

CatalogScan ReadCatalog(reader::MdbParent& reader, CatalogLink& link, const CatalogOptions& options) {
  CatalogScan scan;
  TableDiscovery tables(reader, link, options.showSystemTables, scan.catalog, scan.census);
  if (options.advancedMode) {
    tables.ListTablesFromDefinitionPages();
  } else {
    tables.SearchCatalogTable();
    tables.ListTablesFromCatalog();
  }
  scan.definitions = tables.DefinitionCount();
  scan.unnamedDefinitions = tables.UnnamedDefinitionCount();
  link.LogLine(u"Listing Queries...");
  scan.catalog.queries = ListSavedQueries(reader, link);
  scan.catalog.queryRows = LoadQueryRows(reader, link, scan.catalog.queriesTablePage);
  link.LogLine(u"Listing relationships...");
  scan.catalog.relationships = ReadRelationships(reader, link);
  return scan;
}

}  // namespace catalog
