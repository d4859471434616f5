/*
 * Folds case by code point: ASCII directly, everything else by a binary search over sorted runs of
 * code points that fold by a fixed offset. FoldAscii, EqualsKeyword and IsBlank work only on
 * ASCII.
 */
#include "platform/dao/DaoText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/Utf.h"

namespace daoimpl {
namespace {

// A run folds first, first + stride, ... up to last by adding delta; code points between those
// steps are left alone.
struct FoldRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint8_t stride;
};

constexpr FoldRun kFoldRuns[] = {
#include "platform/dao/CaseFoldTable.inc"
};

}  // namespace

char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  const auto* end = std::end(kFoldRuns);
  // The runs must be sorted by first: upper_bound finds the first run starting after c, so the run
  // before it is the only one that can hold c.
  const auto* it =
      std::upper_bound(std::begin(kFoldRuns), end, c, [](char32_t v, const FoldRun& r) { return v < r.first; });
  if (it == std::begin(kFoldRuns)) return c;
  --it;
  // For example, with first 0x100, stride 2 and delta 1, c = 0x102 folds to 0x103, while 0x101 is
  // off the stride and stays.
  if (c > it->last || (c - it->first) % it->stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + it->delta);
}

std::u16string FoldName(std::u16string_view name) { return base::MapCodePoints(name, FoldCodePoint); }

std::u16string FoldAscii(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return out;
}

bool EqualsKeyword(std::u16string_view text, std::string_view keyword) {
  if (text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    char k = keyword[i];
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 32);
    // The cast keeps a keyword byte above 0x7F in 0..255 rather than sign-extending it.
    if (c != static_cast<unsigned char>(k)) return false;
  }
  return true;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace daoimpl
