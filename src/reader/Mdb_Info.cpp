#include "reader/Mdb_Info.h"

Mdb_Info::Mdb_Info() : MdbParent(NewerLayout::kGeneration, NewerLayout::kPageSize) {}
Mdb_Info::~Mdb_Info() = default;
