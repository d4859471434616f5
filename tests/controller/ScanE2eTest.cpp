// Open and the scan, as a user takes them: Open, the settings dialog's OK, the scan worker,
// then the log, the tree and the frame's state, on every fixture file in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "RecoveryRoad.h"
#include "reader/DefinitionPages.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "support/Layers.h"

namespace {

const std::u16string kCompleted = u"Scanning process completed for the selected file.";

std::u16string VersionLine(int generation) {
  return generation == 3 ? u"File version \"Access 97\" is selected."
                         : u"File version \"Access(2000-2010)\" is selected.";
}

const Json* ExpectedTable(const Json& expected, const std::string& name) {
  // Searches the expected tables in order and returns the first whose name matches exactly. The
  // pointer points into `expected` and is valid only while that document lives; the result is
  // nullptr when no table has the name.
  for (const Json& table : expected["tables"].Items()) {
    if (table["name"].AsString() == name) return &table;
  }
  return nullptr;
}

// The catalog rows of one Type, by name.
std::vector<const Json*> CatalogRows(const Json& expected, int type) {
  // A fixture with no MSysObjects table gives an empty list rather than a failure. A row whose
  // Type is missing or not a number is skipped, so AsInt is only called on numbers.
  std::vector<const Json*> rows;
  const Json* catalog = ExpectedTable(expected, "MSysObjects");
  if (catalog == nullptr) return rows;
  for (const Json& row : (*catalog)["data"].Items()) {
    if (row["Type"].IsNumber() && row["Type"].AsInt() == type) rows.push_back(&row);
  }
  return rows;
}

// Takes the names of catalog rows of Type 1. When system tables are not shown, a name that begins
// with "MSys" is dropped; rfind from position 0 tests only the prefix. A multiset keeps duplicate
// names, so two items with one name must both appear in the tree.
std::multiset<std::u16string> ExpectedTableNames(const Json& expected, bool systemTables) {
  std::multiset<std::u16string> names;
  for (const Json* row : CatalogRows(expected, 1)) {
    const std::string name = (*row)["Name"].AsString();
    if (!systemTables && name.rfind("MSys", 0) == 0) continue;
    names.insert(U16(name));
  }
  return names;
}

// Takes the catalog rows of Type 5, leaving out those whose Flags is exactly 3. These are the
// names the QUERIES branch is expected to hold.
std::multiset<std::u16string> ExpectedQueryNames(const Json& expected) {
  std::multiset<std::u16string> names;
  for (const Json* row : CatalogRows(expected, 5)) {
    if ((*row)["Flags"].IsNumber() && (*row)["Flags"].AsInt() == 3) continue;
    names.insert(U16((*row)["Name"].AsString()));
  }
  return names;
}

// The relationships whose two tables are listed (the engine's tables only when they are shown).
std::multiset<std::u16string> ExpectedRelationshipTexts(const Json& expected, bool systemTables) {
  // Each text must match the tree item character for character, including the trailing " \n".
  // Compare the nwind item checked in NwindHasItsSavedQueriesAndRelationships. A relationship is
  // left out when either of its tables is not among the listed table names. With system tables
  // hidden, a relationship that touches an MSys table therefore drops out.
  std::multiset<std::u16string> texts;
  const Json* table = ExpectedTable(expected, "MSysRelationships");
  if (table == nullptr) return texts;
  const std::multiset<std::u16string> listed = ExpectedTableNames(expected, systemTables);
  for (const Json& row : (*table)["data"].Items()) {
    if (listed.count(U16(row["szObject"].AsString())) == 0 ||
        listed.count(U16(row["szReferencedObject"].AsString())) == 0) {
      continue;
    }
    texts.insert(U16("RELATION : " + row["szRelationship"].AsString() + " ||TABLES : " + row["szObject"].AsString() +
                     "->" + row["szReferencedObject"].AsString() + " ||FIELDS : " + row["szColumn"].AsString() + "->" +
                     row["szReferencedColumn"].AsString() + " \n"));
  }
  return texts;
}

// Copies any container into a multiset, so the comparison ignores order but still counts
// duplicates.
template <class C>
std::multiset<typename C::value_type> AsSet(const C& c) {
  return {c.begin(), c.end()};
}

// One index as the tree shows it. The defaulted <=> also gives == and <, so vectors of these can
// be sorted and compared. It compares columns first, then primary, then unique.
struct IndexLine {
  std::vector<std::string> columns;
  bool primary = false;
  bool unique = false;
  auto operator<=>(const IndexLine&) const = default;
};

std::string Lower(std::string s) {
  // Each char is cast to unsigned char before tolower, because a negative char value passed to
  // tolower is undefined.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "a , b " as the tree shows an index's columns.
std::vector<std::string> ListedColumns(const std::string& list) {
  // Splits on ", " and trims trailing blanks only, then lower-cases each name to match the
  // expected data. For example, "a , b " is cut at index 2, giving "a " and then "a". The next cut
  // starts at 4 and runs to the end, giving "b " and then "b". An empty list gives no columns.
  std::vector<std::string> columns;
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t to = list.find(", ", from);
    if (to == std::string::npos) to = list.size();
    std::string name = list.substr(from, to - from);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    columns.push_back(Lower(name));
    // Skips the two characters of the separator. After the last name, `to` equals the size, so
    // `from` passes the end and the loop stops.
    from = to + 2;
  }
  return columns;
}

// The scan's summary line, counted from what the tree shows.
std::u16string SummaryLine(const RecoveryRoad& road) {
  // The singular is used only when n is exactly 1, so 0 gives "0 tables" and 1 gives "1 saved
  // query".
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return U16(std::to_string(n) + " " + (n == 1 ? one : many));
  };
  // The counts come from the tree itself, so matching this line ties the log's summary to what is
  // shown rather than to the fixture's own counts.
  return u"Found " + counted(road.RootChildren(u"Tables").size(), "table", "tables") + u", " +
         counted(road.RootChildren(u"QUERIES").size(), "saved query", "saved queries") + u" and " +
         counted(road.RootChildren(u"RELATIONSHIPS").size(), "relationship", "relationships") + u".";
}

