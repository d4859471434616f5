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

// The decimal digits of n with a comma between groups of three ("22,970"), as the log counts
// bytes and rows.
template <std::integral Integer>
requires(!std::is_same_v<Integer, bool>) std::u16string GroupedNumberText(Integer n) {
  const std::u16string digits = NumberText(n);
  const std::size_t sign = !digits.empty() && digits[0] == u'-' ? 1 : 0;
  std::u16string text = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    if (i != sign && (digits.size() - i) % 3 == 0) text.push_back(u',');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace base
