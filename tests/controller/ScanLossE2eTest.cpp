// What the scan tells of what the file says it held but did not give back, on copies damaged in
// the test (a definition page zeroed, a file cut short, the catalog's data page with a damaged
// type byte and damaged rows, definition pages with damaged type bytes, the file changed while
// it is scanned) and on small files made here (an empty database, a user table named like the
// engine's MSysQueries): the exact log lines, the scan's summary and what the tree holds; and
// that the default road (Standard Mode, Auto Detect) recovers no fewer rows than Advanced Mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "DamagedFixtureTest.h"
#include "RecoveryRoad.h"
#include "base/NumberText.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"
#include "support/writer/SyntheticDatabase.h"
#include "support/writer/SyntheticSystemTables.h"

namespace {

const std::u16string kCompleted = u"Scanning process completed for the selected file.";

std::u16string Counted(std::size_t n, const char* one, const char* many) {
  return U16(std::to_string(n) + " " + (n == 1 ? one : many));
}

// The scan's summary line, counted from what the tree shows.
std::u16string SummaryLine(const RecoveryRoad& road) {
  return u"Found " + Counted(road.RootChildren(u"Tables").size(), "table", "tables") + u", " +
         Counted(road.RootChildren(u"QUERIES").size(), "saved query", "saved queries") + u" and " +
         Counted(road.RootChildren(u"RELATIONSHIPS").size(), "relationship", "relationships") + u".";
}

// The log lines after "Listing relationships...", the last step of the catalog's reading.
std::vector<std::u16string> LinesAfterTheListing(const RecoveryRoad& road) {
  const std::vector<std::u16string> lines = road.LogLines();
  const auto at = std::find(lines.begin(), lines.end(), u"Listing relationships...");
  if (at == lines.end()) return lines;
  return std::vector<std::u16string>(at + 1, lines.end());
}

std::set<std::u16string> Set(const std::vector<std::u16string>& texts) { return {texts.begin(), texts.end()}; }

class ScanLoss : public DamagedFixtureTest {
 protected:
  // The live rows a scan's tables give, read by a reader of its own over the file: the rows of
  // the user's tables the recovery offers. In Advanced Mode the tables the sound file's catalog
  // names as the engine's are left out, as Standard Mode leaves them out.
  static std::uint64_t UserRowsRecovered(const RecoveryRoad& road, const std::string& path, int generation,
                                         const std::set<std::int32_t>& systemPages) {
    auto reader = OpenFixture(path, generation);
    if (!reader || !reader->ScanPages()) return 0;
    std::uint64_t rows = 0;
    for (const TableEntry& table : road.frame.TableEntries()) {
      if (systemPages.count(table.page) != 0 || !reader->LoadTableDef(table.page)) continue;
      for (RowCursor cursor(*reader, table.page); cursor.Next();) rows += cursor.Deleted() ? 0 : 1;
    }
    return rows;
  }

