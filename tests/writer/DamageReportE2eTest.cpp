// What a user learns of damage: copies of the fixture files damaged in the test (a long-value
// page zeroed, a row-offset entry broken, a definition's type byte flipped, a catalog row
// zeroed, a continuation page copied elsewhere, a file cut before its first definition, an
// empty file), each scanned, previewed and saved through the frame's commands, with the log
// lines they give and the rows and values the grid and the repaired database then hold.
#include <algorithm>
#include <filesystem>

#include "WriterTestSupport.h"
#include "controller/DamagedFixtureTest.h"
#include "controller/RecoveryRoad.h"
#include "reader/LongValue.h"
#include "support/Layers.h"

namespace writertest {
namespace {

const std::u16string kCompleted = u"Scanning process completed for the selected file.";
const std::u16string kNoTable = u"Scanning process ended: no table was found in the selected file.";

class DamageReport : public DamagedFixtureTest {
 protected:
  static bool Has(const std::vector<std::u16string>& lines, const std::u16string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// A long value whose third page of its chain is zeroed: the value is saved as far as it could
// be read, and the listing and the save both say how much of it is missing.
TEST_F(DamageReport, ALongValuePageZeroedCutsTheValueAndIsReported) {
  const std::string binData = ReadWholeFile(FixturesDir() + "/test2BinData.dat");
  ASSERT_EQ(binData.size(), 22970u);
  struct Case {
    FixtureFile file;
    std::size_t pageSize;
    std::size_t read;  // the bytes of the chain's first two records
    const char16_t* line;
  };
  const Case cases[] = {
      {{"jet4/test2V2000.mdb", 4},
       4096,
       8144,
       u"Table \"MSP_PROJECTS\", column \"RESERVED_BINARY_DATA\": 1 value cut short (8,144 of 22,970 bytes)"},
      {{"jet3/test2V1997.mdb", 3},
       2048,
       4064,
       u"Table \"MSP_PROJECTS\", column \"RESERVED_BINARY_DATA\": 1 value cut short (4,064 of 22,970 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.relative);
    const std::int32_t table = CatalogPageOf(c.file.relative, c.file.generation, "MSP_PROJECTS");
    ASSERT_GT(table, 0);
    // The chain's pages, from the reference in the row.
    auto reader = OpenFixture(FixturesDir() + "/" + c.file.relative, c.file.generation);
    ASSERT_TRUE(reader && reader->ScanPages() && reader->LoadTableDef(table));
    const std::int32_t column = reader->ColumnIndexByName(table, u"RESERVED_BINARY_DATA");
    ASSERT_TRUE(reader->SelectDataPage(table, 1));
    RowPtr row = reader->ReadRow(0);
    ASSERT_NE(row, nullptr);
    const auto ref = ParseLongValueRef((*row)[static_cast<std::size_t>(column)].Bytes(kLongValueRefSize));
    ASSERT_TRUE(ref);
    const std::int32_t second = reader->NextLongValuePage(static_cast<std::int32_t>(ref->page));
    const std::int32_t third = reader->NextLongValuePage(second);
    ASSERT_GT(third, 0);

    const std::string path = DamagedCopy(c.file.relative, [&](std::string& bytes) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(third * c.pageSize), c.pageSize, '\0');
    });
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    EXPECT_EQ(road.LogLines().back(), kCompleted);
    EXPECT_EQ(List(road, u"MSP_PROJECTS"),
              (std::vector<std::u16string>{u"Please wait while MSP_PROJECTS Table is scanning....",
                                           u"MSP_PROJECTS[1] records found.", c.line}));
    EXPECT_EQ(road.ui.grid.RowCount(), 1);

    const std::vector<std::u16string> saved = Save(road, "cut" + std::to_string(c.file.generation));
    EXPECT_TRUE(Has(saved, c.line));
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    const auto rows = db.Rows("SELECT RESERVED_BINARY_DATA FROM MSP_PROJECTS");
    ASSERT_EQ(rows.size(), 1u);
    // The part that could be read, as it was.
    EXPECT_TRUE(rows[0][0].blob ==
                std::vector<std::uint8_t>(binData.begin(), binData.begin() + static_cast<std::ptrdiff_t>(c.read)));
  }
}

// A memo whose long-value page has its header flipped: nothing of it can be read, and every memo
// on that page (six of the nine) is reported lost; the grid shows them as it shows a null value
// (never as an empty text), and the save stores them as NULL.
TEST_F(DamageReport, AMemoPageWithFlippedBytesLosesItsValuesAndIsReported) {
  const std::string relative = "jet3/nwind.mdb";
  const std::int32_t table = CatalogPageOf(relative, 3, "Employees");
  ASSERT_GT(table, 0);
  auto reader = OpenFixture(FixturesDir() + "/" + relative, 3);
  ASSERT_TRUE(reader && reader->ScanPages() && reader->LoadTableDef(table));
  const std::int32_t column = reader->ColumnIndexByName(table, u"Notes");
  ASSERT_GE(column, 0);
  std::int32_t lvalPage = 0;
  for (RowCursor cursor(*reader, table); lvalPage == 0 && cursor.Next();) {
    const auto ref = ParseLongValueRef(cursor.Cells()[static_cast<std::size_t>(column)].Bytes(kLongValueRefSize));
    if (ref && ref->kind != LongValueRef::Kind::Inline && ref->page != 0)
      lvalPage = static_cast<std::int32_t>(ref->page);
  }
  ASSERT_GT(lvalPage, 0);
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    for (std::size_t i = 4; i < 8; ++i) bytes[static_cast<std::size_t>(lvalPage) * 2048 + i] ^= 0x5A;
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::vector<std::u16string> lines = List(road, u"Employees");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], u"Employees[9] records found.");
  EXPECT_EQ(lines[2], u"Table \"Employees\", column \"Notes\": 6 values could not be read (0 of 1,852 bytes)");
  int shownAsNull = 0;
  for (int r = 0; r < road.ui.grid.RowCount(); ++r) {
    const std::u16string notes = road.ui.grid.CellText(r, column);
    EXPECT_FALSE(notes.empty()) << r;
    shownAsNull += notes == u" " ? 1 : 0;
  }
  EXPECT_EQ(shownAsNull, 6);
  const std::vector<std::u16string> saved = Save(road, "memo");
  EXPECT_TRUE(Has(saved, lines[2]));
  SqliteFile db(U8(road.frame.SaveResult().databasePath));
  EXPECT_EQ(db.Rows("SELECT * FROM Employees WHERE typeof(Notes) = 'null'").size(), 6u);
  EXPECT_EQ(db.Rows("SELECT * FROM Employees").size(), 9u);
}

// A row whose row-offset entry points into the row-offset table cannot be read: the other rows
// are listed and saved, and the listing and the save say that one row is missing, and that the
// table's definition records one row more than came back.
TEST_F(DamageReport, ABrokenRowOffsetEntryIsReportedAndTheOtherRowsStay) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  RowPlace place = FindRow(relative, 4, table, u"A", u"abcdefg");
  ASSERT_GE(place.page, 0);
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    // The page's last row: no other row's extent is taken from its entry.
    const std::size_t at = static_cast<std::size_t>(place.page) * 4096;
    place.slot = (static_cast<std::uint8_t>(bytes[at + 12]) | static_cast<std::uint8_t>(bytes[at + 13]) << 8) - 1;
    const std::size_t entry = at + 14 + 2 * static_cast<std::size_t>(place.slot);
    bytes[entry] = 14;  // the row would start inside the row-offset table
    bytes[entry + 1] = 0;
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::u16string shortfall = u"Table \"Table1\": 1 of the 2 rows its definition records were recovered.";
  EXPECT_EQ(List(road, u"Table1"),
            (std::vector<std::u16string>{u"Please wait while Table1 Table is scanning....", u"Table1[1] records found.",
                                         u"Table \"Table1\": 1 row could not be read", shortfall}));
  EXPECT_EQ(road.ui.grid.RowCount(), 1);

