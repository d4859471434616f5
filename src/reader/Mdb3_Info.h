#pragma once
// Reader of the older file generation: 2048-byte pages, single-byte names and text.

#include "reader/MdbParent.h"

namespace reader {

class Mdb3_Info : public MdbParent {
 public:
  Mdb3_Info();
  ~Mdb3_Info() override;

  // Rows and text values (the row layouts and text encodings of the generation).
  RowPtr DecodeRow(std::int64_t rowStart, std::int64_t rowEnd) override;
  bool IsWideTextCell(std::int32_t column, const Row* row) override;
  std::u16string DecodeText(const Row* row, std::int32_t column, std::int32_t page) override;
};

}  // namespace reader
