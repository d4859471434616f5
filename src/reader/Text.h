#pragma once
// Conversions between the UTF-16 text the system keeps and UTF-8 (file paths,
// diagnostics). Unpaired surrogates and invalid bytes become U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// Appends a code point (below 0x110000) as one UTF-16 unit or a surrogate pair.
void AppendUtf16(std::u16string& out, std::uint32_t codePoint);
