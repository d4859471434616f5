#pragma once
// Cell texts as the catalog layer reads them: blanks trimmed, numbers read back from the text
// the record grid shows, and the grid's rule for an empty cell.

#include <cstdint>
#include <string>
#include <string_view>

namespace catalog {

// The wide white-space test of the C runtime: blank, tab, line breaks and the
// other Unicode space characters.
bool IsWideSpace(char16_t c);
// text without white space at either end.
std::u16string_view TrimWide(std::u16string_view text);

// The number a cell text holds: leading white space skipped, an optional sign,
// then decimal digits up to the first other character; 0 when no digit follows
// ("0x1F" and " " read as 0). Values beyond 32 bits saturate, as the C
// runtime's wide-string-to-long does.
std::int32_t ReadCellNumber(std::u16string_view text);

// Whether a cell text counts as empty, as the record grid counts it: empty, a single blank or
// "False". A row whose every cell looks empty is not listed.
bool LooksEmpty(std::u16string_view text);

}  // namespace catalog
