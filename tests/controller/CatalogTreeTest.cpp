// The tree drawn from a catalog value and the save request made from its checked items: each
// level shows in the reverse of the catalog's order, a table's indexes under "INDEXES" (a
// foreign-key entry makes the node but no line), the QUERIES and RELATIONSHIPS roots only
// where there is something to list; an unchecked item stays out of the request, a query
// without rows has no statement to save, and the request carries every index the scan read.
#include <gtest/gtest.h>

#include <functional>

#include "controller/CatalogTree.h"
#include "support/Layers.h"
#include "support/ui/FakeObjectTree.h"

namespace {

std::vector<std::u16string> Children(const ui::ObjectTree& tree, ui::ItemHandle parent) {
  std::vector<std::u16string> texts;
  for (ui::ItemHandle item = tree.FirstChild(parent); item != ui::kNoItem; item = tree.NextSibling(item)) {
    texts.push_back(tree.ItemText(item));
  }
  return texts;
}

IndexInfo Index(std::int32_t page, const std::u16string& name, bool primary, bool foreignKey = false) {
  IndexInfo index;
  index.tableDefPage = page;
  index.name = name;
  index.columnList = u"id ";
  index.isPrimary = primary;
  index.isUnique = primary;
  index.isForeignKey = foreignKey;
  return index;
}

Catalog SmallCatalog() {
  Catalog catalog;
  catalog.tables = {{4, u"Orders"}, {5, u"Customers"}, {6, u"Notes"}};
  catalog.indexes[4] = {Index(4, u"PrimaryKey", true), Index(4, u"CustomersOrders", false, true)};
  catalog.indexes[5] = {Index(5, u"PrimaryKey", true)};
  catalog.queries = {{100, u"Totals"}, {101, u"Lost"}, {102, u"Unchecked"}};
  QueryRow select;
  select.Attribute = 1;
  select.Flag = 1;
  QueryRow table;
  table.Attribute = 5;
  table.Name1 = u"Orders";
  for (const std::int32_t id : {100, 102}) {
    select.ObjectId = table.ObjectId = id;
    catalog.queryRows[id] = {select, table};
  }
  catalog.relationships = {{u"CustomersOrders", u"Orders", u"CustomerID", u"Customers", u"ID", 0, 0, 1},
                           {u"Other", u"Notes", u"OrderID", u"Orders", u"ID", 2, 0, 1}};
  return catalog;
}

TEST(CatalogTree, DrawsEachLevelReversedWithTheIndexesUnderTheirTable) {
  FakeObjectTree ui;
  CatalogTree tree(ui);
  const ui::ItemHandle tables = tree.Reset();
  tree.Draw(SmallCatalog());

  EXPECT_EQ(Children(ui, ui::kNoItem), (std::vector<std::u16string>{u"RELATIONSHIPS", u"QUERIES", u"Tables"}));
  EXPECT_EQ(Children(ui, tables), (std::vector<std::u16string>{u"Notes", u"Customers", u"Orders"}));
  const ui::ItemHandle orders = [&] {
    ui::ItemHandle item = ui.FirstChild(tables);
    while (ui.ItemText(item) != u"Orders") item = ui.NextSibling(item);
    return item;
  }();
  EXPECT_EQ(Children(ui, orders), (std::vector<std::u16string>{u"INDEXES"}));
  const ui::ItemHandle indexes = ui.FirstChild(orders);
  EXPECT_EQ(Children(ui, indexes), (std::vector<std::u16string>{u"PrimaryKey"}));
  EXPECT_EQ(Children(ui, ui.FirstChild(indexes)),
            (std::vector<std::u16string>{u"IsUnique : TRUE", u"IsPrimary : TRUE", u"Column Names : id "}));
  EXPECT_EQ(Children(ui, tree.QueriesRoot()), (std::vector<std::u16string>{u"Unchecked", u"Lost", u"Totals"}));
  EXPECT_EQ(Children(ui, tree.RelationshipsRoot()),
            (std::vector<std::u16string>{u"RELATION : Other ||TABLES : Notes->Orders ||FIELDS : OrderID->ID \n",
                                         u"RELATION : CustomersOrders ||TABLES : Orders->Customers ||FIELDS : "
                                         u"CustomerID->ID \n"}));
  EXPECT_EQ(tree.RelationshipItems().size(), 2u);
  EXPECT_TRUE(ui.IsChecked(ui.FirstChild(tables)));

  // A catalog without queries or relationships makes neither root.
  Catalog tablesOnly;
  tablesOnly.tables = {{4, u"Orders"}};
  tree.Reset();
  tree.Draw(tablesOnly);
  EXPECT_EQ(Children(ui, ui::kNoItem), (std::vector<std::u16string>{u"Tables"}));
  EXPECT_EQ(tree.QueriesRoot(), ui::kNoItem);
  EXPECT_TRUE(tree.RelationshipItems().empty());
}

TEST(CatalogTree, TheSaveRequestHoldsTheCheckedItemsAndEveryIndex) {
  FakeObjectTree ui;
  CatalogTree tree(ui);
  const ui::ItemHandle tables = tree.Reset();
  const Catalog catalog = SmallCatalog();
  tree.Draw(catalog);
  auto uncheck = [&](ui::ItemHandle parent, const std::u16string& prefix) {
    for (ui::ItemHandle item = ui.FirstChild(parent); item != ui::kNoItem; item = ui.NextSibling(item)) {
      if (ui.ItemText(item).starts_with(prefix)) ui.SetChecked(item, false);
    }
  };
  uncheck(tables, u"Customers");
  uncheck(tree.QueriesRoot(), u"Unchecked");
  uncheck(tree.RelationshipsRoot(), u"RELATION : Other");

  const SaveRequest request = tree.CheckedObjects(catalog);
  ASSERT_EQ(request.tables.size(), 2u);
  EXPECT_EQ(request.tables[0].name, u"Notes");  // in the tree's order
  EXPECT_EQ(request.tables[1].name, u"Orders");
  EXPECT_EQ(request.indexes.size(), 3u);  // the writer leaves out those of tables not written
  ASSERT_EQ(request.queries.size(), 1u);  // "Lost" has no rows to rebuild a statement from
  EXPECT_EQ(request.queries[0].name, u"Totals");
  EXPECT_EQ(request.queries[0].sql, *catalog.QuerySql(100));
  ASSERT_EQ(request.relationships.size(), 1u);
  EXPECT_EQ(request.relationships[0].name, u"CustomersOrders");
  ASSERT_EQ(tree.RelationshipItems().size(), 1u);
  EXPECT_EQ(tree.RelationshipItems()[0]->relationship.name, u"CustomersOrders");
}

// A table of cases over a catalog of many tables, a few of them listed twice (the same page
// under two names, two pages under one name): the request names each checked table's own
// entry in the tree's order, whatever the user unchecked, and nothing else.
TEST(CatalogTree, TheSaveRequestOfManyTablesHoldsEachCheckedTableOnce) {
  constexpr int kTables = 600;
  Catalog catalog;
  for (int t = 0; t < kTables; ++t) {
    // Every 50th table shares the previous one's page; every 40th the previous one's name.
    const std::int32_t page = t % 50 == 1 ? catalog.tables.back().page : 10 + 2 * t;
    std::u16string name = t % 40 == 1 ? catalog.tables.back().name : u"T" + std::u16string(1, u'A' + t % 26);
    if (t % 40 != 1) name += u"_" + std::u16string(1, u'a' + (t / 26) % 26) + std::u16string(1, u'a' + t / 676);
    catalog.tables.push_back({page, name});
    catalog.indexes[page] = {Index(page, u"PrimaryKey", true), Index(page, u"ByName", false)};
  }

  struct Case {
    const char* name;
    // What the user does to table t's item (given the handles of its item and of one index line).
    std::function<void(FakeObjectTree&, int t, ui::ItemHandle table, ui::ItemHandle line)> act;
    std::function<bool(int t)> saved;
  };
  const std::vector<Case> cases = {
      {"everything checked", [](FakeObjectTree&, int, ui::ItemHandle, ui::ItemHandle) {}, [](int) { return true; }},
      {"every third table unchecked",
       [](FakeObjectTree& ui, int t, ui::ItemHandle table, ui::ItemHandle) {
         if (t % 3 == 0) ui.SetChecked(table, false);
       },
       [](int t) { return t % 3 != 0; }},
      {"an unchecked index line leaves its table partly checked, so out",
       [](FakeObjectTree& ui, int t, ui::ItemHandle, ui::ItemHandle line) {
         if (t % 7 == 0) ui.ClickCheckBox(line);
       },
       [](int t) { return t % 7 != 0; }},
      {"the tables root unchecked and a few checked again",
       [](FakeObjectTree& ui, int t, ui::ItemHandle table, ui::ItemHandle) {
         if (t == 0) ui.SetChecked(ui.Parent(table), false);
         if (t % 11 == 5) ui.ClickCheckBox(table);
       },
       [](int t) { return t % 11 == 5; }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeObjectTree ui;
    CatalogTree tree(ui);
    const ui::ItemHandle tables = tree.Reset();
    tree.Draw(catalog);
    // The tree shows the tables in the reverse of the catalog's order.
    std::vector<ui::ItemHandle> items;
    for (ui::ItemHandle item = ui.FirstChild(tables); item != ui::kNoItem; item = ui.NextSibling(item)) {
      items.insert(items.begin(), item);
    }
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kTables));
    for (int t = 0; t < kTables; ++t) {
      ASSERT_EQ(ui.ItemText(items[t]), catalog.tables[t].name);
      const ui::ItemHandle line = ui.FirstChild(ui.FirstChild(ui.FirstChild(items[t])));  // "IsUnique : ..."
      c.act(ui, t, items[t], line);
    }

    const SaveRequest request = tree.CheckedObjects(catalog);
    std::vector<TableEntry> expected;
    for (int t = kTables - 1; t >= 0; --t) {
      if (c.saved(t)) expected.push_back(catalog.tables[t]);
    }
    ASSERT_EQ(request.tables.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(request.tables[i].page, expected[i].page) << i;
      EXPECT_EQ(request.tables[i].name, expected[i].name) << i;
    }
    EXPECT_EQ(request.indexes.size(), catalog.AllIndexes().size());
  }
}

}  // namespace
