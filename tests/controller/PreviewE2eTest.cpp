// The preview as a user takes it: after a scan, a click on a table lists its rows in the grid
// from a worker, a click on a saved query shows its rebuilt statement, and a click on any other
// item empties the view and names the item in the caption.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "ExpectedQueries.h"
#include "RecoveryRoad.h"
#include "catalog/QuerySqlBuilder.h"
#include "controller/RecordListing.h"
#include "reader/FileFormat.h"
#include "reader/RowComparison.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"
#include "support/writer/LargeMemoDatabase.h"

namespace {

const std::u16string kRefuseRunning = u"Please stop the running process to continue the next process.";

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }
};

// Clicks an item's label and waits until the listing it started (if any) has ended.
void Click(RecoveryRoad& road, ui::ItemHandle item) {
  road.ui.tree.ClickLabel(item);
  ASSERT_TRUE(road.AwaitWorkerEnd());
}

std::vector<std::u16string> Headings(const FakeRecordGrid& grid) {
  std::vector<std::u16string> headings;
  for (int c = 0; c < grid.ColumnCount(); ++c) headings.push_back(grid.ColumnHeading(c));
  return headings;
}

std::vector<std::vector<std::string>> GridRows(const FakeRecordGrid& grid, int columns) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(U8(grid.CellText(r, c)));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::uint8_t TypeCodeOfWord(const std::string& word) {
  using enum ColumnType;
  static const std::map<std::string, std::uint8_t> codes = {
      {"Yes/No", TypeCode(Boolean)},    {"Byte", TypeCode(Byte)},
      {"Integer", TypeCode(Integer)},   {"Long Integer", TypeCode(LongInteger)},
      {"Currency", TypeCode(Currency)}, {"Single", TypeCode(Single)},
      {"Double", TypeCode(Double)},     {"DateTime", TypeCode(DateTime)},
      {"Binary", TypeCode(Binary)},     {"OLE", TypeCode(OleObject)},
      {"GUID", TypeCode(Guid)},         {"Numeric", TypeCode(Numeric)}};
  for (const auto& [prefix, code] : codes) {
    if (word.rfind(prefix, 0) == 0) return code;
  }
  if (word.rfind("Memo", 0) == 0) return TypeCode(Memo);
  if (word.rfind("Text", 0) == 0) return TypeCode(Text);
  return 0;
}

// An expected row the grid leaves out: every value null, empty or false.
bool ShowsNothing(const Json& row, const Json& columns) {
  for (const Json& column : columns.Items()) {
    const Json* value = row.Find(column["name"].AsString());
    if (value == nullptr || value->IsNull()) continue;
    if (value->IsString() && value->AsString().empty()) continue;
    if (!value->IsNumber() && !value->IsString() && !value->IsArray() && !value->IsObject() && !value->AsBool())
      continue;
    if (value->IsNumber() && value->AsDouble() == 0 && column["type"].AsString() == "Yes/No") continue;
    return false;
  }
  return true;
}

TEST_F(Preview, EveryUserTableOfEveryFixtureListsItsColumnsAndRows) {
  int tables = 0;
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + file.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(file), FileSettingsDialog::kStandardMode, false, false));
    const ui::ItemHandle root = road.Root(u"Tables");
    for (const Json& table : (*expected)["tables"].Items()) {
      const Json* data = table.Find("data");
      if (data == nullptr || table["system"].AsBool()) continue;
      const std::string name = table["name"].AsString();
      SCOPED_TRACE(name);
      const ui::ItemHandle item = road.Child(root, U16(name));
      ASSERT_NE(item, ui::kNoItem);
      const std::size_t logged = road.LogLines().size();
      Click(road, item);

      std::vector<std::string> names;
      std::vector<std::uint8_t> types;
      std::vector<std::u16string> headings;
      for (const Json& column : table["columns"].Items()) {
        names.push_back(column["name"].AsString());
        types.push_back(TypeCodeOfWord(column["type"].AsString()));
        headings.push_back(U16(names.back()));
      }
      EXPECT_EQ(Headings(road.ui.grid), headings);
      std::size_t shown = 0;
      for (const Json& row : data->Items()) shown += ShowsNothing(row, table["columns"]) ? 0 : 1;
      EXPECT_EQ(static_cast<std::size_t>(road.ui.grid.RowCount()), shown);
      ExpectRowsMatch(names, types, GridRows(road.ui.grid, static_cast<int>(names.size())), *data,
                      CellTextMode::Display);

      const std::vector<std::u16string> lines = road.LogLines();
      ASSERT_EQ(lines.size(), logged + 2);
      EXPECT_EQ(lines[logged], u"Please wait while " + U16(name) + u" Table is scanning....");
      EXPECT_EQ(lines[logged + 1], U16(name) + u"[" + U16(std::to_string(shown)) + u"] records found.");
      EXPECT_TRUE(road.ui.grid.IsShown());
      EXPECT_FALSE(road.ui.sqlText.IsShown());
      EXPECT_EQ(road.frame.IsProcessRunning(), 0);
      EXPECT_FALSE(road.ui.progress.IsShown());
      ++tables;
    }
  }
  EXPECT_GT(tables, 40);
}

