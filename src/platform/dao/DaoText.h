#pragma once
// Text helpers of the engine: the case folding under which engine names are
// compared, and the ASCII-only folding SQLite applies to its own names.

#include <string>
#include <string_view>

namespace daoimpl {

// The simple case folding of one code point (Unicode character data; runs in
// CaseFoldTable.inc).
char32_t FoldCodePoint(char32_t c);
// A name folded code point by code point, so that two names are the same name
// when their folded forms are equal. Unpaired surrogates stay as they are.
std::u16string FoldName(std::u16string_view name);
// A..Z lowered, nothing else: how SQLite compares its own names.
std::u16string FoldAscii(std::u16string_view name);

// True when text equals the ASCII keyword, ignoring ASCII case.
bool EqualsKeyword(std::u16string_view text, std::string_view keyword);
bool IsBlank(char16_t c);  // blank, tab, line feed, carriage return, vt, ff

}  // namespace daoimpl
