#pragma once
// One column's value in a decoded row. A row holds one cell per column of the
// current table definition.

#include <cstdint>
#include <memory>
#include <vector>

struct RowCell {
  // The cell's own copy of the value's bytes followed by zero bytes; null when
  // the cell carries no value.
  std::unique_ptr<std::uint8_t[]> data;
  std::int32_t length = 0;
  std::uint8_t isNull = 0;
  std::uint8_t isFixed = 0;
  std::int32_t pageOffset = 0;
  std::int16_t columnIndex = 0;
  std::uint8_t rowDeleted = 0;  // meaningful in cell 0 only
};

using Row = std::vector<RowCell>;
using RowPtr = std::unique_ptr<Row>;

// The whole bytes of one long value, as the long-value reader hands them out.
struct LongValueBytes {
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
};
