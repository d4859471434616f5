#include "reader/TextValue.h"

#include <bit>
#include <cstring>

#include "reader/CodePage.h"

#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"

namespace reader {

// Text is decoded into a buffer as long as the longest text the bytes can hold,
// written through a pointer and then cut to what was written, rather than one
// character at a time onto a growing string.

std::u16string DecodeSingleByteText(ByteView bytes) {
  if (bytes.empty()) return {};
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
  const std::size_t n = zero == nullptr ? bytes.size() : static_cast<std::size_t>(zero - bytes.data());
  std::u16string text(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = Windows1252Char(bytes[i]);
  return text;
}

std::u16string DecodeUtf16Text(ByteView bytes) {
  // Whole code units up to the first zero unit; an odd last byte pairs with a
  // zero byte.
  const std::size_t whole = bytes.size() / 2;
  std::size_t n = 0;
  // Four units at a time while none of them is zero: a 16-bit lane of w is zero
  // exactly when (w - 1) borrows into its top bit where w's top bit is clear.
  constexpr std::uint64_t kLaneOnes = 0x0001000100010001ull;
  constexpr std::uint64_t kLaneTops = 0x8000800080008000ull;
  while (n + 4 <= whole) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + 2 * n, sizeof w);
    if (((w - kLaneOnes) & ~w & kLaneTops) != 0) break;
    n += 4;
  }
  while (n < whole && (bytes[2 * n] | bytes[2 * n + 1]) != 0) ++n;
  std::u16string text;
  const bool aligned = reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) == 0;
  if (std::endian::native == std::endian::little && aligned) {
    // The bytes are the units as this machine stores them: copied as they are.
    text.assign(reinterpret_cast<const char16_t*>(bytes.data()), n);
  } else {
    text.resize(n);
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  if (n == whole && bytes.size() % 2 == 1 && bytes.back() != 0) text.push_back(static_cast<char16_t>(bytes.back()));
  return text;
}

std::u16string DecodeCompressedText(ByteView bytes) {
  // Every byte gives at most one character.
  const std::size_t len = bytes.size();
  std::u16string text(len, u'\0');
  char16_t* out = text.data();
  std::size_t pos = 0;
  while (pos < len) {
    // Single-byte characters up to the next zero byte.
    while (pos < len && bytes[pos] != 0) *out++ = static_cast<char16_t>(bytes[pos++]);
    if (pos >= len) break;
    // A run of 16-bit characters: the non-zero bytes after the zero, up to the
    // next zero byte or the end of the value (the zero that follows every value).
    const std::size_t first = pos + 1;
    std::size_t run = 0;
    while (first + run < len && bytes[first + run] != 0) ++run;
    for (std::size_t k = 0; k + 1 < run; k += 2) {
      *out++ = static_cast<char16_t>(bytes[first + k] | (bytes[first + k + 1] << 8));
    }
    // Past the run and the zero that ends it; an odd run's last byte is dropped
    // and its ending zero opens the next run.
    pos += 2 * (run / 2) + 2;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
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

}  // namespace reader
