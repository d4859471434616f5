#pragma once
// Reader of the newer file generation: 4096-byte pages, UTF-16 and compressed
// text, GUID and numeric columns.

#include "reader/MdbParent.h"

namespace reader {

class Mdb_Info : public MdbParent {
 public:
  Mdb_Info();
  ~Mdb_Info() override;

  // Rows and text values (the row layouts and text encodings of the generation).
  RowPtr DecodeRow(std::int64_t rowStart, std::int64_t rowEnd) override;
  bool IsWideTextCell(std::int32_t column, const Row* row) override;
  std::u16string DecodeText(const Row* row, std::int32_t column, std::int32_t page) override;
};

}  // namespace reader
