#include "reader/DecimalDigits.h"

#include <algorithm>
#include <array>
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
  if (scale < 0 || static_cast<std::size_t>(scale) >= kDigitWidth) return {};
  // The digits, least significant first, taken 19 at a time as 64-bit
  // remainders (a 128-bit magnitude has at most 39).
  constexpr std::uint64_t kNineteenDigits = 10000000000000000000ull;
  char digits[kDigitWidth];
  std::size_t n = 0;
  while (magnitude >= kNineteenDigits) {
    auto part = static_cast<std::uint64_t>(magnitude % kNineteenDigits);
    magnitude /= kNineteenDigits;
    for (int k = 0; k < 19; ++k) {
      digits[n++] = static_cast<char>('0' + part % 10);
      part /= 10;
    }
  }
  auto part = static_cast<std::uint64_t>(magnitude);
  do {
    digits[n++] = static_cast<char>('0' + part % 10);
    part /= 10;
  } while (part != 0);
  // Zeros up to the units digit, which stands `scale` places up.
  const auto units = static_cast<std::size_t>(scale);
  while (n <= units) digits[n++] = '0';

  // The sign, the digits and the point, most significant first.
  char16_t chars[kDigitWidth + 2];
  std::size_t length = 0;
  if (negative) chars[length++] = u'-';
  for (std::size_t i = n; i-- > 0;) {
    if (i + 1 == units) chars[length++] = u'.';
    chars[length++] = static_cast<char16_t>(digits[i]);
  }
  return std::u16string(chars, length);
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
