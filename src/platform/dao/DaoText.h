#pragma once
// Text helpers of the engine: UTF-16 <-> UTF-8, the case folding under which
// engine names are compared, and the ASCII-only folding SQLite applies to its
// own names.

#include <string>
#include <string_view>

namespace daoimpl {

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD. ok, when given,
// is set false when the text held one.
std::string ToUtf8(std::u16string_view text, bool* ok = nullptr);
// UTF-16 of a UTF-8 text; invalid bytes become U+FFFD.
std::u16string FromUtf8(std::string_view text);

// The simple case folding of one code point (Unicode character data; runs in
// CaseFoldTable.inc).
char32_t FoldCodePoint(char32_t c);
// A name folded code point by code point, so that two names are the same name
// when their folded forms are equal. Unpaired surrogates stay as they are.
std::u16string FoldName(std::u16string_view name);
// A..Z lowered, nothing else: how SQLite compares its own names.
std::u16string FoldAscii(std::u16string_view name);

// The decimal digits of n, with "-" when negative.
std::u16string Decimal(long long n);

// True when text equals the ASCII keyword, ignoring ASCII case.
bool EqualsKeyword(std::u16string_view text, std::string_view keyword);
bool IsBlank(char16_t c);  // blank, tab, line feed, carriage return, vt, ff

}  // namespace daoimpl
