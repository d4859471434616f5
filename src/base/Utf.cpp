/*
 * Converts text between UTF-16 and UTF-8 through code points. CodePointAt joins surrogate pairs,
 * AppendUtf8 and AppendUtf16 encode one code point, and each converter walks its input and puts
 * U+FFFD in place of what cannot be converted.
 */
#include "base/Utf.h"

namespace base {
namespace {

// The code point must be below 0x110000. U+00E9 gives 0xC0|(0xE9>>6)=0xC3, then
// 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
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

CodePoint CodePointAt(std::u16string_view text, std::size_t i) {
  const char32_t c = text[i];
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    // D83D DE00: (0x3D<<10)+0x200+0x10000 = 0x1F600.
    return {0x10000 + ((c - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00), 2};
  }
  return {c, 1};
}

std::u16string MapCodePoints(std::u16string_view text, char32_t (*map)(char32_t)) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint c = CodePointAt(text, i);
    // An unpaired surrogate is copied as it stands rather than passed to map.
    if (c.units == 1 && IsSurrogate(c.value)) {
      out.push_back(text[i]);
    } else {
      AppendUtf16(out, map(c.value));
    }
    i += c.units;
  }
  return out;
}

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // 0x1F600 less 0x10000 is 0xF600; 0xF600>>10 = 0x3D gives D83D, and 0xF600&0x3FF = 0x200 gives
    // DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::string Utf16ToUtf8(std::u16string_view text, bool* ok) {
  if (ok) *ok = true;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint c = CodePointAt(text, i);
    i += c.units;
    // Pairs were already joined, so any surrogate here is unpaired.
    if (IsSurrogate(c.value)) {
      AppendUtf8(out, 0xFFFD);
      if (ok) *ok = false;
    } else {
      AppendUtf8(out, c.value);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xF5) {
      len = b0 < 0xE0 ? 2 : (b0 < 0xF0 ? 3 : 4);
      // A sequence cut short by the end of the text gives one U+FFFD for its lead byte, and the
      // bytes after it are read again on their own.
      if (i + len > text.size()) {
        len = 1;
      } else {
        char32_t v = b0 & (len == 2 ? 0x1F : (len == 3 ? 0x0F : 0x07));
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
          const auto b = static_cast<unsigned char>(text[i + k]);
          if ((b & 0xC0) != 0x80) {
            valid = false;
            break;
          }
          v = (v << 6) | (b & 0x3F);
        }
        const char32_t minimum = len == 2 ? 0x80 : (len == 3 ? 0x800 : 0x10000);
        if (valid && v >= minimum && v <= 0x10FFFF && !IsSurrogate(v)) {
          cp = v;
        } else {
          // Only the lead byte is consumed, so E2 41 gives U+FFFD and then 'A'.
          len = 1;
        }
      }
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

}  // namespace base
