#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "reader/MdbParent.h"

// The table-definition pages that another definition page names as its continuation: the
// second and later pages of a long definition, which start no table of their own. A page that
// names itself is not counted.
std::unordered_set<std::int32_t> ContinuationPages(MdbParent& reader, const std::vector<std::int32_t>& definitionPages);
