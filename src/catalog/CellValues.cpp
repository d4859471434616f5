/*
 * Implements the cell-text helpers the catalog layer reads system tables with: the wide
 * white-space test and trimming built on it, the record grid's empty-cell rule, the reader's
 * display text of one cell, and a number reader that saturates at the 32-bit range.
 */
#include "catalog/CellValues.h"

#include <limits>

#include "reader/MdbParent.h"

namespace catalog {

bool IsWideSpace(char16_t c) {
  switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // The range 0x2000 to 0x200A holds the remaining Unicode space characters not listed above.
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

std::u16string_view TrimWide(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWideSpace(text[begin])) ++begin;
  while (end > begin && IsWideSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool LooksEmpty(std::u16string_view text) { return text.empty() || text == u" " || text == u"False"; }

std::u16string CellDisplayText(reader::MdbParent& reader, std::int32_t column, reader::Row* cells, std::int32_t page) {
  // A missing column or row yields empty text without calling the reader.
  if (column < 0 || cells == nullptr) return {};
  return reader.CellText(column, cells, page, reader::CellTextMode::Display);
}

std::int32_t ReadCellNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWideSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Accumulated as a magnitude that stops growing past the 32-bit range.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Clamping at 2^31 on each digit keeps the product from overflowing however long the digit run
    // is.
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-magnitude);  // -2^31 at the most
  // "-2147483648" gives 2^31 and returns -2147483648; "3000000000" clamps to 2^31 and returns
  // 2147483647.
  return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

}  // namespace catalog
