/*
 * Converts text between UTF-16 and UTF-8. Utf16ToUtf8 joins surrogate pairs into code points,
 * turns unpaired surrogates into U+FFFD and encodes each code point with AppendUtf8. Utf8ToUtf16
 * checks each byte sequence and hands a valid code point, or U+FFFD, to AppendUtf16, which splits
 * code points above 0xFFFF into surrogate pairs.
 */
#include "reader/Text.h"

#include <cstdint>

namespace {

// The code point's range picks one to four bytes. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3,
// then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void AppendUtf16(std::u16string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // For example, U+1F600 becomes 0xF600, which gives 0xD800+0x3D = 0xD83D and then 0xDC00+0x200
    // = 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // A high surrogate followed by a low one becomes a single code point, and the low unit is
    // skipped.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Any byte that fails the checks becomes U+FFFD and uses up only itself, so decoding picks up
    // again at the next byte.
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xF5) {
      len = b0 < 0xE0 ? 2 : (b0 < 0xF0 ? 3 : 4);
      if (i + len > text.size()) {
        len = 1;
      } else {
        std::uint32_t v = b0 & (len == 2 ? 0x1F : (len == 3 ? 0x0F : 0x07));
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
          const auto b = static_cast<unsigned char>(text[i + k]);
          if ((b & 0xC0) != 0x80) { ok = false; break; }
          v = (v << 6) | (b & 0x3F);
        }
        // This rejects overlong forms. For example, E0 80 80 decodes to 0, which is below 0x800.
        const std::uint32_t minimum = len == 2 ? 0x80 : (len == 3 ? 0x800 : 0x10000);
        if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
        } else {
          len = 1;
        }
      }
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}
