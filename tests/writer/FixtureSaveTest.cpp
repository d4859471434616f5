// Saving the tables of the real files: every table of every fixture written with
// every row, read back with plain sqlite3 and compared with the reader's rows
// value by value; deleted rows, OLE values, numeric values, the log lines.

#include "WriterTestSupport.h"

namespace writertest {
namespace {

TEST(FixtureSave, EveryTableOfEveryFixtureHoldsTheReadersRowsValueByValue) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  std::uint64_t rowsCompared = 0;
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    const std::vector<TableEntry> tables = CatalogEntries(f);
    ASSERT_FALSE(tables.empty());
    Save save;
    save.frame.generation = file.generation;
    const WriteResult& result = save.Run(*f.reader, tables);
    EXPECT_EQ(result.outcome, WriteOutcome::Completed) << Utf16ToUtf8(result.errorDescription);
    EXPECT_TRUE(SaveOutcomeText(result).starts_with(u"Saving process completed. The repaired database " +
                                                    Utf8ToUtf16(save.path) + u" holds "));
    EXPECT_EQ(result.tablesSaved, static_cast<std::int32_t>(tables.size()));
    // The tree is disabled while the database is written, then enabled again.
    EXPECT_EQ(save.frame.treeChanges, (std::vector<bool>{false, true}));
    EXPECT_TRUE(save.frame.messages.empty());
    ASSERT_EQ(save.names.Tables().size(), tables.size());

    SqliteFile db(save.path);
    EXPECT_EQ(db.Value("PRAGMA integrity_check").text, u"ok");
    std::uint64_t stored = 0;
    for (const WrittenTable& table : save.names.Tables()) {
      std::uint64_t rows = 0;
      ExpectTableHoldsTheReadersRows(*f.reader, db, table, false, &rows);
      stored += rows;
    }
    EXPECT_EQ(stored, result.rowsSaved);
    rowsCompared += stored;
  }
  EXPECT_GT(rowsCompared, 10000u);
}

// Rows marked deleted are saved only when the option asks for them
// (DateTestDatabase holds 20 deleted rows that still have their values).
TEST(FixtureSave, DeletedRowsAreSavedOnlyWhenAskedFor) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet4/DateTestDatabase.mdb", 4});
  ASSERT_TRUE(f.Complete());
  const std::vector<TableEntry> tables = CatalogEntries(f);
  std::uint64_t saved[2] = {};
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Save save;
    save.frame.showDeleted = keep;
    ASSERT_EQ(save.Run(*f.reader, tables).outcome, WriteOutcome::Completed);
    SqliteFile db(save.path);
    for (const WrittenTable& table : save.names.Tables()) ExpectTableHoldsTheReadersRows(*f.reader, db, table, keep);
    saved[keep] = save.result.rowsSaved;
  }
  EXPECT_EQ(saved[1] - saved[0], 20u);
}