  const std::vector<std::u16string> saved = Save(road, "row");
  EXPECT_TRUE(Has(saved, u"Table \"Table1\": 1 row could not be read"));
  EXPECT_TRUE(Has(saved, shortfall));
  // The row is counted once, though two lines name it.
  EXPECT_EQ(road.frame.SaveResult().lost.rows, 1u);
  EXPECT_NE(saved.back().find(u". Lost to damage, each named in the log: 1 row."), std::u16string::npos)
      << U8(saved.back());
  SqliteFile db(U8(road.frame.SaveResult().databasePath));
  EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), 1u);
}

// A data page whose row count runs past the page end: the page is reported, once, and the rows
// its row-offset table still names are listed and saved.
TEST_F(DamageReport, ARowCountPastThePageEndIsReportedAsAPage) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  const RowPlace place = FindRow(relative, 4, table, u"A", u"abcdefg");
  ASSERT_GE(place.page, 0);
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    const std::size_t at = static_cast<std::size_t>(place.page) * 4096 + 12;
    bytes[at] = static_cast<char>(0xFF);
    bytes[at + 1] = 0x7F;
  });
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  const std::u16string line = u"Table \"Table1\": 1 data page could not be used";
  EXPECT_EQ(List(road, u"Table1"), (std::vector<std::u16string>{u"Please wait while Table1 Table is scanning....",
                                                                u"Table1[2] records found.", line}));
  EXPECT_EQ(road.ui.grid.RowCount(), 2);
  EXPECT_TRUE(Has(Save(road, "page"), line));
  SqliteFile db(U8(road.frame.SaveResult().databasePath));
  EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), 2u);
}