// The rows of the benchmark file's Orders table, with and without its 935 deleted rows.
TEST_F(Preview, DeletedRowsAreListedOnlyWhenAskedForAndMarked) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted records shown" : "deleted records not shown");
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath("bench/bench-100k.mdb"), FileSettingsDialog::kStandardMode, false, deleted));
    const ui::ItemHandle orders = road.Child(road.Root(u"Tables"), u"Orders");
    ASSERT_NE(orders, ui::kNoItem);
    Click(road, orders);
    const FakeRecordGrid& grid = road.ui.grid;
    EXPECT_EQ(grid.RowCount(), deleted ? 100000 : 99065);
    // The mark has a column of its own after the table's columns.
    const int columns = road.frame.Reader()->RowColumnCount();
    EXPECT_EQ(grid.ColumnCount(), columns + (deleted ? 1 : 0));
    int marked = 0;
    for (int r = 0; r < grid.RowCount(); ++r) marked += grid.CellText(r, columns) == u"Deleted Record" ? 1 : 0;
    EXPECT_EQ(marked, deleted ? 935 : 0);
    EXPECT_EQ(road.LogLines().back(), deleted ? u"Orders[100000] records found." : u"Orders[99065] records found.");
    EXPECT_EQ(road.ui.caption.Text(), deleted ? u"Orders [100000]" : u"Orders [99065]");
  }
}

// Opens the benchmark file (deleted records not shown) and clicks its Orders table; the
// listing is held at the latch as it starts a data page, some way into the table. Gives the
// table's item, kNoItem when that could not be done.
ui::ItemHandle StartHeldOrdersListing(RecoveryRoad& road, Latch& latch) {
  if (!road.Open(FixturePath("bench/bench-100k.mdb"), FileSettingsDialog::kStandardMode, false, false)) {
    return ui::kNoItem;
  }
  const ui::ItemHandle orders = road.Child(road.Root(u"Tables"), u"Orders");
  if (orders == ui::kNoItem) return ui::kNoItem;
  road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos > 5000 && pos < 99000; });
  road.ui.tree.ClickLabel(orders);
  return road.AwaitArrival(latch) ? orders : ui::kNoItem;
}