  // Standard Mode with Auto Detect against Advanced Mode on the same file: no fewer rows.
  void ExpectTheDefaultRoadRecoversNoFewerRows(const std::string& path, const FixtureFile& sound) {
    ScannedFixture f = ScanFixture(sound);
    ASSERT_TRUE(f.Complete());
    std::set<std::int32_t> systemPages;
    for (const auto& [name, page] : f.catalog) {
      if (name.rfind("MSys", 0) == 0) systemPages.insert(page);
    }
    std::uint64_t rows[2] = {};
    for (const int mode : {FileSettingsDialog::kStandardMode, FileSettingsDialog::kAdvancedMode}) {
      RecoveryRoad road;
      EXPECT_TRUE(road.Open(path, mode));
      rows[mode == FileSettingsDialog::kStandardMode ? 0 : 1] =
          UserRowsRecovered(road, path, sound.generation, systemPages);
    }
    EXPECT_GE(rows[0], rows[1]);
  }
};

// A table's definition page zeroed, its catalog row and its data pages left as they were: the
// scan names it, with the pages that still name it as their owner, and counts it in its
// summary; the tree lists the other tables.
TEST_F(ScanLoss, AZeroedDefinitionPageIsNamedWithThePagesThatStillNameIt) {
  struct Case {
    FixtureFile file;
    const char16_t* line;
  };
  const Case cases[] = {
      {{"jet3/testV1997.mdb", 3},
       u"Table \"Table1\" could not be read: its definition page 29 is zeroed (1 data page still names it as its "
       u"owner); its rows are lost."},
      {{"jet4/testV2000.mdb", 4},
       u"Table \"Table1\" could not be read: its definition page 24 is zeroed (1 data page still names it as its "
       u"owner); its rows are lost."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.relative);
    ScannedFixture f = ScanFixture(c.file);
    ASSERT_TRUE(f.Complete());
    const std::int32_t table = f.catalog.at("Table1");
    const std::size_t pageSize = c.file.generation == 3 ? 2048 : 4096;
    const std::string path = DamagedCopy(c.file.relative, [&](std::string& bytes) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(table) * pageSize), pageSize,
                  '\0');
    });
    RecoveryRoad sound;
    ASSERT_TRUE(sound.Open(FixturePath(c.file)));
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    std::set<std::u16string> tables = Set(sound.RootChildren(u"Tables"));
    tables.erase(u"Table1");
    EXPECT_EQ(Set(road.RootChildren(u"Tables")), tables);
    EXPECT_EQ(LinesAfterTheListing(road),
              (std::vector<std::u16string>{c.line, SummaryLine(road),
                                           u"1 more table that the catalog names could not be read: \"Table1\".",
                                           kCompleted}));
    EXPECT_EQ(road.frame.CurrentCatalog().losses.size(), 1u);
    // Advanced Mode lists no more of it: its definition is gone.
    ExpectTheDefaultRoadRecoversNoFewerRows(path, c.file);
  }
}

// nwind.mdb cut after its page 499: the file ends in the middle of the data pages of Orders
// and of MSysQueries, before the definitions of two tables its catalog names, before the data
// page of its relationships and before two of the catalog's own data pages. The scan says where
// the file ends and how far it reaches, names each table and saved query it cannot read, and
// lists by their pages the definitions whose catalog rows were cut off, as Advanced Mode does.
TEST_F(ScanLoss, AFileCutThroughATablesDataPagesAndTheCatalogsDefinitions) {
  const FixtureFile file{"jet3/nwind.mdb", 3};
  const std::string path = DamagedCopy(file.relative, [&](std::string& bytes) { bytes.resize(500 * 2048); });
  const std::vector<std::u16string> queries = {u"Product Sales for 1995", u"Products by Category",
                                               u"Quarterly Orders",       u"Quarterly Orders by Product",
                                               u"Sales by Year",          u"Sales Totals by Amount"};
  std::vector<std::u16string> lines = {
      u"The file ends at page 499; it names pages up to 713: it was cut short.",
      // The engine's tables whose pages were cut off: the catalog's took the rows of three tables.
      u"Table \"MSysObjects\": 2 data pages its usage map names could not be used (past the end of the file)",
      u"Table \"MSysQueries\": 4 data pages its usage map names could not be used (past the end of the file)",
      u"Table \"MSysRelationships\": 1 data page its usage map names could not be used (past the end of the "
      u"file)",
      u"Table \"Products\" could not be read: its definition page 567 lies past the end of the file; its rows are "
      u"lost.",
      u"Table \"Shippers\" could not be read: its definition page 581 lies past the end of the file; its rows are "
      u"lost."};
  std::u16string listed;
  for (const std::u16string& query : queries) {
    lines.push_back(u"Saved query \"" + query + u"\" could not be read: its rows in MSysQueries could not be found.");
    listed += (listed.empty() ? u"\"" : u", \"") + query + u"\"";
  }
  lines.push_back(u"Found 7 tables, 16 saved queries and 0 relationships.");
  lines.push_back(u"2 more tables that the catalog names could not be read: \"Products\", \"Shippers\".");
  lines.push_back(u"6 of the saved queries could not be read: " + listed + u".");
  lines.push_back(
      u"5 table definitions in the file are named by no catalog row; listed as \"Table 23\", \"Table 77\", "
      u"\"Table 94\", \"Table 204\", \"Table 220\".");
  lines.push_back(kCompleted);
  {
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    EXPECT_EQ(LinesAfterTheListing(road), lines);
    // Categories, Customers and Employees, whose catalog rows lay on a page past the cut, and two
    // tables the database's program keeps under "MSys" names (user tables by their definitions),
    // by their pages.
    EXPECT_EQ(road.RootChildren(u"Tables"),
              (std::vector<std::u16string>{u"Table 220", u"Table 204", u"Table 94", u"Table 77", u"Table 23", u"Orders",
                                           u"Order Details"}));
    EXPECT_EQ(road.RootChildren(u"QUERIES").size(), 16u);
    // What is left of Orders before the cut is listed.
    road.ui.tree.ClickLabel(road.Child(road.Root(u"Tables"), u"Orders"));
    ASSERT_TRUE(road.AwaitWorkerEnd());
    EXPECT_GT(road.ui.grid.RowCount(), 0);
  }
  // Categories, Customers and Employees, whose catalog rows lay on a page past the cut.
  RecoveryRoad advanced;
  ASSERT_TRUE(advanced.Open(path, FileSettingsDialog::kAdvancedMode));
  const std::set<std::u16string> tables = Set(advanced.RootChildren(u"Tables"));
  for (const char16_t* table : {u"Table 23", u"Table 77", u"Table 94", u"Table 415", u"Table 449"}) {
    EXPECT_EQ(tables.count(table), 1u) << U8(table);
  }
}

