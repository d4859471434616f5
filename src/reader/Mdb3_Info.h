#pragma once
// Reader of the older file generation: 2048-byte pages, single-byte names and text.

#include "reader/MdbParent.h"

class Mdb3_Info : public MdbParent {
 public:
  Mdb3_Info();
  ~Mdb3_Info() override;
};
