#include "reader/Mdb3_Info.h"

namespace reader {

// Builds the older-generation reader from the shared base with its page size.
Mdb3_Info::Mdb3_Info() : MdbParent(OlderLayout::kGeneration, OlderLayout::kPageSize) {}
Mdb3_Info::~Mdb3_Info() = default;

}  // namespace reader