class ScanEveryFixture : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps every test body of this fixture from running when the fixtures folder
  // is missing.
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }
};

TEST_F(ScanEveryFixture, StandardModeListsTheCatalogsTablesQueriesAndRelationships) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + file.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(file)));

    const std::u16string path = U16(FixturePath(file));
    // The log is compared as one whole vector, so the order and the count of lines both matter,
    // including the repeated "Searching for Tables..." line.
    const std::vector<std::u16string> lines{path + u" File is selected for recovery....",
                                            u"Standard Mode selected to scan the corrupt file.",
                                            VersionLine(file.generation),
                                            u"User has selected \"Deleted records\" option.",
                                            u"Currently scanning data definition pages...",
                                            u"Searching for Tables...",
                                            u"Searching for Tables...",
                                            u"Listing Queries...",
                                            u"Listing relationships...",
                                            SummaryLine(road),
                                            kCompleted};
    EXPECT_EQ(road.LogLines(), lines);
    // Only one message box is expected: the completion notice.
    EXPECT_EQ(road.ui.prompts.MessageTexts(), std::vector<std::u16string>{kCompleted});

    const auto queries = ExpectedQueryNames(*expected);
    const auto relationships = ExpectedRelationshipTexts(*expected, false);
    // The top-level branches are expected in this order. RELATIONSHIPS and QUERIES appear only
    // when the fixture gives them some entries; Tables is always present.
    std::vector<std::u16string> top;
    if (!relationships.empty()) top.push_back(u"RELATIONSHIPS");
    if (!queries.empty()) top.push_back(u"QUERIES");
    top.push_back(u"Tables");
    EXPECT_EQ(road.Children(ui::kNoItem), top);

    // The tables the catalog names, the last listed first; each checked, with its record.
    const ui::ItemHandle tables = road.Root(u"Tables");
    std::vector<std::u16string> listed;
    // The tree lists the frame's table entries in reverse, so the last entry comes first.
    for (auto it = road.frame.TableEntries().rbegin(); it != road.frame.TableEntries().rend(); ++it) {
      listed.push_back(it->name);
    }
    EXPECT_EQ(road.Children(tables), listed);
    // The table names are compared as multisets, because the tree's order is not the catalog's
    // order.
    EXPECT_EQ(AsSet(listed), ExpectedTableNames(*expected, false));
    for (ui::ItemHandle item = road.ui.tree.FirstChild(tables); item != ui::kNoItem;
         item = road.ui.tree.NextSibling(item)) {
      EXPECT_TRUE(road.ui.tree.IsChecked(item));
      const TreeItemData* record = road.frame.ItemRecord(item);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->kind, TreeItemKind::Table);
      EXPECT_EQ(record->name, road.ui.tree.ItemText(item));
    }
    EXPECT_EQ(AsSet(road.RootChildren(u"QUERIES")), queries);
    EXPECT_EQ(AsSet(road.RootChildren(u"RELATIONSHIPS")), relationships);
    EXPECT_EQ(road.frame.RelationshipItems().size(), relationships.size());

    // After the worker ends, nothing is running, Stop is disabled, and the progress bar is hidden
    // but left at 100.
    EXPECT_EQ(road.frame.IsProcessRunning(), 0);
    EXPECT_FALSE(road.frame.IsBusy());
    EXPECT_FALSE(road.ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
    EXPECT_FALSE(road.ui.progress.IsShown());
    EXPECT_EQ(road.ui.progress.Pos(), 100u);
    EXPECT_TRUE(road.ui.tree.IsExpanded(tables));
  }
}