// The catalog's only data page with a damaged type byte and three of its live rows damaged
// (their column count 0; they named the database and two of its containers): the page is still
// taken, its other rows give every table as on the sound file, and the scan says that three of
// the catalog's rows could not be read.
TEST_F(ScanLoss, TheCatalogsDataPageWithADamagedTypeByteAndThreeDamagedRows) {
  for (const FixtureFile& file : {FixtureFile{"jet3/testV1997.mdb", 3}, FixtureFile{"jet4/testV2000.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    const auto places = CatalogRowPlaces(file, {u"MSysDb", u"Databases", u"Relationships"});
    ASSERT_EQ(places.size(), 3u);
    const std::size_t pageSize = file.generation == 3 ? 2048 : 4096;
    const std::size_t rowCountAt = file.generation == 3 ? 8 : 12;
    const std::int32_t catalogPage = places.begin()->second.page;
    const std::string path = DamagedCopy(file.relative, [&](std::string& bytes) {
      const std::size_t page = static_cast<std::size_t>(catalogPage) * pageSize;
      bytes[page] = static_cast<char>(0x5A);
      for (const auto& [name, place] : places) {
        ASSERT_EQ(place.page, catalogPage) << U8(name);
        const std::size_t entry = page + rowCountAt + 2 + 2 * static_cast<std::size_t>(place.slot);
        const std::size_t start =
            (static_cast<std::uint8_t>(bytes[entry]) | static_cast<std::uint8_t>(bytes[entry + 1]) << 8) & 0x1FFF;
        bytes[page + start] = 0;
        if (file.generation == 4) bytes[page + start + 1] = 0;
      }
    });
    RecoveryRoad sound;
    ASSERT_TRUE(sound.Open(FixturePath(file)));
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    EXPECT_EQ(road.RootChildren(u"Tables"), sound.RootChildren(u"Tables"));
    EXPECT_EQ(LinesAfterTheListing(road),
              (std::vector<std::u16string>{u"Table \"MSysObjects\": 3 rows could not be read", SummaryLine(sound),
                                           kCompleted}));
    ExpectTheDefaultRoadRecoversNoFewerRows(path, file);
  }
}

// The type byte of the first page of every definition damaged: Standard Mode lists the same
// tables as on the sound file, each with the same rows, and says nothing of a loss.
TEST_F(ScanLoss, DefinitionPagesWithDamagedTypeBytesAreReadAsTheSoundOnes) {
  for (const FixtureFile& file : {FixtureFile{"jet3/testV1997.mdb", 3}, FixtureFile{"jet4/testV2000.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    const std::size_t pageSize = file.generation == 3 ? 2048 : 4096;
    const std::string path = DamagedCopy(file.relative, [&](std::string& bytes) {
      for (const auto& [name, page] : f.catalog)
        bytes[static_cast<std::size_t>(page) * pageSize] = static_cast<char>(0xFD);
    });
    RecoveryRoad sound;
    ASSERT_TRUE(sound.Open(FixturePath(file)));
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    EXPECT_EQ(road.RootChildren(u"Tables"), sound.RootChildren(u"Tables"));
    EXPECT_EQ(LinesAfterTheListing(road), LinesAfterTheListing(sound));
    EXPECT_EQ(UserRowsRecovered(road, path, file.generation, {}),
              UserRowsRecovered(sound, FixturePath(file), file.generation, {}));
    ExpectTheDefaultRoadRecoversNoFewerRows(path, file);
  }
}

// DateTestDatabase.mdb relates two pairs of the tables its application keeps for itself
// (MSysNavPane...): with the engine's tables hidden, so are their relationships.
TEST_F(ScanLoss, RelationshipsOfHiddenTablesStayHiddenWithThem) {
  const std::string path = FixturePath("jet4/DateTestDatabase.mdb");
  {
    RecoveryRoad hidden;
    ASSERT_TRUE(hidden.Open(path));
    EXPECT_EQ(hidden.Root(u"RELATIONSHIPS"), ui::kNoItem);
    EXPECT_EQ(LinesAfterTheListing(hidden), (std::vector<std::u16string>{SummaryLine(hidden), kCompleted}));
  }
  // The first road's reader held the file until it went.
  RecoveryRoad shown;
  ASSERT_TRUE(shown.Open(path, FileSettingsDialog::kStandardMode, true));
  EXPECT_EQ(shown.RootChildren(u"RELATIONSHIPS").size(), 2u);
}

// testV2000.mdb changed by another program while its census runs (cut to 200 pages at page
// 300): the scan ends as incomplete, says why, and does not say that it completed.
TEST_F(ScanLoss, AFileCutWhileItIsScannedEndsTheScanAsIncomplete) {
  const std::string path = DamagedCopy("jet4/testV2000.mdb", [](std::string&) {});
  const auto length = std::filesystem::file_size(path);
  RecoveryRoad road;
  Latch latch;
  road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos == 300; });
  DialogChoice choice;
  choice.path = U16(path);
  road.dialog.QueueRun({choice});
  road.frame.OnCommand(ui::ID_OPEN_FILE);
  ASSERT_TRUE(road.AwaitArrival(latch));
  std::filesystem::resize_file(path, 200 * 4096);
  latch.Open();
  ASSERT_TRUE(road.AwaitWorkerEnd());
  road.ui.progress.SetOnPos(nullptr);
  const std::u16string end =
      u"Scanning process incomplete: the damaged file was changed by another program while it was read: its length "
      u"went from " +
      base::GroupedNumberText(length) + u" to 819,200 bytes. What is listed may be incomplete; open the file again.";
  EXPECT_EQ(road.LogLines().back(), end);
  EXPECT_EQ(road.ui.prompts.Messages().back().text, end);
  EXPECT_EQ(road.ui.prompts.Messages().back().icon, ui::MessageIcon::Warning);
}

// --- Small files made here.

// The Flags the application gives the tables it keeps for itself.
constexpr std::int32_t kApplicationFlags = 10;

class SmallFiles : public ::testing::TestWithParam<int> {};

// A sound database whose catalog lists only the engine's and the application's own tables, one
// relationship between two of the application's: with those tables hidden the scan says that
// the database holds no user table, completes, lists no relationship, and Save says there is
// nothing to save; with them shown, they are listed with their relationship.
TEST_P(SmallFiles, ASoundEmptyDatabaseHoldsNoUserTable) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();  // 1
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{2, u"MSysObjects", false, 1, kEngineFlags},
                                         {4, u"MSysQueries", false, 1, kEngineFlags},
                                         {5, u"MSysRelationships", false, 1, kEngineFlags},
                                         {7, u"MSysNavPaneGroups", false, 1, kApplicationFlags},
                                         {8, u"MSysNavPaneGroupToObjects", false, 1, kApplicationFlags}})),
            2);
  ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns, {}), 4);
  ASSERT_EQ(db.AddTable(u"MSysRelationships", kRelationshipColumns,
                        {RelationshipRow(db, u"Id", u"MSysNavPaneGroupToObjects", u"MSysNavPaneGroups", u"Groups")}),
            5);
  ASSERT_EQ(db.AddTable(u"MSysNavPaneGroups", {{u"Id", 4}}, {}), 7);
  ASSERT_EQ(db.AddTable(u"MSysNavPaneGroupToObjects", {{u"Id", 4}}, {}), 8);
  const std::string path = db.Write();
  ASSERT_FALSE(path.empty());

  {
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    EXPECT_EQ(LinesAfterTheListing(road),
              (std::vector<std::u16string>{u"Found 0 tables, 0 saved queries and 0 relationships.",
                                           u"The database holds no user table.", kCompleted}));
    EXPECT_EQ(road.Children(ui::kNoItem), std::vector<std::u16string>{u"Tables"});
    EXPECT_EQ(road.ui.prompts.MessageTexts().back(), kCompleted);
    road.ui.prompts.ClearRecords();
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    EXPECT_EQ(road.ui.prompts.MessageTexts(),
              std::vector<std::u16string>{
                  u"There is nothing to save: the scan listed no table, saved query or relationship of the selected "
                  u"file."});
  }

  RecoveryRoad shown;
  ASSERT_TRUE(shown.Open(path, FileSettingsDialog::kStandardMode, true));
  EXPECT_EQ(shown.RootChildren(u"Tables").size(), 5u);
  EXPECT_EQ(shown.RootChildren(u"RELATIONSHIPS"),
            std::vector<std::u16string>{
                u"RELATION : Groups ||TABLES : MSysNavPaneGroupToObjects->MSysNavPaneGroups ||FIELDS : Id->Id \n"});
  EXPECT_EQ(LinesAfterTheListing(shown), (std::vector<std::u16string>{SummaryLine(shown), kCompleted}));
}

