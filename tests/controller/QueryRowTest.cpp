#include "catalog/QueryRow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include "support/Layers.h"

TEST(QueryRowTest, NewRowHoldsZerosAndEmptyTexts) {
  const QueryRow row;
  EXPECT_EQ(row.Attribute, 0);
  EXPECT_EQ(row.Flag, 0);
  EXPECT_EQ(row.LvExtra, 0);
  EXPECT_EQ(row.ObjectId, 0);
  EXPECT_EQ(row.Order, 0);
  EXPECT_TRUE(row.Expression.empty() && row.Name1.empty() && row.Name2.empty());
}

TEST(QueryRowTest, ReadsTheNumberACellShows) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    std::u16string text;
    std::int32_t number;
  } cases[] = {
      {u"", 0},
      {u" ", 0},  // a null cell
      {u"False", 0},
      {u"12", 12},
      {u"  -7x", -7},  // digits up to the first other character
      {u"+3", 3},
      {u"\t\r\n\u3000 42", 42},       // any wide white space before the number
      {u"- 5", 0},                    // no digit right after the sign
      {u"0x1F", 0},                   // a binary cell such as the Order column
      {u"-2147483640", -2147483640},  // a query's ObjectId
      {u"2147483647", kMax},
      {u"2147483648", kMax},  // beyond 32 bits: saturates
      {u"99999999999999999999999", kMax},
      {u"-2147483648", kMin},
      {u"-2147483649", kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadCellNumber(c.text), c.number) << "cell of " << c.text.size() << " units, number " << c.number;
  }
}

TEST(QueryRowTest, TrimsWideWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimWide(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimWide(u"\u00A0x\u2003"), u"x");
  EXPECT_EQ(TrimWide(u" \u3000 "), u"");
  EXPECT_EQ(TrimWide(u"_x_"), u"_x_");
}
