#pragma once
// Whole numbers as the text the system shows and stores.

#include <charconv>
#include <concepts>
#include <string>
#include <type_traits>

namespace base {

// The decimal digits of n, with "-" in front when it is negative.
template <std::integral Integer>
requires(!std::is_same_v<Integer, bool>) std::u16string NumberText(Integer n) {
  char digits[24];  // 20 digits of the largest 64-bit value, and a sign
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::u16string(digits, end);
}

}  // namespace base
