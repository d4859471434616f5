#include "catalog/CatalogColumns.h"

#include "catalog/SystemTables.h"
#include "reader/MdbParent.h"

using systables::kCatalogPage;

CatalogColumns LookUpCatalogColumns(MdbParent& reader) {
  CatalogColumns columns;
  columns.name = reader.NameColumnIndex(kCatalogPage);
  columns.id = reader.IdColumnIndex(kCatalogPage);
  columns.type = reader.TypeColumnIndex(kCatalogPage);
  columns.flags = reader.FlagsColumnIndex(kCatalogPage);
  if (columns.name >= 0 && columns.id >= 0) return columns;
  reader.UseBuiltInCatalogColumns();
  columns.name = 2;
  columns.id = 0;
  columns.type = 3;
  columns.flags = reader.RowColumnCount() > 7 ? 7 : -1;
  return columns;
}
