// Tables and rows on small synthetic files of both generations: the names the
// tables and fields get, wide tables, deleted and empty rows, the types the
// reader has no text for, and stopping.

#include "WriterTestSupport.h"
#include "support/Layers.h"
#include "support/writer/SyntheticDatabase.h"

namespace writertest {
namespace {

class TableWriter : public ::testing::TestWithParam<int> {
 protected:
  int Gen() const { return GetParam(); }

  // Saves every table of db; the repaired file is then opened with sqlite3.
  SqliteFile& SaveAll(SyntheticDatabase& db) {
    m_reader = db.Open();
    EXPECT_NE(m_reader, nullptr);
    m_save->frame.generation = Gen();
    m_save->request.indexes = db.Indexes();
    m_save->Run(*m_reader, db.Tables());
    m_file = std::make_unique<SqliteFile>(m_save->path);
    return *m_file;
  }

  std::vector<std::u16string> FieldNames(const std::u16string& table) {
    std::vector<std::u16string> names;
    for (const auto& row : m_file->Rows("SELECT name FROM pragma_table_info(?1) ORDER BY cid", {table})) {
      names.push_back(row[0].text);
    }
    return names;
  }

  std::unique_ptr<MdbParent> m_reader;
  std::unique_ptr<Save> m_save = std::make_unique<Save>();
  std::unique_ptr<SqliteFile> m_file;
};

INSTANTIATE_TEST_SUITE_P(Generations, TableWriter, ::testing::Values(3, 4));

// Field names are decided before the table is made: names the engine would take
// for one (they differ only in case, or only after 64 characters) get a number,
// so the table is made with all its rows instead of being refused.
TEST_P(TableWriter, FieldNamesAreCutAndMadeUniqueBeforeTheTableIsMade) {
  SyntheticDatabase db(Gen());
  const std::u16string longName(70, u'x');
  const std::u16string longName2 = std::u16string(69, u'x') + u"y";
  db.AddTable(u"T", {{u"Code", 4}, {u"CODE", 4}, {longName, 4}, {longName2, 4}, {u"CODE_1", 4}},
              {{{I32Bytes(1), I32Bytes(2), I32Bytes(3), I32Bytes(4), I32Bytes(5)}}});
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save->result.outcome, WriteOutcome::Completed);
  const std::u16string cut = std::u16string(64, u'x');
  const std::u16string cutAgain = std::u16string(62, u'x') + u"_1";
  EXPECT_EQ(FieldNames(u"T"), (std::vector<std::u16string>{u"Code", u"CODE_1", cut, cutAgain, u"CODE_1_1"}));
  const auto rows = file.Rows("SELECT * FROM T");
  ASSERT_EQ(rows.size(), 1u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[0][static_cast<std::size_t>(i)].integer, i + 1);
  EXPECT_EQ(m_save->frame.log, (std::vector<std::u16string>{
                                   u"Table \"T\": column \"CODE\" is saved as field \"CODE_1\" (another field has that "
                                   u"name).",
                                   u"Table \"T\": column \"" + longName + u"\" is saved as field \"" + cut +
                                       u"\" (its name is longer than 64 characters).",
                                   u"Table \"T\": column \"" + longName2 + u"\" is saved as field \"" + cutAgain +
                                       u"\" (its name is longer than 64 characters; another field has that name).",
                                   u"Table \"T\": column \"CODE_1\" is saved as field \"CODE_1_1\" (another field has "
                                   u"that name).",
                                   u"Inserting Data into  Table \" T \" ",
                               }));
}

// A table of more than 255 columns (a damaged definition) keeps its first 255,
// with every row.
TEST_P(TableWriter, AWideTableKeepsItsFirst255ColumnsAndEveryRow) {
  if (Gen() == 3) GTEST_SKIP() << "an older row stores its column count in one byte";
  SyntheticDatabase db(Gen());
  std::vector<SyntheticColumn> columns;
  for (int i = 1; i <= 300; ++i) columns.push_back({u"c" + Utf8ToUtf16(std::to_string(i)), 4});
  std::vector<SyntheticRow> rows;
  for (int r = 0; r < 3; ++r) {
    SyntheticRow row;
    for (int i = 1; i <= 300; ++i) row.values.push_back(I32Bytes(r * 1000 + i));
    rows.push_back(row);
  }
  db.AddTable(u"Wide", columns, rows);
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save->result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(FieldNames(u"Wide").size(), 255u);
  const auto stored = file.Rows("SELECT * FROM Wide ORDER BY rowid");
  ASSERT_EQ(stored.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    for (int i = 1; i <= 255; ++i)
      EXPECT_EQ(stored[static_cast<std::size_t>(r)][static_cast<std::size_t>(i - 1)].integer, r * 1000 + i);
  }
  EXPECT_EQ(m_save->frame.log.front(), u"Table \"Wide\" has 300 columns: only the first 255 are saved.");
}

// Table names from a damaged catalog reach the engine bracketed: blanks, quotes,
// semicolons, commas, bars, arrows and line breaks stay part of the name; a name
// with "]" cannot be bracketed and a taken name is taken; both tables are saved
// under new names, and the log says so.
TEST_P(TableWriter, TableNamesAreKeptOrRenamedAndNeverChangeTheStatement) {
  SyntheticDatabase db(Gen());
  const std::u16string names[] = {u"a b",
                                  u"it's",
                                  u"semi;colon); DROP TABLE x",
                                  u"comma,name",
                                  u"bar|name",
                                  u"arrow->name",
                                  u"line\nbreak",
                                  u"close]bracket",
                                  u"Orders",
                                  u"ORDERS",
                                  u"MSysThing",
                                  u"msysOther",
                                  u"T] ([c] text);",
                                  u"]"};
  int n = 0;
  for (const std::u16string& name : names) db.AddTable(name, {{u"id", 4}}, {{{I32Bytes(++n)}}});
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save->result.outcome, WriteOutcome::Completed);
  const std::u16string saved[] = {u"a b",         u"it's",           u"semi;colon); DROP TABLE x",
                                  u"comma,name",  u"bar|name",       u"arrow->name",
                                  u"line\nbreak", u"closebracket",   u"Orders",
                                  u"ORDERS2_",    u"ST_MSysThing",   u"msysOther",
                                  u"T (c text);", u"RECreatedtable4"};
  n = 0;
  for (const std::u16string& name : saved) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    EXPECT_EQ(file.Count("SELECT id FROM " + Identifier(name)), ++n);
  }
  // Only the saved tables exist besides the engine's catalog.
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT IN ('MSysDatabase',"
                       " 'MSysStoredNames', 'MSysQueries', 'MSysRelationships', 'MSysIndexes', 'MSysDeletedRows')"),
            14);
  const auto& log = m_save->frame.log;
  auto logged = [&](const std::u16string& line) { return std::count(log.begin(), log.end(), line) == 1; };
  // A name the statement cannot hold loses the characters a name cannot hold,
  // as field names do; one left with none gets a made-up name.
  EXPECT_TRUE(
      logged(u"Table \"close]bracket\" is saved as \"closebracket\" (its name holds characters a table name "
             u"cannot hold: Syntax error in CREATE TABLE statement.)."));
  EXPECT_TRUE(
      logged(u"Table \"T] ([c] text);\" is saved as \"T (c text);\" (its name holds characters a table "
             u"name cannot hold: Characters found after end of SQL statement.)."));
  EXPECT_TRUE(
      logged(u"Table \"ORDERS\" is saved as \"ORDERS2_\" (a table or saved query of its name is already in "
             u"the repaired database)."));
  EXPECT_TRUE(
      logged(u"Table \"MSysThing\" is saved as \"ST_MSysThing\" (names beginning with \"MSys\" are the "
             u"engine's own)."));
}

