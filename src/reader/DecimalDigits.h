#pragma once
// Decimal text of currency and numeric values, and the digit-array routines of
// the reader's interface. Currency magnitudes fit 64 bits and numeric ones 128;
// both become text through integer division. A digit array holds one decimal
// digit per byte, least significant digit first, each 0..9 between operations.
// Its width is the span's size; a digit that would land beyond the width is
// dropped, so callers size their arrays for the largest value they convert.

#include <cstdint>
#include <span>
#include <string>

#include "reader/Bytes.h"

namespace reader {

// The most digits a scaled magnitude's text has: a 128-bit magnitude has up to
// 39, and a scale up to 39 gives 40 (the units digit and 39 decimals).
inline constexpr std::size_t kDigitWidth = 40;

// An unsigned magnitude of up to 128 bits (a numeric value's; a currency value's
// fits 64).
using Magnitude = unsigned __int128;

// For every digit from the least significant up: a digit above 9 passes its tens
// to the next digit and keeps its units.
void PropagateCarries(std::span<std::uint8_t> digits);

// acc += src × n, for 0 <= n <= 999 (n is taken digit by digit, as the three
// decimal digits of n).
void MultiplyAdd(std::span<std::uint8_t> acc, std::uint32_t n, std::span<const std::uint8_t> src);

// The digits as text with `scale` decimals (no decimal point for scale 0), the
// most significant digit first, without leading zeros before the units digit.
// The array's width must exceed scale.
std::string DigitsToText(std::span<const std::uint8_t> digits, std::int32_t scale);

// The text of a magnitude with `scale` decimals: "-" when negative, then its
// digits without leading zeros before the units digit, with '.' before the last
// `scale` of them (none for scale 0). Empty when scale is below 0 or not below
// kDigitWidth.
std::u16string ScaledMagnitudeText(Magnitude magnitude, bool negative, std::int32_t scale);

// The text of an amount of money: "$" and the digits with `scale` decimals.
std::u16string MoneyText(std::span<const std::uint8_t> digits, std::int32_t scale);

// The text without its trailing '0' characters, and without a '.' that is then
// last.
std::u16string WithoutTrailingZeros(const std::u16string& text);

}  // namespace reader