TEST_F(Preview, StopDuringAListingKeepsTheRowsListedSoFar) {
  RecoveryRoad road;
  Latch latch;
  const ui::ItemHandle orders = StartHeldOrdersListing(road, latch);
  ASSERT_NE(orders, ui::kNoItem);
  const int whenStopped = road.ui.grid.RowCount();
  road.ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
  road.frame.OnCommand(ui::ID_STOP_PROCESS);
  EXPECT_EQ(road.frame.IsProcessRunning(), 0);

  road.ui.prompts.ClearRecords();
  road.frame.OnCommand(ui::ID_OPEN_FILE);
  road.frame.OnCommand(ui::ID_SAVE_DATA);
  road.frame.OnCommand(ui::ID_SAVE_LOG);
  road.ui.tree.ClickLabel(orders);
  EXPECT_EQ(road.frame.OnClose(), RecoveryFrame::CloseResult::Refused);
  const std::vector<std::u16string> refusals = road.ui.prompts.MessageTexts();
  ASSERT_EQ(refusals.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(refusals[i], kRefuseRunning);

  latch.Open();
  ASSERT_TRUE(road.AwaitWorkerEnd());
  // The listing ends where it was when Stop was pressed.
  const int listed = road.ui.grid.RowCount();
  EXPECT_EQ(listed, whenStopped);
  EXPECT_GT(listed, 4000);
  // The log line and the caption say that the listing was stopped, with the count so far.
  EXPECT_EQ(road.LogLines().back(),
            u"Orders[" + U16(std::to_string(listed)) + u"] records found before the listing was stopped.");
  EXPECT_EQ(road.ui.caption.Text(), u"Orders [" + U16(std::to_string(listed)) + u"] (stopped)");
  EXPECT_FALSE(road.frame.IsBusy());
}

// Runs the user-interface thread's calls for a while, as a modal question's own loop would.
void PumpFor(RecoveryRoad& road, std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    road.ui.dispatcher.ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(Preview, WhileStopsQuestionIsOpenTheListingWaits) {
  // "Yes" stops the listing where it was when Stop was pressed; "No" lets it go on to the end.
  for (const ui::MessageAnswer answer : {ui::MessageAnswer::Yes, ui::MessageAnswer::No}) {
    const bool yes = answer == ui::MessageAnswer::Yes;
    SCOPED_TRACE(yes ? "Yes" : "No");
    RecoveryRoad road;
    Latch latch;
    ASSERT_NE(StartHeldOrdersListing(road, latch), ui::kNoItem);

    int atQuestion = -1;
    int afterWaiting = -1;
    bool workerThere = false;
    road.ui.prompts.SetOnMessage([&](const ui::MessageRequest&) {
      // The question is open: the worker is let go and must come to a halt at once.
      latch.Open();
      PumpFor(road, std::chrono::milliseconds(300));
      atQuestion = road.ui.grid.RowCount();
      PumpFor(road, std::chrono::milliseconds(700));
      afterWaiting = road.ui.grid.RowCount();
      workerThere = road.frame.WorkerExists();
    });
    road.ui.prompts.QueueAnswer(answer);
    road.frame.OnCommand(ui::ID_STOP_PROCESS);
    road.ui.prompts.SetOnMessage({});
    EXPECT_TRUE(workerThere);
    EXPECT_GT(atQuestion, 4000);
    EXPECT_EQ(afterWaiting, atQuestion);
    ASSERT_TRUE(road.AwaitWorkerEnd());
    if (yes) {
      EXPECT_EQ(road.ui.grid.RowCount(), atQuestion);
      // A stopped listing says so.
      EXPECT_EQ(road.LogLines().back(),
                u"Orders[" + U16(std::to_string(atQuestion)) + u"] records found before the listing was stopped.");
    } else {
      EXPECT_EQ(road.ui.grid.RowCount(), 99065);
      EXPECT_EQ(road.LogLines().back(), u"Orders[99065] records found.");
    }
    EXPECT_FALSE(road.frame.IsBusy());
  }
}

TEST_F(Preview, TheContentPaneAlwaysBelongsToTheSelectedItem) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  const ui::ItemHandle queries = road.Root(u"QUERIES");
  ASSERT_NE(queries, ui::kNoItem);
  Click(road, road.ui.tree.FirstChild(queries));
  ASSERT_FALSE(road.ui.sqlText.Text().empty());

  // Another file: the statement of the first file's query goes with it.
  ASSERT_TRUE(road.Open(FixturePath("bench/bench-100k.mdb"), FileSettingsDialog::kStandardMode, false, false));
  EXPECT_TRUE(road.ui.sqlText.Text().empty());
  EXPECT_EQ(road.frame.ShownItem(), ui::kNoItem);

  // A click refused while a listing runs leaves the selection on the table being listed.
  const ui::ItemHandle tables = road.Root(u"Tables");
  const ui::ItemHandle orders = road.Child(tables, u"Orders");
  ASSERT_NE(orders, ui::kNoItem);
  ui::ItemHandle other = road.ui.tree.FirstChild(tables);
  if (other == orders) other = road.ui.tree.NextSibling(orders);
  ASSERT_NE(other, ui::kNoItem);
  Latch latch;
  road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos > 5000 && pos < 99000; });
  road.ui.tree.ClickLabel(orders);
  ASSERT_TRUE(road.AwaitArrival(latch));
  road.ui.prompts.ClearRecords();
  road.ui.tree.ClickLabel(other);
  EXPECT_EQ(road.ui.prompts.MessageTexts(), std::vector<std::u16string>{kRefuseRunning});
  EXPECT_EQ(road.ui.tree.Selected(), orders);
  EXPECT_EQ(road.frame.ShownItem(), orders);
  latch.Open();
  ASSERT_TRUE(road.AwaitWorkerEnd());
  EXPECT_EQ(road.ui.tree.Selected(), orders);
  EXPECT_EQ(road.LogLines().back(), u"Orders[99065] records found.");
}

