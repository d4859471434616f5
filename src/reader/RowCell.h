#pragma once
// One column's value in a decoded row. A row holds one cell per column of the
// current table definition (as many as both the definition's column count and
// the column list allow), cell i belonging to column i of the column list.
//
// Ownership: a row and the bytes of its cells belong to whoever received the row
// from ReadRow. They are released when the RowPtr goes away, or earlier through
// the reader's FreeBuffer overloads (a cell's bytes, a whole row); CellText
// releases a cell's bytes itself once it has formatted them. Nothing in a row
// points into the reader, so a row outlives the reader that made it.
//
// Memo and OLE cells: as decoded, a cell holds the column's 12-byte long-value
// reference (and an inline value after it). LoadLongValue, which CellText calls
// for an OLE cell in Writer mode and which leaves that cell to the writer,
// replaces this by the value itself: `data` holds exactly the value's bytes, with
// no zero bytes after them; `length` is their number (data.size() == length) and
// `pageOffset` is 0, so the value is data[pageOffset] up to data[length - 1]. A
// value that is empty or cannot be read at all leaves the cell without data,
// with length 0.
//
// Cells of a column type the reader has no text for: in Writer mode CellText
// leaves the value's own bytes in the cell the same way (exactly the value,
// length == data.size(), pageOffset 0), for the writer to store as they are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "reader/CellData.h"

namespace reader {

struct RowCell {
  // The cell's own copy of the value's bytes followed by zero bytes (so that a
  // text reader may always look one code unit past the value); empty when the
  // cell carries no value. Readers test HasData() before they use `length`, and
  // never read past data.size().
  CellData data;
  // The value's length in bytes. For a fixed column the column's length even when
  // no bytes could be copied; 0 when the decoder found no value.
  std::int32_t length = 0;
  // 1 when the column's null-mask bit is clear or the row does not store the
  // column. For a yes/no column this is the value itself: 1 means false.
  std::uint8_t isNull = 0;
  std::uint8_t isFixed = 0;
  // Where the value lies in the page (0 when there is none).
  std::int32_t pageOffset = 0;
  std::int16_t columnIndex = 0;
  // Meaningful in cell 0 only: 1 when the row-offset entry marks the row deleted.
  std::uint8_t rowDeleted = 0;

  bool HasData() const { return !data.empty(); }
  // The first n bytes of the buffer (n cut to what the buffer holds).
  std::span<const std::uint8_t> Bytes(std::int64_t n) const {
    if (n <= 0) return {};
    const auto size = static_cast<std::int64_t>(data.size());
    return {data.data(), static_cast<std::size_t>(n < size ? n : size)};
  }
};

using Row = std::vector<RowCell>;
using RowPtr = std::unique_ptr<Row>;

// The whole bytes of one long value, as the long-value reader hands them out.
struct LongValueBytes {
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
};

}  // namespace reader
