/*
 * Builds the reader with the newer layout's generation and page size.
 */
#include "reader/Mdb_Info.h"

namespace reader {

Mdb_Info::Mdb_Info() : MdbParent(NewerLayout::kGeneration, NewerLayout::kPageSize) {}
Mdb_Info::~Mdb_Info() = default;

}  // namespace reader