// A user table named MSysQueries, met after the engine's: the saved queries are read from the
// engine's table all the same, their statements rebuilt, and the scan says which table it
// passed over.
TEST_P(SmallFiles, AUserTableNamedMSysQueriesDoesNotTakeThePlaceOfTheEngines) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();  // 1
  const std::int32_t mine = 8;
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{2, u"MSysObjects", false, 1, kEngineFlags},
                                         {4, u"MSysQueries", false, 1, kEngineFlags},
                                         {6, u"Orders"},
                                         {100, u"All orders", false, 5},
                                         {mine, u"MSysQueries"}})),
            2);
  ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns,
                        QueryTableRows(db, {{1, u"", 1, u"", 100}, {5, u"", 0, u"Orders", 100}})),
            4);
  ASSERT_EQ(db.AddTable(u"Orders", {{u"Id", 4}}, {{{I32Bytes(1)}}}), 6);
  ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns, QueryTableRows(db, {{1, u"", 1, u"", 999}})), mine);
  const std::string path = db.Write();
  ASSERT_FALSE(path.empty());

  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::vector<std::u16string> lines = road.LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       u"Table \"MSysQueries\" (page 8) is a user table, not the engine's table of that name: the "
                       u"saved queries are read from the engine's table (page 4)."),
            1);
  EXPECT_EQ(LinesAfterTheListing(road),
            (std::vector<std::u16string>{u"Found 1 table, 1 saved query and 0 relationships.", kCompleted}));
  EXPECT_EQ(road.RootChildren(u"QUERIES"), std::vector<std::u16string>{u"All orders"});
  road.ui.tree.ClickLabel(road.Child(road.Root(u"QUERIES"), u"All orders"));
  ASSERT_TRUE(road.AwaitWorkerEnd());
  EXPECT_NE(road.ui.sqlText.Text().find(u"Orders"), std::u16string::npos) << U8(road.ui.sqlText.Text());
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, SmallFiles, ::testing::Values(3, 4));

}  // namespace