// A definition whose type byte was flipped (0xFD for 0x02) still holds a table: the census
// recognises it by its header, its usage map and the data pages that name it, and Standard
// Mode lists it under its catalog name with all its rows.
TEST_F(DamageReport, ADefinitionWithAFlippedTypeByteIsStillListed) {
  for (const FixtureFile& file : {FixtureFile{"jet4/testV2000.mdb", 4}, FixtureFile{"jet3/testV1997.mdb", 3}}) {
    SCOPED_TRACE(file.relative);
    const std::int32_t table = CatalogPageOf(file.relative, file.generation, "Table1");
    ASSERT_GT(table, 0);
    const std::size_t pageSize = file.generation == 3 ? 2048 : 4096;
    const std::string path = DamagedCopy(file.relative, [&](std::string& bytes) {
      bytes[static_cast<std::size_t>(table) * pageSize] = static_cast<char>(0xFD);
    });
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path));
    EXPECT_NE(road.Child(road.Root(u"Tables"), u"Table1"), ui::kNoItem);
    EXPECT_EQ(List(road, u"Table1").back(), u"Table1[2] records found.");
    EXPECT_EQ(road.ui.grid.RowCount(), 2);
    Save(road, "flipped" + std::to_string(file.generation));
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    EXPECT_EQ(db.Rows("SELECT * FROM Table1").size(), 2u);
  }
}

// A catalog row zeroed: Standard Mode cannot name the table; it says that one definition is
// named by no catalog row and lists it by its page, with its rows, as Advanced Mode does.
TEST_F(DamageReport, ATableOfAZeroedCatalogRowIsListedByItsPage) {
  const std::string relative = "jet4/testV2000.mdb";
  const std::int32_t table = CatalogPageOf(relative, 4, "Table1");
  ASSERT_GT(table, 0);
  const RowPlace row = FindRow(relative, 4, 2, u"Name", u"Table1");
  ASSERT_GE(row.page, 0);
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    const std::size_t page = static_cast<std::size_t>(row.page) * 4096;
    const std::size_t entry = page + 14 + 2 * static_cast<std::size_t>(row.slot);
    const std::size_t start =
        static_cast<std::uint8_t>(bytes[entry]) | (static_cast<std::uint8_t>(bytes[entry + 1]) & 0x0F) << 8;
    std::size_t end = 4096;
    if (row.slot > 0)
      end = (static_cast<std::uint8_t>(bytes[entry - 2]) | (static_cast<std::uint8_t>(bytes[entry - 1]) & 0x0F) << 8);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(page + start),
              bytes.begin() + static_cast<std::ptrdiff_t>(page + end), '\0');
  });
  const std::u16string item = U16("Table " + std::to_string(table));
  for (const int mode : {FileSettingsDialog::kStandardMode, FileSettingsDialog::kAdvancedMode}) {
    SCOPED_TRACE(mode);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(path, mode));
    EXPECT_EQ(road.Child(road.Root(u"Tables"), u"Table1"), ui::kNoItem);
    const std::vector<std::u16string> lines = road.LogLines();
    ASSERT_GE(lines.size(), 3u);
    if (mode == FileSettingsDialog::kStandardMode) {
      EXPECT_EQ(lines[lines.size() - 2],
                u"1 table definition in the file is named by no catalog row; listed as \"" + item + u"\".");
    }
    EXPECT_EQ(lines.back(), kCompleted);
    EXPECT_EQ(List(road, item).back(), item + u"[2] records found.");
  }
}

