// What damage took, named where a user looks: copies of the fixture files damaged in the test (a
// table's definition page zeroed, a file cut through a table's data pages, a data page zeroed,
// column names and index names wiped, a value's place in its row broken), each scanned, previewed
// and saved through the frame's commands, with the exact lines the preview and the save log, the
// closing words of the save, which count what was lost, and what the repaired database holds.
// A sound file names no loss at all.
#include <filesystem>

#include "WriterTestSupport.h"
#include "base/NumberText.h"
#include "controller/DamagedFixtureTest.h"
#include "controller/RecoveryRoad.h"
#include "support/Layers.h"

namespace writertest {
namespace {

const std::u16string kLost = u". Lost to damage, each named in the log: ";
const std::u16string kOneNote = u" 1 object left out or changed, each named in the log with its reason.";

class LossReport : public DamagedFixtureTest {
 protected:
  static std::size_t Count(const std::vector<std::u16string>& lines, const std::u16string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  // The listing's lines: the click's, the count's, then those given.
  static std::vector<std::u16string> Listed(const std::u16string& table, int rows,
                                            const std::vector<std::u16string>& lines) {
    std::vector<std::u16string> all = {u"Please wait while " + table + u" Table is scanning....",
                                       table + u"[" + U16(std::to_string(rows)) + u"] records found."};
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
  }

  // The last words of a completed save: what the database holds as the result counts it, then
  // `lost` and the objects left out or changed.
  static std::u16string Completed(const WriteResult& r, const std::u16string& tail) {
    const auto n = [](std::uint64_t v, const char16_t* one, const char16_t* many) {
      return base::GroupedNumberText(v) + (v == 1 ? one : many);
    };
    return u"Saving process completed. The repaired database " + r.databasePath + u" holds " +
           n(static_cast<std::uint64_t>(r.tablesSaved), u" table", u" tables") + u" with " +
           n(r.rowsSaved, u" row", u" rows") + u", " +
           n(static_cast<std::uint64_t>(r.indexesSaved), u" index", u" indexes") + u", " +
           n(static_cast<std::uint64_t>(r.queriesSaved), u" saved query", u" saved queries") + u", " +
           n(static_cast<std::uint64_t>(r.relationshipsSaved), u" relationship", u" relationships") + tail;
  }

  // What damage took as the save's last words list it: the tables the scan found named in the
  // catalog but could not read (the save counts them too), then the counts given.
  static std::u16string LostList(RecoveryRoad& road, const std::u16string& counts) {
    const auto& losses = road.frame.CurrentCatalog().losses;
    const auto n = std::count_if(losses.begin(), losses.end(),
                                 [](const CatalogLoss& loss) { return loss.kind == CatalogLoss::Kind::Table; });
    std::u16string list;
    if (n > 0) list = base::GroupedNumberText(n) + (n == 1 ? u" table" : u" tables");
    if (!counts.empty()) list += (list.empty() ? u"" : u", ") + counts;
    return kLost + list + u".";
  }
};

// The live rows of a table in the sound fixture, in all and on the pages `on` accepts.
std::int64_t LiveRows(const std::string& relative, int generation, std::int32_t table,
                      const std::function<bool(std::int32_t)>& on) {
  auto reader = OpenFixture(FixturesDir() + "/" + relative, generation);
  if (!reader || !reader->ScanPages() || !reader->LoadTableDef(table)) return -1;
  std::int64_t rows = 0;
  for (RowCursor cursor(*reader, table); cursor.Next();) rows += !cursor.Deleted() && on(cursor.Page()) ? 1 : 0;
  return rows;
}

std::size_t U16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

// Where the column names and the index names of a newer-generation definition held by its first
// page alone lie in the file: each column name's entry (its length field), and the index names.
struct NewerDefinition {
  std::vector<std::size_t> nameEntries;
  std::size_t indexNames = 0;
  std::size_t indexNamesEnd = 0;
};

NewerDefinition DefinitionIn(const std::string& bytes, std::int32_t page) {
  using L = NewerLayout;
  const std::size_t at = static_cast<std::size_t>(page) * 4096;
  const auto i32 = [&](std::int64_t offset) {
    return static_cast<std::int32_t>(U16At(bytes, at + static_cast<std::size_t>(offset)) |
                                     U16At(bytes, at + static_cast<std::size_t>(offset) + 2) << 16);
  };
  const std::size_t columns = U16At(bytes, at + static_cast<std::size_t>(DefinitionOffset(L::kHeaderColumnCountAt)));
  const auto indexes = static_cast<std::size_t>(i32(DefinitionOffset(L::kHeaderIndexCountAt)));
  const auto real = static_cast<std::size_t>(i32(DefinitionOffset(L::kHeaderRealIndexCountAt)));
  NewerDefinition d;
  std::size_t pos = at + static_cast<std::size_t>(kDefinitionBodyAt + L::kTableHeaderSize) +
                    real * static_cast<std::size_t>(L::kRealIndexPrefix) +
                    columns * static_cast<std::size_t>(L::kDescriptorSize);
  for (std::size_t c = 0; c < columns; ++c) {
    d.nameEntries.push_back(pos);
    pos += 2 + U16At(bytes, pos);
  }
  pos +=
      real * static_cast<std::size_t>(L::kPhysicalEntrySize) + indexes * static_cast<std::size_t>(L::kLogicalEntrySize);
  d.indexNames = pos;
  for (std::size_t i = 0; i < indexes; ++i) pos += 2 + U16At(bytes, pos);
  d.indexNamesEnd = pos;
  return d;
}

// A table whose definition page is zeroed while its catalog row and data pages stay: the scan
// names it as lost, and the save names it once, with why, counts it among what was lost, and
// never says that nothing was left out.
TEST_F(LossReport, ATableWhoseDefinitionPageIsZeroedIsNamedAtTheSave) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table3");
  ASSERT_GT(table, 0);
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(table) * 4096, 4096, '\0');
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  EXPECT_EQ(road.Child(road.Root(u"Tables"), u"Table3"), ui::kNoItem);
  // The scan names it among what the catalog names but could not be read.
  const auto& losses = road.frame.CurrentCatalog().losses;
  const auto loss =
      std::find_if(losses.begin(), losses.end(), [](const CatalogLoss& l) { return l.name == u"Table3"; });
  ASSERT_NE(loss, losses.end());
  EXPECT_EQ(loss->kind, CatalogLoss::Kind::Table);

