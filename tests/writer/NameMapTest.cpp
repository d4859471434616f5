// The name map finds written tables by definition page (every table of the page, in the order
// written) and by the name a table was listed under (the first written under the exact name,
// else the first under the same name in the engine's comparison).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Layers.h"
#include "writer/NameMap.h"

namespace {

WrittenTable Written(std::int32_t page, std::u16string sourceName, std::u16string name) {
  WrittenTable table;
  table.page = page;
  table.sourceName = std::move(sourceName);
  table.name = std::move(name);
  return table;
}

TEST(NameMap, FindsTablesByPageAndByListedName) {
  NameMap names;
  names.Add(Written(10, u"orders", u"orders"));
  names.Add(Written(12, u"Customers", u"Customers"));
  names.Add(Written(10, u"Orders", u"Orders_1"));  // the same definition listed twice
  names.Add(Written(14, u"ORDERS", u"ORDERS_2"));

  struct Case {
    std::u16string name;
    const char* written;  // the name it was created under; null: none
  };
  const std::vector<Case> cases = {
      {u"Orders", "Orders_1"},  // the exact name before an earlier one that folds alike
      {u"orders", "orders"},       {u"ORDERS", "ORDERS_2"},
      {u"oRdErS", "orders"},  // no exact name: the first written that folds alike
      {u"customers", "Customers"}, {u"Notes", nullptr},
  };
  for (const Case& c : cases) {
    const WrittenTable* found = names.BySourceName(c.name);
    if (c.written == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr) << c.written;
    EXPECT_EQ(found->name, std::u16string(c.written, c.written + std::char_traits<char>::length(c.written)));
  }

  const std::vector<WrittenTable*> orders = names.ByPage(10);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0]->name, u"orders");
  EXPECT_EQ(orders[1]->name, u"Orders_1");
  EXPECT_EQ(orders[1], &names.Tables()[2]);
  EXPECT_TRUE(names.ByPage(11).empty());

  // A map copied with a save's result finds its own tables.
  const NameMap copy = names;
  EXPECT_EQ(copy.BySourceName(u"Customers"), &copy.Tables()[1]);
}

// Many tables: each found by page and by name.
TEST(NameMap, FindsEachOfManyTables) {
  NameMap names;
  constexpr int kTables = 5000;
  for (int t = 0; t < kTables; ++t) {
    const std::string name = "Table" + std::to_string(t);
    names.Add(Written(100 + t, std::u16string(name.begin(), name.end()), std::u16string(name.begin(), name.end())));
  }
  for (int t = 0; t < kTables; t += 7) {
    const std::vector<WrittenTable*> byPage = names.ByPage(100 + t);
    ASSERT_EQ(byPage.size(), 1u);
    EXPECT_EQ(byPage[0], &names.Tables()[static_cast<std::size_t>(t)]);
    EXPECT_EQ(names.BySourceName(byPage[0]->sourceName), byPage[0]);
  }
}

}  // namespace
