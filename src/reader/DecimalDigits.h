#pragma once
// Decimal digit arithmetic for currency and numeric values, whose magnitudes do
// not fit the machine's widest integer in every case (a numeric value holds 128
// bits). A digit array holds one decimal digit per byte, least significant digit
// first, each 0..9 between operations. Its width is the span's size; a digit that
// would land beyond the width is dropped, so callers size their arrays for the
// largest value they convert.

#include <cstdint>
#include <span>
#include <string>

#include "reader/Bytes.h"

// Width of the digit arrays: currency (a 64-bit magnitude, 20 digits) and
// numeric values (128-bit magnitudes, 39 digits) both fit.
inline constexpr std::size_t kDigitWidth = 40;

// For every digit from the least significant up: a digit above 9 passes its tens
// to the next digit and keeps its units.
void PropagateCarries(std::span<std::uint8_t> digits);

// acc += src × n, for 0 <= n <= 999 (n is taken digit by digit, as the three
// decimal digits of n).
void MultiplyAdd(std::span<std::uint8_t> acc, std::uint32_t n, std::span<const std::uint8_t> src);

// The digits of a little-endian unsigned magnitude of any length.
void MagnitudeToDigits(ByteView magnitude, std::span<std::uint8_t> digits);

// The digits as text with `scale` decimals (no decimal point for scale 0), the
// most significant digit first, without leading zeros before the units digit.
// The array's width must exceed scale.
std::string DigitsToText(std::span<const std::uint8_t> digits, std::int32_t scale);

// The text of a scaled magnitude: "-" when negative, then DigitsToText. Empty
// when scale does not fit the digit width.
std::u16string ScaledMagnitudeText(ByteView magnitude, bool negative, std::int32_t scale);

// The text of an amount of money: "$" and the digits with `scale` decimals.
std::u16string MoneyText(std::span<const std::uint8_t> digits, std::int32_t scale);

// The text without its trailing '0' characters, and without a '.' that is then
// last.
std::u16string WithoutTrailingZeros(const std::u16string& text);
