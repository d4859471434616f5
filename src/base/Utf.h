#pragma once
// Conversions between the UTF-16 text the system keeps and UTF-8 (file paths,
// diagnostics, the engine's statements). Unpaired surrogates and invalid bytes
// become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD. ok, when given,
// is set false when the text held one.
std::string Utf16ToUtf8(std::u16string_view text, bool* ok = nullptr);
// UTF-16 of a UTF-8 text; each byte that starts no valid sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Appends a code point (below 0x110000) as one UTF-16 unit or a surrogate pair.
void AppendUtf16(std::u16string& out, char32_t codePoint);
// The number of UTF-8 bytes a code point takes.
std::size_t Utf8Length(char32_t codePoint);

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code point that starts at text[i] (i below text.size()) and the number of
// units it takes: 2 for a surrogate pair, else 1. An unpaired surrogate is given
// as it stands (IsSurrogate tells it), for the caller to keep or replace.
struct CodePoint {
  char32_t value;
  std::size_t units;
};
CodePoint CodePointAt(std::u16string_view text, std::size_t i);

// text with every code point replaced by map's answer for it (a code point below 0x110000), as
// case folding and upper-casing do; an unpaired surrogate is kept as it stands.
std::u16string MapCodePoints(std::u16string_view text, char32_t (*map)(char32_t));

}  // namespace base
