#pragma once

#include <vector>

#include "catalog/Catalog.h"
#include "catalog/CatalogLink.h"

namespace reader {
class MdbParent;
}  // namespace reader

namespace catalog {

// The saved queries the catalog lists: one per live catalog row of Type 5 whose Flags are not 3
// (a query the engine keeps hidden), with its Id and its name. Nameless queries are named
// "Query_1", "Query_2", ... in the order they are met.
std::vector<ListedQuery> ListSavedQueries(reader::MdbParent& reader, CatalogLink& link);

}  // namespace catalog