TEST_F(ScanEveryFixture, SystemTablesAreListedOnlyWhenAskedFor) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + file.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    // With these arguments, the fourth log line names the system tables option, in the place where
    // the default Open logs the deleted records option.
    ASSERT_TRUE(road.Open(FixturePath(file), FileSettingsDialog::kStandardMode, true, false));
    const std::vector<std::u16string> lines = road.LogLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], u"User has selected \"Show system Tables\" option.");
    EXPECT_EQ(lines[4], u"Currently scanning data definition pages...");
    EXPECT_EQ(AsSet(road.RootChildren(u"Tables")), ExpectedTableNames(*expected, true));
    // The relationships between the engine's tables come with them; nothing is lost.
    EXPECT_EQ(AsSet(road.RootChildren(u"RELATIONSHIPS")), ExpectedRelationshipTexts(*expected, true));
    ASSERT_GE(lines.size(), 4u);
    // Only the last four lines are fixed here. Their number before them varies with the file.
    EXPECT_EQ(std::vector<std::u16string>(lines.end() - 4, lines.end()),
              (std::vector<std::u16string>{u"Listing Queries...", u"Listing relationships...", SummaryLine(road),
                                           kCompleted}));
  }
}

TEST_F(ScanEveryFixture, IndexesShowUnderTheirTablesWithTheirThreeLines) {
  // Counts the index lines compared across every fixture. The floor at the end makes the test fail
  // if skips leave too few indexes checked.
  int compared = 0;
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + file.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(file)));
    const ui::ItemHandle tables = road.Root(u"Tables");
    for (const Json& table : (*expected)["tables"].Items()) {
      // The key is looked up literally. A table without it, or one marked as a system table, is
      // not checked.
      const Json* indexes = table.Find("indexes (column names lower-cased)");
      if (indexes == nullptr || table["system"].AsBool()) continue;
      const std::string name = table["name"].AsString();
      // The file stores the index "id2" over column number 2, "id2"; the expected data names no
      // column there (the reader's fixture tests show it).
      if (file.Name() == "delColTestV2000.mdb" && name == "Table1") continue;
      SCOPED_TRACE(name);
      std::vector<IndexLine> want;
      for (const Json& index : indexes->Items()) {
        IndexLine line;
        for (const Json& c : index["columns"].Items()) line.columns.push_back(c.AsString());
        line.primary = index["primary"].AsBool();
        line.unique = index["unique"].AsBool();
        want.push_back(line);
      }
      std::vector<IndexLine> got;
      // The table item must exist even when it has no index to compare.
      const ui::ItemHandle item = road.Child(tables, U16(name));
      ASSERT_NE(item, ui::kNoItem);
      const ui::ItemHandle node = road.Child(item, u"INDEXES");
      // With no expected index, an INDEXES node is not required, so the check stops before
      // asserting on it.
      if (want.empty()) continue;
      ASSERT_NE(node, ui::kNoItem);
      for (ui::ItemHandle index = road.ui.tree.FirstChild(node); index != ui::kNoItem;
           index = road.ui.tree.NextSibling(index)) {
        // Each index item has exactly three children, in this order: IsUnique, IsPrimary, Column
        // Names.
        const std::vector<std::u16string> three = road.Children(index);
        ASSERT_EQ(three.size(), 3u);
        ASSERT_EQ(three[2].rfind(u"Column Names : ", 0), 0u);
        IndexLine line;
        // 15 is the length of "Column Names : ". The rest is the comma-separated list.
        line.columns = ListedColumns(U8(three[2].substr(15)));
        EXPECT_TRUE(three[1] == u"IsPrimary : TRUE" || three[1] == u"IsPrimary : FALSE");
        EXPECT_TRUE(three[0] == u"IsUnique : TRUE" || three[0] == u"IsUnique : FALSE");
        line.primary = three[1] == u"IsPrimary : TRUE";
        line.unique = three[0] == u"IsUnique : TRUE";
        got.push_back(line);
      }
      // Both lists are sorted, so the order of indexes under a table is not part of the check.
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want);
      compared += static_cast<int>(got.size());
    }
  }
  EXPECT_GT(compared, 30);
}

