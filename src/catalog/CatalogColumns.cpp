/*
 * Finds the catalog's Name, Id, Type and Flags columns by name, falling back to the engine's
 * built-in layout when Name or Id is missing.
 */
#include "catalog/CatalogColumns.h"

#include "catalog/SystemTables.h"
#include "reader/MdbParent.h"

namespace catalog {

using namespace systables;

CatalogColumns LookUpCatalogColumns(reader::MdbParent& reader) {
  CatalogColumns columns;
  columns.name = reader.NameColumnIndex(kCatalogPage);
  columns.id = reader.IdColumnIndex(kCatalogPage);
  columns.type = reader.TypeColumnIndex(kCatalogPage);
  columns.flags = reader.FlagsColumnIndex(kCatalogPage);
  // Type and Flags may stay -1; only Name and Id are needed.
  if (columns.name >= 0 && columns.id >= 0) return columns;
  reader.UseBuiltInCatalogColumns();
  columns.name = kBuiltInCatalogNameColumn;
  columns.id = kBuiltInCatalogIdColumn;
  columns.type = kBuiltInCatalogTypeColumn;
  // Flags is used only when the rows hold a column at that position.
  columns.flags = reader.RowColumnCount() > kBuiltInCatalogFlagsColumn ? kBuiltInCatalogFlagsColumn : -1;
  return columns;
}

}  // namespace catalog