// Deleted rows only when asked for; a row without any value (null, blank, false)
// is not stored, and the log says so (damage can leave a row without values, so the save
// does not say that nothing was left out); yes/no values are -1 and 0.
TEST_P(TableWriter, DeletedAndEmptyRows) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    SyntheticDatabase db(Gen());
    db.AddTable(u"T", {{u"id", 4}, {u"flag", 1}, {u"name", 10}},
                {{{I32Bytes(1), Bytes{1}, db.TextValue(u"one")}},
                 {{I32Bytes(2), std::nullopt, db.TextValue(u"two")}, true},
                 {{std::nullopt, std::nullopt, std::nullopt}},
                 {{std::nullopt, Bytes{1}, std::nullopt}},
                 {{I32Bytes(5), std::nullopt, db.TextValue(u" ")}}});
    m_save = std::make_unique<Save>();
    m_save->frame.showDeleted = keep;
    SqliteFile& file = SaveAll(db);
    ASSERT_EQ(m_save->result.outcome, WriteOutcome::Completed);
    const auto rows = file.Rows("SELECT id, flag, name FROM T ORDER BY rowid");
    std::vector<std::string> got;
    for (const auto& r : rows) {
      got.push_back((r[0].type == SQLITE_NULL ? std::string("null") : std::to_string(r[0].integer)) + " " +
                    std::to_string(r[1].integer) + " " + (r[2].type == SQLITE_NULL ? "null" : Utf16ToUtf8(r[2].text)));
    }
    std::vector<std::string> expected = {"1 -1 one"};
    if (keep) expected.push_back("2 0 two");
    expected.push_back("null -1 null");
    expected.push_back("5 0 null");
    EXPECT_EQ(got, expected);
    EXPECT_EQ(m_save->result.rowsSaved, expected.size());
    const auto& log = m_save->frame.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), u"Table \"T\": 1 row without any value is not saved."), 1);
    EXPECT_EQ(m_save->result.notesLogged, 1);
  }
}

