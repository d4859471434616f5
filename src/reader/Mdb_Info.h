#pragma once
// Reader of the newer file generation: 4096-byte pages, UTF-16 and compressed
// text, GUID and numeric columns.

#include "reader/MdbParent.h"

class Mdb_Info : public MdbParent {
 public:
  Mdb_Info();
  ~Mdb_Info() override;
};
