#pragma once

#include <vector>

#include "catalog/CatalogLink.h"
#include "catalog/RelationshipRecord.h"

class MdbParent;

// The relationships of the damaged file: one record per live row of the relationships system
// table (the table defined at page 5) whose five names are all there, in stored order. Names
// are read trimmed, numbers from their cell text.
std::vector<RelationshipRecord> ReadRelationships(MdbParent& reader, CatalogLink& link);