  const std::vector<std::u16string> saved = Save(road, "zeroed-definition");
  EXPECT_EQ(
      Count(saved, u"Table \"Table3\" is not saved: the catalog names it, but its definition could not be read (" +
                       loss->why + u")."),
      1u);
  const WriteResult& result = road.frame.SaveResult();
  EXPECT_EQ(result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(result.lost.tables, static_cast<std::int32_t>(losses.size()));
  EXPECT_EQ(saved.back(), Completed(result, LostList(road, u"")));
  SqliteFile db(U8(result.databasePath));
  EXPECT_TRUE(db.Rows("SELECT name FROM sqlite_master WHERE name = 'Table3'").empty());
  EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), 2u);
}

// A file cut through a table's data pages (compIndexTestV2000.mdb's Table1 keeps 512 rows on
// pages 17 to 20; the file ends after page 18): the two pages its usage map names past the end
// are named, with the rows that did not come back, at the preview and at the save.
TEST_F(LossReport, AFileCutThroughATablesDataPagesNamesThePagesAndTheRows) {
  const std::string relative = "jet4/compIndexTestV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  constexpr std::int32_t kEnd = 19;
  const std::int64_t kept = LiveRows(relative, 4, table, [](std::int32_t page) { return page < kEnd; });
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, 512);
  const std::string path = DamagedCopy(relative, [](std::string& bytes) { bytes.resize(kEnd * 4096); });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::vector<std::u16string> lines = {
      u"Table \"Table1\": 2 data pages its usage map names could not be used (past the end of the file)",
      u"Table \"Table1\": " + U16(std::to_string(kept)) + u" of the 512 rows its definition records were recovered."};
  EXPECT_EQ(List(road, u"Table1"), Listed(u"Table1", static_cast<int>(kept), lines));
  EXPECT_EQ(road.ui.grid.RowCount(), kept);

  const std::vector<std::u16string> saved = Save(road, "cut");
  for (const std::u16string& line : lines) EXPECT_EQ(Count(saved, line), 1u) << U8(line);
  const WriteResult& result = road.frame.SaveResult();
  EXPECT_EQ(result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(result.lost.rows, static_cast<std::uint64_t>(512 - kept));
  EXPECT_EQ(saved.back(), Completed(result, LostList(road, base::GroupedNumberText(512 - kept) + u" rows") + kOneNote));
  SqliteFile db(U8(result.databasePath));
  EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), static_cast<std::size_t>(kept));
}

