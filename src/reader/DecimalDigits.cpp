#include "reader/DecimalDigits.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <vector>

#include "reader/MdbParent.h"

namespace reader {

void PropagateCarries(std::span<std::uint8_t> digits) {
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] > 9) {
      if (i + 1 < digits.size()) digits[i + 1] = static_cast<std::uint8_t>(digits[i + 1] + digits[i] / 10);
      digits[i] = static_cast<std::uint8_t>(digits[i] % 10);
    }
  }
}

void MultiplyAdd(std::span<std::uint8_t> acc, std::uint32_t n, std::span<const std::uint8_t> src) {
  const std::uint32_t d[3] = {n % 10, (n / 10) % 10, (n / 100) % 10};
  std::size_t top = src.size();
  while (top > 0 && src[top - 1] == 0) --top;
  // Sums are gathered wider than a byte, so that a column of nines cannot wrap
  // before the carries are passed on.
  std::array<std::uint32_t, 64> local{};
  std::vector<std::uint32_t> wide;
  std::span<std::uint32_t> sum(local.data(), acc.size());
  if (acc.size() > local.size()) {
    wide.resize(acc.size());
    sum = wide;
  }
  std::copy(acc.begin(), acc.end(), sum.begin());
  for (std::size_t i = 0; i < top; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      if (i + j < sum.size()) sum[i + j] += src[i] * d[j];
    }
  }
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < sum.size(); ++i) {
    const std::uint32_t v = sum[i] + carry;
    acc[i] = static_cast<std::uint8_t>(v % 10);
    carry = v / 10;
  }
}

std::string DigitsToText(std::span<const std::uint8_t> digits, std::int32_t scale) {
  // From the most significant non-zero digit, or the units digit, down.
  std::int64_t i = static_cast<std::int64_t>(digits.size()) - 1;
  while (i > 0 && i > scale && digits[static_cast<std::size_t>(i)] == 0) --i;
  std::string text;
  for (; i >= 0; --i) {
    if (i + 1 == scale) text.push_back('.');
    text.push_back(static_cast<char>('0' + digits[static_cast<std::size_t>(i)]));
  }
  return text;
}

std::u16string ScaledMagnitudeText(Magnitude magnitude, bool negative, std::int32_t scale) {
  std::u16string text;
  ScaledMagnitudeText(magnitude, negative, scale, text);
  return text;
}

void ScaledMagnitudeText(Magnitude magnitude, bool negative, std::int32_t scale, std::u16string& out) {
  if (scale < 0 || static_cast<std::size_t>(scale) >= kDigitWidth) {
    out.clear();
    return;
  }
  const auto units = static_cast<std::size_t>(scale);
  if (magnitude <= std::numeric_limits<std::uint64_t>::max()) {
    // A magnitude that fits 64 bits (every currency value's): its digits written
    // from the last one back, the point after the last `scale` of them, and
    // zeros up to the units digit.
    auto v = static_cast<std::uint64_t>(magnitude);
    char16_t chars[kDigitWidth + 2];
    char16_t* const end = chars + std::size(chars);
    char16_t* p = end;
    std::size_t written = 0;
    do {
      if (written == units && units > 0) *--p = u'.';
      *--p = static_cast<char16_t>(u'0' + v % 10);
      v /= 10;
      ++written;
    } while (v != 0 || written <= units);
    if (negative) *--p = u'-';
    out.assign(p, static_cast<std::size_t>(end - p));
    return;
  }
  // A larger one: its digits, most significant first, taken 19 at a time as
  // 64-bit remainders (a 128-bit magnitude has at most 39).
  char digits[kDigitWidth];
  std::size_t n = 0;
  {
    constexpr std::uint64_t kNineteenDigits = 10000000000000000000ull;
    char reversed[kDigitWidth];
    while (magnitude >= kNineteenDigits) {
      auto part = static_cast<std::uint64_t>(magnitude % kNineteenDigits);
      magnitude /= kNineteenDigits;
      for (int k = 0; k < 19; ++k) {
        reversed[n++] = static_cast<char>('0' + part % 10);
        part /= 10;
      }
    }
    auto part = static_cast<std::uint64_t>(magnitude);
    do {
      reversed[n++] = static_cast<char>('0' + part % 10);
      part /= 10;
    } while (part != 0);
    std::reverse_copy(reversed, reversed + n, digits);
  }
  // Zeros in front up to the units digit, which stands `scale` places up.
  const std::size_t total = std::max(n, units + 1);
  const std::size_t zeros = total - n;

  // The sign, the digits and the point.
  out.resize((negative ? 1 : 0) + total + (units > 0 ? 1 : 0));
  char16_t* chars = out.data();
  if (negative) *chars++ = u'-';
  for (std::size_t i = 0; i < total; ++i) {
    if (units > 0 && i == total - units) *chars++ = u'.';
    *chars++ = static_cast<char16_t>(i < zeros ? '0' : digits[i - zeros]);
  }
}

std::u16string MoneyText(std::span<const std::uint8_t> digits, std::int32_t scale) {
  if (scale < 0 || static_cast<std::size_t>(scale) >= digits.size()) return u"$";
  const std::string text = DigitsToText(digits, scale);
  std::u16string out = u"$";
  out.append(text.begin(), text.end());
  return out;
}

std::u16string WithoutTrailingZeros(const std::u16string& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == u'0') --end;
  if (end > 0 && text[end - 1] == u'.') --end;
  return text.substr(0, end);
}

// ---------------------------------------------------------------------------
// The reader's own entries to the digit routines; one body for both generations.

void MdbParent::PropagateDigitCarries(std::span<std::uint8_t> digits) { PropagateCarries(digits); }

void MdbParent::MultiplyAddDigits(std::span<std::uint8_t> acc, std::uint32_t n, std::span<const std::uint8_t> src) {
  MultiplyAdd(acc, n, src);
}

std::u16string MdbParent::DigitsToMoneyText(std::span<const std::uint8_t> digits, std::int32_t scale) {
  return MoneyText(digits, scale);
}

std::u16string MdbParent::TrimTrailingZeros(const std::u16string& digits) { return WithoutTrailingZeros(digits); }

bool MdbParent::BytesEqual(ByteView a, ByteView b, std::int64_t n) {
  if (n <= 0) return true;
  if (!InRange(a, 0, n) || !InRange(b, 0, n)) return false;
  return std::equal(a.begin(), a.begin() + n, b.begin());
}

}  // namespace reader
