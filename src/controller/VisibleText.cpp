#include "controller/VisibleText.h"

namespace controller {

namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends text with its lone surrogates replaced; map gives the replacement of any other unit
// (0: keep it).
template <class Map>
std::u16string Cleaned(std::u16string_view text, Map map) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      out.push_back(unit);
      out.push_back(text[++i]);
    } else if (IsHigh(unit) || IsLow(unit)) {
      out.push_back(u'\uFFFD');
    } else if (const char16_t shown = map(unit)) {
      out.push_back(shown);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace

std::u16string VisibleText(std::u16string_view text) {
  return Cleaned(text, [](char16_t unit) -> char16_t {
    if (unit < 0x20) return static_cast<char16_t>(0x2400 + unit);
    if (unit == 0x7F) return u'\u2421';
    if (unit == 0x85 || unit == 0x2028 || unit == 0x2029) return u'\u2424';
    if (unit >= 0x80 && unit <= 0x9F) return u'\uFFFD';
    return 0;
  });
}

std::u16string WholeUtf16(std::u16string_view text) {
  return Cleaned(text, [](char16_t) -> char16_t { return 0; });
}

}  // namespace controller