TEST(PreviewOfLongValues, ACellHoldsABoundedPartOfALongValue) {
  // 40 rows whose memo holds 600,000 characters each: the grid keeps the first few thousand of
  // each, marked as cut, so that its memory follows the rows and not the values' size.
  SyntheticDatabase db(4);
  const LargeMemoFile file = WriteLargeMemoFile(db, 40, 600000);
  ASSERT_FALSE(file.path.empty());
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(file.path));
  const ui::ItemHandle notes = road.Child(road.Root(u"Tables"), u"Notes");
  ASSERT_NE(notes, ui::kNoItem);
  Click(road, notes);
  ASSERT_EQ(road.ui.grid.RowCount(), 40);
  EXPECT_EQ(road.LogLines().back(), u"Notes[40] records found.");
  const std::u16string whole = LargeMemoText(file.memoCharacters);
  const std::u16string cut = whole.substr(0, RecordListing::kMaxCellText) + RecordListing::kCutMark;
  for (int r = 0; r < road.ui.grid.RowCount(); ++r) {
    EXPECT_EQ(road.ui.grid.CellText(r, 0), U16(std::to_string(r + 1)));
    EXPECT_EQ(road.ui.grid.CellText(r, 1), cut);
  }
}

TEST(PreviewOfLongValues, ACutNeverSplitsASurrogatePair) {
  std::u16string text(RecordListing::kMaxCellText - 1, u'x');
  text += u"\U0001F600tail";  // the pair straddles the bound
  RecordListing::BoundCellText(text);
  EXPECT_EQ(text, std::u16string(RecordListing::kMaxCellText - 1, u'x') + RecordListing::kCutMark);
  std::u16string shortText = u"short";
  RecordListing::BoundCellText(shortText);
  EXPECT_EQ(shortText, u"short");
}

TEST_F(Preview, EverySavedQueryShowsItsRebuiltStatement) {
  for (const char* relative : {"jet3/nwind.mdb", "jet3/queryTestV1997.mdb", "jet4/queryTestV2000.mdb"}) {
    SCOPED_TRACE(relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + FixtureFile{relative, 0}.Name() + ".json");
    ASSERT_TRUE(expected);
    const auto queries = ExpectedSavedQueries(*expected);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(relative)));
    const ui::ItemHandle root = road.Root(u"QUERIES");
    ASSERT_NE(root, ui::kNoItem);
    int shown = 0;
    for (ui::ItemHandle item = road.ui.tree.FirstChild(root); item != ui::kNoItem;
         item = road.ui.tree.NextSibling(item)) {
      const std::u16string name = road.ui.tree.ItemText(item);
      SCOPED_TRACE(U8(name));
      const auto query = queries.find(name);
      ASSERT_NE(query, queries.end());
      const std::size_t logged = road.LogLines().size();
      Click(road, item);
      EXPECT_EQ(road.ui.sqlText.Text(), QuerySqlBuilder().BuildQuerySql(query->second.rows, query->second.id));
      EXPECT_TRUE(road.ui.sqlText.IsShown());
      EXPECT_FALSE(road.ui.grid.IsShown());
      EXPECT_EQ(road.ui.caption.Text(), name);
      EXPECT_EQ(road.LogLines().size(), logged);
      EXPECT_EQ(road.frame.IsProcessRunning(), 0);
      EXPECT_FALSE(road.frame.WorkerExists());
      ++shown;
    }
    EXPECT_EQ(static_cast<std::size_t>(shown), road.RootChildren(u"QUERIES").size());
  }
}

