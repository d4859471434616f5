#include "reader/Mdb3_Info.h"

Mdb3_Info::Mdb3_Info() : MdbParent(3, 2048) {}
Mdb3_Info::~Mdb3_Info() = default;
