/*
 * Makes text read from a file displayable: Cleaned walks the UTF-16 units once, keeps each
 * well-formed surrogate pair, turns each lone surrogate into U+FFFD and lets a per-unit callback
 * choose an escape. VisibleText and VisibleLine use Escaped for control and line-ending
 * characters; WholeUtf16 passes a callback that never escapes.
 */
#include "controller/VisibleText.h"

namespace controller {

namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Appends text with its lone surrogates replaced; escape appends the shown form of any other
// unit and gives true, or gives false to keep the unit as it is.
template <class Escape>
std::u16string Cleaned(std::u16string_view text, Escape escape) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate is kept only with the low one right after it; both are copied and i skips
    // past the low one.
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      out.push_back(unit);
      out.push_back(text[++i]);
    } else if (IsHigh(unit) || IsLow(unit)) {
      out.push_back(u'\uFFFD');
    } else if (!escape(unit, out)) {
      out.push_back(unit);
    }
  }
  return out;
}

bool Escaped(char16_t unit, std::u16string& out) {
  switch (unit) {
    case u'\t': out += u"\\t"; return true;
    case u'\n': out += u"\\n"; return true;
    case u'\r': out += u"\\r"; return true;
    case u'\u2028': out += u"\\u2028"; return true;
    case u'\u2029': out += u"\\u2029"; return true;
    default: break;
  }
  if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
    out += u"\\x";
    // Only units below 0xA0 get here, so unit >> 4 is at most 9 and both digits index the table:
    // 0x1B gives "\x1B".
    out.push_back(kHexDigits[unit >> 4]);
    out.push_back(kHexDigits[unit & 0xF]);
    return true;
  }
  return false;
}

}  // namespace

std::u16string VisibleText(std::u16string_view text) { return Cleaned(text, Escaped); }

std::u16string VisibleLine(std::u16string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
  return VisibleText(text.substr(0, end));
}

std::u16string WholeUtf16(std::u16string_view text) {
  return Cleaned(text, [](char16_t, std::u16string&) { return false; });
}

}  // namespace controller