TEST_F(ScanEveryFixture, NwindHasItsSavedQueriesAndRelationships) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  const std::vector<std::u16string> queries = road.RootChildren(u"QUERIES");
  // The count matches the 22 rows the saved query fixture test finds in nwind.
  EXPECT_EQ(queries.size(), 22u);
  EXPECT_TRUE(std::count(queries.begin(), queries.end(), u"Ten Most Expensive Products"));
  const std::vector<std::u16string> relationships = road.RootChildren(u"RELATIONSHIPS");
  ASSERT_EQ(relationships.size(), 7u);
  EXPECT_TRUE(
      std::count(relationships.begin(), relationships.end(),
                 u"RELATION : OrdersOrder Details ||TABLES : Order Details->Orders ||FIELDS : OrderID->OrderID \n"));
  // The relationship's row travels as data with its item.
  for (const TreeItemData* record : road.frame.RelationshipItems()) {
    EXPECT_EQ(record->kind, TreeItemKind::Relationship);
    // Only the one named relationship has its fields checked. The others are checked for their
    // kind alone.
    if (record->relationship.name != u"OrdersOrder Details") continue;
    EXPECT_EQ(record->grbit, 4096);
    EXPECT_EQ(record->relationship.table, u"Order Details");
    EXPECT_EQ(record->relationship.referencedTable, u"Orders");
    EXPECT_EQ(record->relationship.column, u"OrderID");
    EXPECT_EQ(record->relationship.ccolumn, 1);
    EXPECT_EQ(record->relationship.icolumn, 0);
  }
  // Each query item carries its catalog Id.
  const ui::ItemHandle root = road.Root(u"QUERIES");
  for (ui::ItemHandle item = road.ui.tree.FirstChild(root); item != ui::kNoItem;
       item = road.ui.tree.NextSibling(item)) {
    const TreeItemData* record = road.frame.ItemRecord(item);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, TreeItemKind::Query);
    // A zero Id would fail here, so every query item must carry a nonzero Id.
    EXPECT_NE(record->id, 0);
    EXPECT_EQ(record->name, road.ui.tree.ItemText(item));
  }
}

