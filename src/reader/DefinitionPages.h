#pragma once
// Which table-definition pages start a table: the first page of a definition, as
// against its continuation pages (the second and later pages of a long
// definition) and the leftover copies of continuation pages that a definition
// rewritten elsewhere leaves behind.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "reader/Bytes.h"
#include "reader/MdbParent.h"

namespace reader {

// Whether a page's bytes, whatever its type byte, read as the first page of a
// table definition of the given generation: byte 1 is 1, the header's table type
// is that of a user or system table, its column count is 1 to 255 and no more
// than its highest column number, its index counts are 0 to 255, and its
// definition length is at least the header's and under 64 pages. Continuation
// pages carry column and index entries where a first page has its header.
bool ReadsAsDefinitionStart(ByteView page, int generation);

// Whether a page whose type byte is damaged reads as the first page of a table
// definition: ReadsAsDefinitionStart, and the column descriptors and names that
// lie on the page read as a definition's (each descriptor's type is a column type
// code and its column number no more than the header's highest; each name's
// length is 1 to the most a name may have, whole UTF-16 characters in the newer
// generation). The page census also requires the definition's usage map to read.
bool ReadsAsDefinitionFirstPage(ByteView page, int generation);

// The pages of the census's definition list that start no table: those another
// definition page names as its continuation (a page that names itself does not
// count), and those that do not read as the first page of a definition (leftover
// copies of continuation pages).
std::unordered_set<std::int32_t> ContinuationPages(MdbParent& reader, const std::vector<std::int32_t>& definitionPages);

}  // namespace reader