// A data page of a table zeroed (nwind.mdb's Order Details, whose 2,155 rows lie on 28 pages):
// the page its usage map names is named as zeroed, and the rows it held as not recovered.
TEST_F(LossReport, ADataPageZeroedIsNamedWithTheRowsItHeld) {
  const std::string relative = "jet3/nwind.mdb";
  const std::int32_t table = CatalogPageOf(relative, 3, "Order Details");
  ASSERT_GT(table, 0);
  auto sound = OpenFixture(FixturesDir() + "/" + relative, 3);
  ASSERT_TRUE(sound && sound->ScanPages() && sound->LoadTableDef(table));
  const std::vector<std::int32_t> pages = sound->TableDataPages(table);
  ASSERT_GT(pages.size(), 4u);
  const std::int32_t zeroed = pages[3];
  const std::int64_t kept = LiveRows(relative, 3, table, [zeroed](std::int32_t page) { return page != zeroed; });
  ASSERT_LT(kept, 2155);
  const std::string path = DamagedCopy(relative, [zeroed](std::string& bytes) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(zeroed) * 2048, 2048, '\0');
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::vector<std::u16string> lines = {
      u"Table \"Order Details\": 1 data page its usage map names could not be used (zeroed)",
      u"Table \"Order Details\": " + base::GroupedNumberText(kept) +
          u" of the 2,155 rows its definition records were recovered."};
  EXPECT_EQ(List(road, u"Order Details"), Listed(u"Order Details", static_cast<int>(kept), lines));

  const std::vector<std::u16string> saved = Save(road, "zeroed-page");
  for (const std::u16string& line : lines) EXPECT_EQ(Count(saved, line), 1u) << U8(line);
  const WriteResult& result = road.frame.SaveResult();
  EXPECT_EQ(result.lost.rows, static_cast<std::uint64_t>(2155 - kept));
  EXPECT_NE(saved.back().find(LostList(road, base::GroupedNumberText(2155 - kept) + u" rows")), std::u16string::npos)
      << U8(saved.back());
  EXPECT_EQ(saved.back().find(u"nothing was left out"), std::u16string::npos);
  SqliteFile db(U8(result.databasePath));
  EXPECT_EQ(db.Rows("SELECT * FROM \"Order Details\"").size(), static_cast<std::size_t>(kept));
}

// Two column names wiped (their bytes zeroed, their lengths kept): the columns take "Column_"
// names, which the preview's headings and the repaired database's fields show, and both the
// preview and the save name them as names that could not be read.
TEST_F(LossReport, ColumnNamesThatCannotBeReadAreNamed) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  const std::string path = DamagedCopy(relative, [table](std::string& bytes) {
    const NewerDefinition d = DefinitionIn(bytes, table);
    ASSERT_EQ(d.nameEntries.size(), 9u);
    for (const std::size_t entry : {d.nameEntries[1], d.nameEntries[3]}) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(entry + 2), U16At(bytes, entry), '\0');
    }
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::u16string line = u"Table \"Table1\": the names of 2 columns could not be read: Column_2, Column_4.";
  EXPECT_EQ(List(road, u"Table1"), Listed(u"Table1", 2, {line}));
  std::vector<std::u16string> headings;
  for (int c = 0; c < 9; ++c) headings.push_back(road.ui.grid.ColumnHeading(c));
  EXPECT_EQ(headings,
            (std::vector<std::u16string>{u"A", u"Column_2", u"C", u"Column_4", u"E", u"F", u"G", u"H", u"I"}));

  const std::vector<std::u16string> saved = Save(road, "names");
  EXPECT_EQ(Count(saved, line), 1u);
  const WriteResult& result = road.frame.SaveResult();
  EXPECT_EQ(result.lost.columnNames, 2);
  EXPECT_NE(saved.back().find(LostList(road, u"2 column names")), std::u16string::npos) << U8(saved.back());
  EXPECT_EQ(saved.back().find(u"nothing was left out"), std::u16string::npos);
  SqliteFile db(U8(result.databasePath));
  std::vector<std::u16string> fields;
  for (const auto& row : db.Rows("SELECT name FROM pragma_table_info('Table1')")) fields.push_back(row[0].text);
  EXPECT_EQ(fields, (std::vector<std::u16string>{u"A", u"Column_2", u"C", u"Column_4", u"E", u"F", u"G", u"H", u"I"}));
  EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), 2u);
}

// The index names of a table wiped: neither of its two indexes can be read (the newer generation
// keeps no index without a name). The preview and the save say so, and the repaired database
// holds the table's rows without them.
TEST_F(LossReport, IndexesThatCannotBeReadAreNamed) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  const std::string path = DamagedCopy(relative, [table](std::string& bytes) {
    const NewerDefinition d = DefinitionIn(bytes, table);
    ASSERT_GT(d.indexNamesEnd, d.indexNames);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(d.indexNames),
              bytes.begin() + static_cast<std::ptrdiff_t>(d.indexNamesEnd), '\0');
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::u16string line = u"Table \"Table1\": 2 indexes could not be read.";
  EXPECT_EQ(List(road, u"Table1"), Listed(u"Table1", 2, {line}));

  const std::vector<std::u16string> saved = Save(road, "indexes");
  EXPECT_EQ(Count(saved, line), 1u);
  const WriteResult& result = road.frame.SaveResult();
  EXPECT_EQ(result.lost.indexes, 2);
  EXPECT_NE(saved.back().find(LostList(road, u"2 indexes")), std::u16string::npos) << U8(saved.back());
  EXPECT_EQ(saved.back().find(u"nothing was left out"), std::u16string::npos);
  SqliteFile db(U8(result.databasePath));
  EXPECT_TRUE(db.Rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Table1'").empty());
  EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), 2u);
}