TEST_F(Preview, EveryOtherItemEmptiesTheViewUnderACaptionThatNamesIt) {
  // After a table's rows or a query's statement, a click on a root, an "INDEXES" node, an index,
  // an index's line or a relationship leaves nothing of them: the view is empty and the caption
  // names the item (an item below a table with the table in front).
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  const ui::ItemHandle tables = road.Root(u"Tables");
  const ui::ItemHandle orders = road.Child(tables, u"Orders");
  const ui::ItemHandle indexes = road.Child(orders, u"INDEXES");
  ASSERT_NE(indexes, ui::kNoItem);
  const ui::ItemHandle index = road.ui.tree.FirstChild(indexes);
  ASSERT_NE(index, ui::kNoItem);
  const std::u16string indexName = road.ui.tree.ItemText(index);
  const ui::ItemHandle line = road.ui.tree.FirstChild(index);
  const ui::ItemHandle query = road.ui.tree.FirstChild(road.Root(u"QUERIES"));
  const ui::ItemHandle relationship = road.ui.tree.FirstChild(road.Root(u"RELATIONSHIPS"));
  const std::u16string relationshipText = road.ui.tree.ItemText(relationship);
  struct Case {
    ui::ItemHandle item;
    std::u16string caption;
  };
  const Case cases[] = {
      {tables, u"Tables"},
      {road.Root(u"QUERIES"), u"QUERIES"},
      {road.Root(u"RELATIONSHIPS"), u"RELATIONSHIPS"},
      {indexes, u"Orders > INDEXES"},
      {index, u"Orders > INDEXES > " + indexName},
      {line, u"Orders > INDEXES > " + indexName + u" > " + road.ui.tree.ItemText(line)},
      {relationship, relationshipText},
  };
  for (const Case& c : cases) {
    for (const ui::ItemHandle before : {orders, query}) {
      SCOPED_TRACE(U8(c.caption) + " after " + U8(road.ui.tree.ItemText(before)));
      Click(road, before);
      ASSERT_TRUE(road.ui.grid.RowCount() > 0 || !road.ui.sqlText.Text().empty());
      const std::size_t logged = road.LogLines().size();
      Click(road, c.item);
      EXPECT_EQ(road.ui.caption.Text(), c.caption);
      EXPECT_EQ(road.frame.SelectedItemName(), road.ui.tree.ItemText(c.item));
      EXPECT_TRUE(road.ui.grid.IsShown());
      EXPECT_EQ(road.ui.grid.RowCount(), 0);
      EXPECT_EQ(road.ui.grid.ColumnCount(), 0);
      EXPECT_FALSE(road.ui.sqlText.IsShown());
      EXPECT_EQ(road.ui.sqlText.Text(), u"");
      EXPECT_EQ(road.frame.IsProcessRunning(), 0);
      EXPECT_FALSE(road.frame.WorkerExists());
      EXPECT_EQ(road.LogLines().size(), logged);
    }
  }
}

TEST_F(Preview, AnotherTablesListingLeavesNoColumnOfTheFirst) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  const ui::ItemHandle tables = road.Root(u"Tables");
  Click(road, road.Child(tables, u"Orders"));
  const int orderColumns = road.ui.grid.ColumnCount();
  Click(road, road.Child(tables, u"Shippers"));
  EXPECT_EQ(Headings(road.ui.grid),
            (std::vector<std::u16string>{u"ShipperID", u"CompanyName", u"Phone", u"Deleted Record"}));
  EXPECT_GT(orderColumns, 4);
  EXPECT_EQ(road.ui.grid.RowCount(), 3);
}

TEST_F(Preview, AClickWithoutAReaderStartsNothingAndShowsNothing) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  Click(road, road.Child(road.Root(u"Tables"), u"Shippers"));
  ASSERT_EQ(road.ui.grid.RowCount(), 3);
  road.frame.DeleteReader();
  const std::size_t logged = road.LogLines().size();
  const ui::ItemHandle orders = road.Child(road.Root(u"Tables"), u"Orders");
  Click(road, orders);
  Click(road, road.ui.tree.FirstChild(road.Root(u"QUERIES")));
  EXPECT_EQ(road.LogLines().size(), logged);
  EXPECT_EQ(road.frame.IsProcessRunning(), 0);
  EXPECT_EQ(road.ui.sqlText.Text(), u"");
  // Nor is the other table's content left under the caption of this one.
  EXPECT_EQ(road.ui.caption.Text(), road.ui.tree.ItemText(road.ui.tree.FirstChild(road.Root(u"QUERIES"))));
  EXPECT_EQ(road.ui.grid.RowCount(), 0);
}

}  // namespace

namespace {

TEST_F(Preview, OpeningAnotherFileForgetsTheClickedItem) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  Click(road, road.Child(road.Root(u"Tables"), u"Orders"));
  ASSERT_EQ(road.ui.caption.Text(), u"Orders [830]");
  const std::string second = FixturePath("jet4/testV2000.mdb");
  ASSERT_TRUE(road.Open(second));
  EXPECT_TRUE(road.frame.SelectedItemName().empty());
  EXPECT_EQ(road.ui.caption.Text(), U16(second));
  // The scan emptied the grid of the first file's rows and columns.
  EXPECT_EQ(road.ui.grid.RowCount(), 0);
  EXPECT_EQ(road.ui.grid.ColumnCount(), 0);
}

}  // namespace

