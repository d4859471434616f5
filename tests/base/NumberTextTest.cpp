// Whole numbers as text.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/NumberText.h"

namespace {

// The cases cover zero, one digit, negatives and the extremes of each width. The minimum of a
// signed type has no positive value of the same type, so its digits cannot come from negating it
// first.
TEST(NumberText, GivesTheDecimalDigitsOfEveryWidthAndSign) {
  EXPECT_EQ(base::NumberText(0), u"0");
  EXPECT_EQ(base::NumberText(7), u"7");
  EXPECT_EQ(base::NumberText(-1), u"-1");
  EXPECT_EQ(base::NumberText(1000000), u"1000000");
  EXPECT_EQ(base::NumberText(std::numeric_limits<std::int32_t>::min()), u"-2147483648");
  EXPECT_EQ(base::NumberText(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(base::NumberText(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807");
  EXPECT_EQ(base::NumberText(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
  EXPECT_EQ(base::NumberText(std::size_t{300}), u"300");
  EXPECT_EQ(base::NumberText(std::uint8_t{255}), u"255");  // a byte counts as a number, not a letter
  EXPECT_EQ(base::NumberText(std::int16_t{-32768}), u"-32768");
}

// The log's counts: a comma between groups of three digits, none in front of the first.
TEST(NumberText, GroupsTheDigitsOfTheLogsCounts) {
  EXPECT_EQ(base::GroupedNumberText(0), u"0");
  EXPECT_EQ(base::GroupedNumberText(999), u"999");
  // 4072 has four digits. Counting threes from the right leaves one digit in front, so the comma
  // falls after the 4. In 100000 the front group holds three digits, and no group is left empty.
  EXPECT_EQ(base::GroupedNumberText(4072), u"4,072");
  EXPECT_EQ(base::GroupedNumberText(22970), u"22,970");
  EXPECT_EQ(base::GroupedNumberText(100000), u"100,000");
  EXPECT_EQ(base::GroupedNumberText(std::uint64_t{2147483648}), u"2,147,483,648");
  // The sign stays ahead of the digits and takes no comma after it. -123 has three digits, one
  // group, so it takes none, like 999.
  EXPECT_EQ(base::GroupedNumberText(-1234), u"-1,234");
  EXPECT_EQ(base::GroupedNumberText(-123), u"-123");
  EXPECT_EQ(base::GroupedNumberText(std::numeric_limits<std::int64_t>::min()), u"-9,223,372,036,854,775,808");
}

}  // namespace
