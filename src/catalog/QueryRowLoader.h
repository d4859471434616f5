#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "catalog/CatalogLink.h"
#include "catalog/QueryRow.h"

namespace reader {
class MdbParent;
}  // namespace reader

namespace catalog {

// The rows of the MSysQueries system table, grouped by the query's ObjectId in stored order,
// from the definition at queriesTablePage (the page the catalog names; page 4 when it names
// none). Only live rows count: a deleted row is an old version of a query and never reaches
// its statement; nor does a row whose every cell looks empty, as the record grid counts it, or
// a row carrying the skip mark. The eight fields are read by their column names, or at the
// places the engine's layout gives them (BuiltInQueryLayout) when the definition does not
// name them; a definition that cannot be read as the table's eight columns is decoded with
// the engine's layout of the table where the generation has one.
std::map<std::int32_t, std::vector<QueryRow>> LoadQueryRows(reader::MdbParent& reader, CatalogLink& link,
                                                            std::int32_t queriesTablePage);

}  // namespace catalog