namespace {

// A copy of nwind.mdb in which one of a query's MSysQueries rows is given to another query and
// marked deleted, as an old version of a row left behind by an edit is: the second query's
// statement stays the statement of its live rows (deleted rows are listed with "Show Deleted
// Records", the dialog's default, but never reach a statement); the first one loses the row.
TEST_F(Preview, ADeletedVersionOfAQueryRowNeverReachesTheStatement) {
  const auto expected = Json::ParseFile(FixturesDir() + "/expected/nwind.mdb.json");
  ASSERT_TRUE(expected);
  auto queries = ExpectedSavedQueries(*expected);
  const ExpectedQuery& first = queries.at(u"Invoices");
  const ExpectedQuery& second = queries.at(u"Sales by Year");

  // The first column row of the first query, found with the reader: its page, slot and the
  // place of its ObjectId value.
  std::string bytes = ReadWholeFile(FixturePath("jet3/nwind.mdb"));
  auto reader = OpenFileBytes(bytes, 3);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->ScanPages(), nullptr);
  const std::int32_t table = CatalogTables(*expected).at("MSysQueries");
  ASSERT_TRUE(reader->LoadTableDef(table));
  const std::int32_t objectIdColumn = reader->ColumnIndexByName(table, u"ObjectId");
  const std::int32_t attributeColumn = reader->ColumnIndexByName(table, u"Attribute");
  ASSERT_GE(objectIdColumn, 0);
  ASSERT_GE(attributeColumn, 0);
  std::int32_t page = -1;
  std::int32_t slot = -1;
  std::int32_t objectIdAt = -1;
  QueryRow moved;
  for (RowCursor rows(*reader, table); rows.Next();) {
    Row& cells = rows.Cells();
    const RowCell& id = cells[static_cast<std::size_t>(objectIdColumn)];
    if (rows.Deleted() || i32le(id.Bytes(4), 0) != first.id) continue;
    if (reader->CellText(attributeColumn, &cells, rows.Page(), CellTextMode::Display) != u"6") continue;
    page = rows.Page();
    slot = rows.Slot();
    objectIdAt = id.pageOffset;
    break;
  }
  ASSERT_GT(objectIdAt, 0);
  const std::size_t pageStart = static_cast<std::size_t>(page) * 2048;
  for (int k = 0; k < 4; ++k) {
    bytes[pageStart + static_cast<std::size_t>(objectIdAt + k)] = static_cast<char>((second.id >> (8 * k)) & 0xFF);
  }
  const std::size_t entry = pageStart + static_cast<std::size_t>(OlderLayout::kRowCountAt + 2 + 2 * slot);
  bytes[entry + 1] = static_cast<char>(static_cast<std::uint8_t>(bytes[entry + 1]) | (kRowDeleted >> 8));
  TempDir dir;
  const std::string copy = dir.File("nwind.mdb");
  ASSERT_TRUE(WriteWholeFile(copy, bytes));

  // The first query without the row: the first column row of its expected rows goes.
  std::vector<QueryRow> firstRows = first.rows;
  const auto column =
      std::find_if(firstRows.begin(), firstRows.end(), [](const QueryRow& r) { return r.Attribute == 6; });
  ASSERT_NE(column, firstRows.end());
  firstRows.erase(column);

  RecoveryRoad road;
  ASSERT_TRUE(road.Open(copy));
  ASSERT_EQ(road.app.m_showDeletedRecords, 1);
  const ui::ItemHandle root = road.Root(u"QUERIES");
  Click(road, road.Child(root, second.name));
  EXPECT_EQ(road.ui.sqlText.Text(), QuerySqlBuilder().BuildQuerySql(second.rows, second.id));
  Click(road, road.Child(root, first.name));
  EXPECT_EQ(road.ui.sqlText.Text(), QuerySqlBuilder().BuildQuerySql(firstRows, first.id));
  EXPECT_NE(road.ui.sqlText.Text(), QuerySqlBuilder().BuildQuerySql(first.rows, first.id));
}

}  // namespace
