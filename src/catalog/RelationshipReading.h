#pragma once

#include <cstdint>
#include <vector>

#include "catalog/CatalogLink.h"
#include "catalog/RelationshipRecord.h"

namespace reader {
class MdbParent;
}  // namespace reader

namespace catalog {

// The relationships of the damaged file: one record per live row of the relationships system
// table (the table defined at relationshipsTablePage, the page the catalog's row of the
// engine's MSysRelationships names; page 5 when it names none) whose five names are all there,
// in stored order. Names are read trimmed, numbers from their cell text.
std::vector<RelationshipRecord> ReadRelationships(reader::MdbParent& reader, CatalogLink& link,
                                                  std::int32_t relationshipsTablePage);

}  // namespace catalog