TEST_F(ScanEveryFixture, AdvancedModeListsEveryDefinitionThatStartsATable) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + file.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(file), FileSettingsDialog::kAdvancedMode));
    const std::u16string path = U16(FixturePath(file));
    const std::vector<std::u16string> lines{path + u" File is selected for recovery....",
                                            u"Advanced Mode selected to scan the corrupt file.",
                                            VersionLine(file.generation),
                                            u"User has selected \"Deleted records\" option.",
                                            u"Currently scanning data definition pages...",
                                            u"Listing tables...",
                                            u"Listing Queries...",
                                            u"Listing relationships...",
                                            SummaryLine(road),
                                            kCompleted};
    EXPECT_EQ(road.LogLines(), lines);

    // One "Table N" item per definition page that is not the continuation of another, the
    // highest page first.
    MdbParent& reader = *road.frame.Reader();
    // An Advanced Mode scan must leave its census of definition pages. It is copied so that the
    // check does not depend on the frame's storage.
    ASSERT_NE(road.frame.ScannedTableDefPages(), nullptr);
    const std::vector<std::int32_t> census = *road.frame.ScannedTableDefPages();
    // A page that continues another definition is excluded by checking its membership in this set.
    const auto continuations = ContinuationPages(reader, census);
    std::vector<std::u16string> want;
    // The census is walked from its end, so the expected names come in the tree's order. Page 29,
    // for example, is expected as "Table 29".
    for (auto it = census.rbegin(); it != census.rend(); ++it) {
      if (continuations.count(*it) == 0) want.push_back(U16("Table " + std::to_string(*it)));
      // Leftover copies of continuation pages (test2V2000, testV2000) are not listed: every
      // listed page starts a definition that reads.
      if (continuations.count(*it) == 0) {
        // Each listed page must load as a definition by itself.
        EXPECT_TRUE(reader.LoadTableDef(*it)) << "page " << *it;
      }
    }
    EXPECT_EQ(road.RootChildren(u"Tables"), want);
    // Every table the catalog names is among them.
    std::set<std::u16string> items(want.begin(), want.end());
    // A catalog table's page must be among the listed items. A table whose page is missing from
    // the list is named in the failure.
    for (const auto& [name, page] : CatalogTables(*expected)) {
      EXPECT_TRUE(items.count(U16("Table " + std::to_string(page)))) << name;
    }
    // There is one frame entry for each listed item.
    EXPECT_EQ(road.frame.TableEntries().size(), want.size());
    // Tables listed by page are not the tables a relationship names: none is listed.
    EXPECT_EQ(road.Root(u"RELATIONSHIPS"), ui::kNoItem);
    EXPECT_EQ(road.frame.IsProcessRunning(), 0);
  }
}

TEST_F(ScanEveryFixture, ASecondScanLeavesNothingOfTheFirst) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  const std::string second = FixturePath("jet4/testV2000.mdb");
  // The second Open uses the same road, so anything left from the nwind scan would show up in the
  // checks below.
  ASSERT_TRUE(road.Open(second));
  const auto expected = Json::ParseFile(FixturesDir() + "/expected/testV2000.mdb.json");
  ASSERT_TRUE(expected);
  // The nwind QUERIES and RELATIONSHIPS branches must be gone. Only Tables remains for this file.
  EXPECT_EQ(road.Children(ui::kNoItem), (std::vector<std::u16string>{u"Tables"}));
  EXPECT_EQ(AsSet(road.RootChildren(u"Tables")), ExpectedTableNames(*expected, false));
  std::multiset<std::u16string> entries;
  // The frame's own entries must also be rebuilt, not just the tree items.
  for (const TableEntry& entry : road.frame.TableEntries()) entries.insert(entry.name);
  EXPECT_EQ(entries, ExpectedTableNames(*expected, false));
  EXPECT_TRUE(road.frame.RelationshipItems().empty());
  EXPECT_EQ(road.frame.QueriesRoot(), ui::kNoItem);
  // The log restarts, so its first line names the second file.
  EXPECT_EQ(road.LogLines().front(), U16(second) + u" File is selected for recovery....");
  // The format generation switches to 4 in both the application and the frame.
  EXPECT_EQ(road.app.m_formatGeneration, 4);
  EXPECT_EQ(road.frame.FormatGeneration(), 4);
}

}  // namespace
