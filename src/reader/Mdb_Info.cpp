#include "reader/Mdb_Info.h"

Mdb_Info::Mdb_Info() : MdbParent(4, 4096) {}
Mdb_Info::~Mdb_Info() = default;
