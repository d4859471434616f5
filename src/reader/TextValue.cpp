#include "reader/TextValue.h"

#include "reader/CodePage.h"

#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"

std::u16string DecodeSingleByteText(ByteView bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b == 0) break;
    text.push_back(Windows1252Char(b));
  }
  return text;
}

std::u16string DecodeUtf16Text(ByteView bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const std::uint16_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const auto unit = static_cast<char16_t>(bytes[i] | (high << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string DecodeCompressedText(ByteView bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  const std::size_t len = bytes.size();
  std::size_t pos = 0;
  while (pos < len) {
    const std::uint8_t b = bytes[pos];
    if (b != 0) {
      text.push_back(static_cast<char16_t>(b));
      ++pos;
      continue;
    }
    // A run of 16-bit characters: the non-zero bytes after the zero, up to the
    // next zero byte or the end of the value (the zero that follows every value).
    std::size_t run = 0;
    while (pos + 1 + run < len && bytes[pos + 1 + run] != 0) ++run;
    for (std::size_t k = 0; k + 1 < run; k += 2) {
      const std::size_t at = pos + 1 + k;
      text.push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
    }
    // Past the run and the zero that ends it; an odd run's last byte is dropped
    // and its ending zero opens the next run.
    pos += 2 * (run / 2) + 2;
  }
  return text;
}

namespace {

// The cell's value bytes, or nothing when the row has no such cell or the cell
// no bytes.
const RowCell* TextCell(const Row* row, std::int32_t column) {
  if (row == nullptr || column < 0 || static_cast<std::size_t>(column) >= row->size()) return nullptr;
  const RowCell& cell = (*row)[static_cast<std::size_t>(column)];
  if (cell.length < 0 || !cell.HasData()) return nullptr;
  return &cell;
}

}  // namespace

std::u16string Mdb_Info::DecodeText(const Row* row, std::int32_t column, std::int32_t) {
  const RowCell* cell = TextCell(row, column);
  if (cell == nullptr) return u" ";
  const ByteView value = cell->Bytes(cell->length);
  if (HasCompressedTextMarker(value)) return DecodeCompressedText(value.subspan(2));
  return DecodeUtf16Text(value);
}

std::u16string Mdb3_Info::DecodeText(const Row* row, std::int32_t column, std::int32_t) {
  const RowCell* cell = TextCell(row, column);
  if (cell == nullptr) return u" ";
  const ByteView value = cell->Bytes(cell->length);
  if (HasCompressedTextMarker(value)) return DecodeSingleByteText(value.subspan(2));
  return DecodeSingleByteText(value);
}

bool Mdb_Info::IsWideTextCell(std::int32_t column, const Row* row) {
  if (row == nullptr || column < 0 || static_cast<std::size_t>(column) >= row->size()) return false;
  const RowCell& cell = (*row)[static_cast<std::size_t>(column)];
  const std::int32_t length = cell.length;
  if (length < 2) return true;
  if (!cell.HasData()) return false;
  const ByteView value = cell.Bytes(length);
  std::int32_t zeros = 0;
  for (std::size_t i = 1; i < value.size(); i += 2) zeros += value[i] == 0 ? 1 : 0;
  return zeros == length / 2;
}

bool Mdb3_Info::IsWideTextCell(std::int32_t, const Row*) { return false; }