// GUIDs are kept as their text; a column of a type the reader has no text for
// keeps each value's bytes in an OLE field; attachments (kept apart from the
// rows) leave their field empty and the log says so.
TEST_P(TableWriter, GuidsUnknownTypesAndAttachments) {
  SyntheticDatabase db(Gen());
  const Bytes guid = {0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91, 0x1D, 0x84, 0x38, 0xDD};
  db.AddTable(u"T", {{u"id", 4}, {u"g", 15}, {u"odd", 17}, {u"files", 18}},
              {{{I32Bytes(1), guid, Bytes{'s', 'o', 'm', 'e', 0, 0xFF}, I32Bytes(7)}},
               {{I32Bytes(2), std::nullopt, std::nullopt, std::nullopt}}});
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save->result.outcome, WriteOutcome::Completed);
  const auto rows = file.Rows("SELECT id, g, odd, files FROM T ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].text, u"{8E39276A-BCA8-4AC4-891E-49911D8438DD}");
  EXPECT_EQ(rows[0][2].blob, (std::vector<std::uint8_t>{'s', 'o', 'm', 'e', 0, 0xFF}));
  EXPECT_EQ(rows[0][3].type, SQLITE_NULL);
  EXPECT_EQ(rows[1][1].type, SQLITE_NULL);
  EXPECT_EQ(rows[1][2].type, SQLITE_NULL);
  EXPECT_EQ(file.Value("SELECT type FROM pragma_table_info('T') WHERE name = 'odd'").text, u"OleObject BLOB");
  EXPECT_EQ(m_save->frame.log.front(),
            u"Table \"T\": the attachments of column \"files\" are not saved (they are stored apart from the table's "
            u"rows).");
}

// Stop before anything is written: the empty database is closed, the tree never
// disabled, and the run reports the stop.
TEST_P(TableWriter, AStopBeforeTheFirstTableLeavesAnEmptyDatabase) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}});
  m_save->frame.RequestStop();
  SqliteFile& file = SaveAll(db);
  EXPECT_EQ(m_save->result.outcome, WriteOutcome::Stopped);
  EXPECT_EQ(SaveOutcomeText(m_save->result), u"Saving process stopped: the repaired database " +
                                                 Utf8ToUtf16(m_save->path) +
                                                 u" holds what was saved before the stop: 0 tables with 0 rows, 0 "
                                                 u"indexes, 0 saved queries, 0 relationships.");
  EXPECT_TRUE(m_save->frame.treeChanges.empty());
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE name = 'T'"), 0);
  EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
}

