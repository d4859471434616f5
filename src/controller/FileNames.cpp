/*
 * Upper-cases UTF-16 text one code point at a time from a sorted table of runs, so each character
 * maps to exactly one character.
 */
#include "controller/FileNames.h"

#include <algorithm>
#include <cstdint>

namespace {

struct UpperCaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

constexpr UpperCaseRun kUpperCaseRuns[] = {
#include "controller/UpperCaseTable.inc"
};

char32_t UpperCase(char32_t c) {
  const auto* run = std::upper_bound(std::begin(kUpperCaseRuns), std::end(kUpperCaseRuns), c,
                                     [](char32_t value, const UpperCaseRun& r) { return value < r.first; });
  // upper_bound finds the first run starting after c, so only the run before it can hold c. With a
  // run {first 10, last 20, delta 5, stride 2}, 14 becomes 19, while 15 is off the stride and
  // stays.
  if (run == std::begin(kUpperCaseRuns)) return c;
  --run;
  if (c > run->last || (c - run->first) % static_cast<char32_t>(run->stride) != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // Code points above the basic plane become a surrogate pair: 0x1F600 leaves 0xF600, giving
  // 0xD83D then 0xDE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

std::u16string UpperCaseText(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendCodePoint(out, UpperCase(c));
      ++i;
      continue;
    }
    // A lone surrogate stays as it is.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back(unit);
    } else {
      AppendCodePoint(out, UpperCase(unit));
    }
  }
  return out;
}

std::u16string UpperCaseFileName(const std::u16string& path) {
  // Only '/' separates folders here.
  const std::size_t slash = path.rfind(u'/');
  return UpperCaseText(slash == std::u16string::npos ? path : path.substr(slash + 1));
}