// OLE values are stored with exactly their bytes: the 22,970-byte value of the
// test2 files and nwind's pictures.
TEST(FixtureSave, OleValuesAreStoredByteForByte) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  const std::string binData = ReadWholeFile(FixturesDir() + "/test2BinData.dat");
  ASSERT_EQ(binData.size(), 22970u);
  for (const FixtureFile& file : {FixtureFile{"jet3/test2V1997.mdb", 3}, FixtureFile{"jet4/test2V2000.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    Save save;
    save.frame.generation = file.generation;
    ASSERT_EQ(save.Run(*f.reader, {{f.catalog.at("MSP_PROJECTS"), u"MSP_PROJECTS"}}).outcome, WriteOutcome::Completed);
    SqliteFile db(save.path);
    const auto rows = db.Rows("SELECT RESERVED_BINARY_DATA FROM MSP_PROJECTS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].type, SQLITE_BLOB);
    EXPECT_TRUE(rows[0][0].blob == std::vector<std::uint8_t>(binData.begin(), binData.end()));
  }

  ScannedFixture f = ScanFixture({"jet3/nwind.mdb", 3});
  ASSERT_TRUE(f.Complete());
  Save save;
  save.frame.generation = 3;
  ASSERT_EQ(
      save.Run(*f.reader, {{f.catalog.at("Categories"), u"Categories"}, {f.catalog.at("Employees"), u"Employees"}})
          .outcome,
      WriteOutcome::Completed);
  SqliteFile db(save.path);
  int pictures = 0;
  for (const Json& table : (*f.expected)["tables"].Items()) {
    const std::string name = table["name"].AsString();
    if (name != "Categories" && name != "Employees") continue;
    const std::string key = name == "Categories" ? "CategoryID" : "EmployeeID";
    const std::string column = name == "Categories" ? "Picture" : "Photo";
    for (const Json& row : table["data"].Items()) {
      const Json& picture = row[column];
      if (!picture.IsObject()) continue;
      const Bytes bytes = Base64(picture["$binary"].AsString());
      const auto stored = db.Rows("SELECT \"" + column + "\" FROM \"" + name + "\" WHERE \"" + key +
                                  "\" = " + std::to_string(row[key].AsInt()));
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_TRUE(stored[0][0].blob == bytes) << name << " " << row[key].AsInt();
      ++pictures;
    }
  }
  EXPECT_GE(pictures, 17);
}

// Numeric values are numbers that keep every digit: each stored value prints back
// as the reader's digits (a value a double cannot hold keeps its exact text); a
// column of a type the reader has no text for keeps its bytes.
TEST(FixtureSave, NumericValuesAreExactAndUnknownTypesKeepTheirBytes) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet4/fixedNumericTestV2000.mdb", 4});
  ASSERT_TRUE(f.Complete());
  Save save;
  ASSERT_EQ(
      save.Run(*f.reader, {{f.catalog.at("test"), u"test"}, {f.catalog.at("MSysAccessObjects"), u"MSysAccessObjects"}})
          .outcome,
      WriteOutcome::Completed);
  SqliteFile db(save.path);
  EXPECT_EQ(db.Value("SELECT type FROM pragma_table_info('test') WHERE name = 'col2'").text, u"Decimal BLOB");
  EXPECT_EQ(db.Value("SELECT type FROM pragma_table_info('ST_MSysAccessObjects') WHERE name = 'Data'").text,
            u"OleObject BLOB");
  EXPECT_GT(db.Count("SELECT count(*) FROM ST_MSysAccessObjects WHERE typeof(Data) = 'blob'"), 0);
  // The expected data gives each value as a number: compare digit for digit.
  int compared = 0;
  for (const Json& table : (*f.expected)["tables"].Items()) {
    if (table["name"].AsString() != "test") continue;
    for (const Json& row : table["data"].Items()) {
      for (const char* column : {"col2", "col3", "col4", "col5", "col6", "col7"}) {
        const Json& value = row[column];
        if (!value.IsNumber()) continue;
        const auto stored =
            db.Rows("SELECT \"" + std::string(column) + "\" FROM test WHERE col1 = ?1", {row["col1"].AsU16()});
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_TRUE(HoldsTheReadersDigits(stored[0][0], Utf8ToUtf16(value.NumberText())))
            << column << " " << value.NumberText();
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(db.Count("SELECT count(*) FROM test WHERE typeof(col2) IN ('real', 'integer')"), 0);
}

// The log of a save: one line per table, with the renames of system tables.
TEST(FixtureSave, TheLogHasOneLinePerTableAndNamesEveryRename) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet3/nwind.mdb", 3});
  ASSERT_TRUE(f.Complete());
  Save save;
  save.frame.generation = 3;
  const std::vector<TableEntry> tables = {{f.catalog.at("Shippers"), u"Shippers"},
                                          {f.catalog.at("MSysQueries"), u"MSysQueries"},
                                          {f.catalog.at("Order Details"), u"Order Details"}};
  ASSERT_EQ(save.Run(*f.reader, tables).outcome, WriteOutcome::Completed);
  EXPECT_EQ(save.frame.log, (std::vector<std::u16string>{
                                u"Inserting Data into  Table \" Shippers \" ",
                                u"Table \"MSysQueries\" is saved as \"ST_MSysQueries\" (names beginning with \"MSys\" "
                                u"are the engine's own).",
                                u"Inserting Data into  Table \" ST_MSysQueries \" ",
                                u"Inserting Data into  Table \" Order Details \" ",
                            }));
}

}  // namespace
}  // namespace writertest