// A stop in the middle of a row: the rows before it are saved, the row it cut
// is not stored as if it were whole, no later table is made, and the log says
// what was left out.
TEST_P(TableWriter, AStopInTheMiddleOfARowKeepsOnlyWholeRows) {
  SyntheticDatabase db(Gen());
  std::vector<SyntheticRow> rows;
  for (int r = 1; r <= 5; ++r) rows.push_back({{I32Bytes(r), I32Bytes(10 * r), I32Bytes(100 * r)}});
  db.AddTable(u"First", {{u"a", 4}, {u"b", 4}, {u"c", 4}}, rows);
  db.AddTable(u"Second", {{u"a", 4}}, {{{I32Bytes(1)}}});
  // The writer polls before each row and before each field: after the first
  // page starts, row 1 takes 4 polls and row 2 is cut at its second field.
  m_save->frame.onProgressPos = [&](std::uint32_t pos) {
    if (pos == 1) m_save->frame.StopAfterMorePolls(6);
  };
  SqliteFile& file = SaveAll(db);
  EXPECT_EQ(m_save->result.outcome, WriteOutcome::Stopped);
  EXPECT_TRUE(m_save->result.stopped);
  EXPECT_EQ(m_save->frame.treeChanges, (std::vector<bool>{false, true}));
  const auto stored = file.Rows("SELECT a, b, c FROM First ORDER BY rowid");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][2].integer, 100);
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE name = 'Second'"), 0);
  EXPECT_EQ(m_save->frame.log, (std::vector<std::u16string>{
                                   u"Inserting Data into  Table \" First \" ",
                                   u"The save was stopped in table \"First\" after 1 of its rows were saved; the row "
                                   u"being saved when it stopped is not saved.",
                                   u"The save was stopped: 1 of the checked tables were not saved.",
                               }));
  EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
}

// The file may already be there: the database is made under the name with "R"
// in front, after a message that names both; when that is taken too, nothing is
// written.
TEST_P(TableWriter, AnExistingFileIsNeverOverwritten) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}});
  m_reader = db.Open();
  ASSERT_NE(m_reader, nullptr);
  // The folder is named like the file: only the file name changes.
  const std::string folder = m_save->dir.File("Rep_TEST.MDB");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/Rep_TEST.MDB";
  ASSERT_TRUE(WriteWholeFile(path, "not a database"));
  RepairedDatabaseWriter writer(*m_reader, m_save->frame);
  const SaveRequest request{{db.Tables()[0]}, db.Indexes(), {}, {}, {}, {}};
  WriteResult result = writer.WriteRepairedDatabase(Utf8ToUtf16(path), request);
  EXPECT_EQ(result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(Utf16ToUtf8(result.databasePath), folder + "/RRep_TEST.MDB");
  ASSERT_EQ(m_save->frame.messages.size(), 1u);
  EXPECT_EQ(m_save->frame.messages[0].text, u" \" " + Utf8ToUtf16(path) +
                                                u" \" database already exists. renaming it to \" " +
                                                Utf8ToUtf16(folder) + u"/RRep_TEST.MDB \". ");
  EXPECT_EQ(m_save->frame.messages[0].owner, ui::MessageOwner::Frame);
  EXPECT_EQ(ReadWholeFile(path), "not a database");
  EXPECT_EQ(SqliteFile(Utf16ToUtf8(result.databasePath)).Count("SELECT id FROM T"), 1);

  // Both names taken.
  FakeWriterFrame frame;
  RepairedDatabaseWriter second(*m_reader, frame);
  result = second.WriteRepairedDatabase(Utf8ToUtf16(path), request);
  EXPECT_EQ(result.outcome, WriteOutcome::NotCreated);
  EXPECT_EQ(result.errorCode, DaoErrorDatabaseExists);
  ASSERT_EQ(frame.messages.size(), 2u);
  EXPECT_EQ(frame.messages[1].text, u" \" " + Utf8ToUtf16(folder) + u"/RRep_TEST.MDB \" database already exists. ");
  EXPECT_TRUE(frame.treeChanges.empty());
  EXPECT_TRUE(frame.log.empty());
  EXPECT_NE(SaveOutcomeText(result).find(u"could not be created"), std::u16string::npos);
}

}  // namespace
}  // namespace writertest