// A copy of a continuation page elsewhere in the file starts no table: Advanced Mode lists the
// same tables as on the sound file, and the save has no definition it cannot read.
TEST_F(DamageReport, AContinuationPageCopiedElsewhereIsNotListed) {
  const std::string relative = "jet4/testV2000.mdb";
  auto reader = OpenFixture(FixturesDir() + "/" + relative, 4);
  ASSERT_NE(reader, nullptr);
  const TableDefPageList census = reader->ScanPages();
  ASSERT_NE(census, nullptr);
  std::int32_t continuation = 0;
  for (const std::int32_t page : *census) {
    if (reader->ReadPage(page) && u32le(reader->Page(), kNextDefinitionPageAt) != 0) {
      continuation = static_cast<std::int32_t>(u32le(reader->Page(), kNextDefinitionPageAt));
      break;
    }
  }
  ASSERT_GT(continuation, 0);
  std::size_t copyPage = 0;
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    copyPage = bytes.size() / 4096;
    bytes += bytes.substr(static_cast<std::size_t>(continuation) * 4096, 4096);
  });
  RecoveryRoad sound;
  ASSERT_TRUE(sound.Open(FixturePath(relative), FileSettingsDialog::kAdvancedMode));
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path, FileSettingsDialog::kAdvancedMode));
  EXPECT_EQ(road.RootChildren(u"Tables"), sound.RootChildren(u"Tables"));
  EXPECT_EQ(road.Child(road.Root(u"Tables"), U16("Table " + std::to_string(copyPage))), ui::kNoItem);
  for (const std::u16string& line : Save(road, "continuation")) {
    EXPECT_EQ(line.find(u"its definition cannot be read"), std::u16string::npos) << U8(line);
  }
}

// A file cut before its first definition, and an empty file opened with a manual version: the
// scan says that it found no table, and does not say that it completed.
TEST_F(DamageReport, AFileWithoutATableSaysSo) {
  const std::string cut = DamagedCopy("jet4/testV2000.mdb", [](std::string& bytes) { bytes.resize(2 * 4096); });
  const std::string empty = dir.File("empty.mdb");
  ASSERT_TRUE(WriteWholeFile(empty, ""));
  struct Case {
    std::string path;
    int version;
  };
  for (const Case& c :
       {Case{cut, FileSettingsDialog::kAutoDetect}, Case{empty, FileSettingsDialog::kAccess2000To2010}}) {
    SCOPED_TRACE(c.path);
    DialogChoice choice;
    choice.path = U16(c.path);
    choice.version = c.version;
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(std::vector<DialogChoice>{choice}));
    const std::vector<std::u16string> lines = road.LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], u"Found 0 tables, 0 saved queries and 0 relationships.");
    EXPECT_EQ(lines[lines.size() - 2], u"No table definition was found in the file.");
    EXPECT_EQ(lines.back(), kNoTable);
    EXPECT_EQ(road.ui.prompts.MessageTexts().back(), kNoTable);
  }
}

// A file longer than the largest file the format can address (a sound database followed by a
// sparse run of zeros to 2 GiB and beyond): it is read up to the limit, the log says so, and its
// tables are there.
TEST_F(DamageReport, AFileBeyondTheAddressableLengthIsReadUpToThere) {
  const std::string path = DamagedCopy("jet4/testV2000.mdb", [](std::string&) {});
  std::filesystem::resize_file(path, (std::uint64_t{1} << 31) + 3 * 4096);
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  EXPECT_TRUE(Has(road.LogLines(),
                  u"The file is larger than the largest file its format can address "
                  u"(2,147,483,648 bytes): it is read up to there."));
  EXPECT_NE(road.Child(road.Root(u"Tables"), u"Table1"), ui::kNoItem);
  EXPECT_EQ(road.LogLines().back(), kCompleted);
}