// A text value whose place in its row is broken (its variable-offset entry points past its end)
// cannot be read: the preview shows it as it shows a null value, never as an empty text, and the
// repaired database holds NULL for it; the row's other values stay.
TEST_F(LossReport, AValueThatCannotBeReadIsNull) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  auto sound = OpenFixture(FixturesDir() + "/" + relative, 4);
  ASSERT_TRUE(sound && sound->ScanPages() && sound->LoadTableDef(table));
  const std::int32_t column = sound->ColumnIndexByName(table, u"B");
  ASSERT_GE(column, 0);
  const std::uint16_t variable = sound->ColumnAt(column).variableIndex;
  const RowPlace place = FindRow(relative, 4, table, u"B", u"hijklmnop");
  ASSERT_GE(place.page, 0);
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    const std::size_t at = static_cast<std::size_t>(place.page) * 4096;
    const std::size_t start = U16At(bytes, at + 14 + 2 * static_cast<std::size_t>(place.slot)) & 0x0FFF;
    const std::size_t end =
        place.slot == 0 ? 4095 : (U16At(bytes, at + 12 + 2 * static_cast<std::size_t>(place.slot)) & 0x0FFF) - 1;
    const std::size_t columns = U16At(bytes, at + start);
    const std::size_t mask = (columns - 1) / 8 + 1;
    // The entry after the value's own, where it ends (the end of the row's variable data, B
    // being its last variable column): now before the value's start.
    const std::size_t entry = at + end - mask - 3 - 2 * (static_cast<std::size_t>(variable) + 1);
    bytes[entry] = 0;
    bytes[entry + 1] = 0;
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  EXPECT_EQ(List(road, u"Table1"),
            Listed(u"Table1", 2, {u"Table \"Table1\", column \"B\": 1 value could not be read"}));
  int damaged = -1;
  for (int r = 0; r < road.ui.grid.RowCount(); ++r) {
    if (road.ui.grid.CellText(r, 0) == u"abcdefg") damaged = r;
  }
  ASSERT_GE(damaged, 0);
  EXPECT_EQ(road.ui.grid.CellText(damaged, column), u" ");  // a null value's text
  EXPECT_EQ(road.ui.grid.CellText(damaged, 2), u"2");

  Save(road, "null");
  SqliteFile db(U8(road.frame.SaveResult().databasePath));
  const auto rows = db.Rows("SELECT typeof(B), C FROM Table1 WHERE A = 'abcdefg'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].text, u"null");
  EXPECT_EQ(rows[0][1].integer, 2);
}

// Every fixture, read whole with the engine's tables shown, in either mode: no preview and no
// save names a loss, and every save ends without counting one.
TEST_F(LossReport, ASoundFileNamesNoLoss) {
  const std::vector<std::u16string> lossWords = {u"could not be read", u"could not be used",
                                                 u"its definition records were recovered", u"Lost to damage"};
  const auto namesALoss = [&lossWords](const std::u16string& line) {
    return std::any_of(lossWords.begin(), lossWords.end(),
                       [&line](const std::u16string& words) { return line.find(words) != std::u16string::npos; });
  };
  std::size_t listed = 0;
  for (const FixtureFile& file : AllFixtureFiles()) {
    for (const int mode : {FileSettingsDialog::kStandardMode, FileSettingsDialog::kAdvancedMode}) {
      SCOPED_TRACE(file.relative + (mode == FileSettingsDialog::kStandardMode ? " standard" : " advanced"));
      RecoveryRoad road;
      ASSERT_TRUE(road.Open(FixturePath(file), mode, true, true));
      for (const std::u16string& table : road.RootChildren(u"Tables")) {
        const std::vector<std::u16string> lines = List(road, table);
        ASSERT_EQ(lines.size(), 2u) << U8(table) << ": " << U8(lines.back());
        ++listed;
      }
      const std::vector<std::u16string> saved = Save(road, file.Name() + std::to_string(mode));
      for (const std::u16string& line : saved) EXPECT_FALSE(namesALoss(line)) << U8(line);
      EXPECT_FALSE(road.frame.SaveResult().lost.Any());
    }
  }
  EXPECT_GT(listed, 400u);
}

}  // namespace
}  // namespace writertest
