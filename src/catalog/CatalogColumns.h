#pragma once

#include <cstdint>

namespace reader {
class MdbParent;
}  // namespace reader

namespace catalog {

// Where the catalog's columns are that the listings read: Name, Id, Type and Flags (-1 for a
// column the catalog does not have).
struct CatalogColumns {
  std::int32_t name = -1;
  std::int32_t id = -1;
  std::int32_t type = -1;
  std::int32_t flags = -1;
};

// The catalog's columns, found by name on its definition (page 2), which stays the reader's
// current definition for its rows. When the definition cannot be read or names no Name or Id
// column, its rows are decoded with the layout the engine gives every catalog
// (UseBuiltInCatalogColumns): Id 0, Name 2, Type 3 and Flags 7 where that layout has it.
CatalogColumns LookUpCatalogColumns(reader::MdbParent& reader);

}  // namespace catalog