// The catalog's rows lost (its only data page zeroed): Standard Mode finds no table through the
// catalog; it says so and lists every table definition of the file by its page, as Advanced
// Mode does, but for the engine's own tables, which it hides as it hides their catalog rows.
TEST_F(DamageReport, AFileWhoseCatalogRowsAreLostListsEveryDefinition) {
  const std::string relative = "jet4/testV2000.mdb";
  auto reader = OpenFixture(FixturesDir() + "/" + relative, 4);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->ScanPages(), nullptr);
  ASSERT_TRUE(reader->SelectDataPage(2, 1));
  const std::int32_t catalogPage = reader->CurrentPage();
  ASSERT_FALSE(reader->SelectDataPage(2, 2));  // the catalog's one data page
  const std::string path = DamagedCopy(relative, [&](std::string& bytes) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(catalogPage) * 4096, 4096, '\0');
  });
  std::vector<std::u16string> all;
  {
    // Each road's reader holds the file until the road goes.
    RecoveryRoad advanced;
    ASSERT_TRUE(advanced.Open(path, FileSettingsDialog::kAdvancedMode));
    all = advanced.RootChildren(u"Tables");
    EXPECT_EQ(all.size(), 9u);
    ASSERT_FALSE(advanced.LogLines().empty());
    EXPECT_EQ(advanced.LogLines().back(), kCompleted);
  }

  for (const bool systemTables : {false, true}) {
    SCOPED_TRACE(systemTables);
    RecoveryRoad standard;
    ASSERT_TRUE(standard.Open(path, FileSettingsDialog::kStandardMode, systemTables));
    const std::vector<std::u16string> listed = standard.RootChildren(u"Tables");
    // MSysObjects' own definition (page 2) is listed only through the catalog's rows; with the
    // engine's tables hidden, MSysACEs, MSysQueries and MSysRelationships stay out too.
    EXPECT_EQ(listed.size(), systemTables ? 8u : 5u);
    for (const std::u16string& table : listed) EXPECT_EQ(std::count(all.begin(), all.end(), table), 1) << U8(table);
    std::vector<std::u16string> names(listed.rbegin(), listed.rend());
    std::u16string quoted;
    for (const std::u16string& name : names) quoted += (quoted.empty() ? u"\"" : u", \"") + name + u"\"";
    const std::vector<std::u16string> lines = standard.LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3],
              u"Found " + U16(std::to_string(listed.size())) + u" tables, 0 saved queries and 0 relationships.");
    EXPECT_EQ(lines[lines.size() - 2],
              u"No table was found through the file's catalog; every table definition in the file is listed: " +
                  quoted + u".");
    EXPECT_EQ(lines.back(), kCompleted);
  }
}

// The deleted rows of testUnicodeCompV2003.mdb's MSysAccessStorage lie on a page its usage map
// no longer names: with "Show Deleted Records" they are listed and saved, marked deleted.
TEST_F(DamageReport, DeletedRowsOfAPageTheMapLeavesOutComeBack) {
  const std::string relative = "jet4/testUnicodeCompV2003.mdb";
  std::size_t counts[2] = {};
  for (const bool deleted : {false, true}) {
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(relative), FileSettingsDialog::kStandardMode, true, deleted));
    const std::vector<std::u16string> lines = List(road, u"MSysAccessStorage");
    ASSERT_EQ(lines.size(), 2u);  // no damage line
    counts[deleted ? 1 : 0] = static_cast<std::size_t>(road.ui.grid.RowCount());
    if (deleted) {
      std::size_t marked = 0;
      const int mark = road.ui.grid.ColumnCount() - 1;
      for (int r = 0; r < road.ui.grid.RowCount(); ++r) marked += road.ui.grid.CellText(r, mark) == u"Deleted Record";
      EXPECT_EQ(marked, counts[1] - counts[0]);
    }
  }
  // The twenty deleted rows of the pages the map names, and the five of the page it leaves out.
  EXPECT_EQ(counts[1], counts[0] + 25);
}

}  // namespace
}  // namespace writertest
