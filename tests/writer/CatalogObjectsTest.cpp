// Indexes, keys, relationships and saved queries on small synthetic files of
// both generations: names holding blanks, quotes, semicolons, commas, bars and
// arrows; keys over renamed fields, duplicates and nulls; relationships over
// two column pairs or over names that do not resolve; refused and repeated
// saved queries; a stop during the saved queries.

#include "WriterTestSupport.h"
#include "support/Layers.h"
#include "support/writer/SyntheticDatabase.h"

namespace writertest {
namespace {

class CatalogObjects : public ::testing::TestWithParam<int> {
 protected:
  int Gen() const { return GetParam(); }

  SqliteFile& SaveAll(SyntheticDatabase& db) {
    m_reader = db.Open();
    EXPECT_NE(m_reader, nullptr);
    m_save.frame.generation = Gen();
    m_save.request.indexes = db.Indexes();
    m_save.Run(*m_reader, db.Tables());
    m_file = std::make_unique<SqliteFile>(m_save.path);
    return *m_file;
  }

  // An index as "name: a, b (unique primary)" from MSysIndexes, checked against
  // the SQLite index it names.
  std::vector<std::string> Indexes(const std::u16string& table) {
    std::map<std::u16string, std::string> byName;
    std::map<std::u16string, std::string> flags;
    for (const auto& row : m_file->Rows("SELECT szIndex, szColumn, fUnique, fPrimary, szStoredIndex FROM MSysIndexes"
                                        " WHERE szObject = ?1 ORDER BY szIndex, icolumn",
                                        {table})) {
      std::string& columns = byName[row[0].text];
      columns += (columns.empty() ? "" : ", ") + Utf16ToUtf8(row[1].text);
      flags[row[0].text] = std::string(row[2].integer ? " unique" : "") + (row[3].integer ? " primary" : "");
      EXPECT_EQ(m_file->Count("SELECT \"unique\" FROM pragma_index_list(?1) WHERE name = ?2", {table, row[4].text}),
                row[2].integer);
    }
    std::vector<std::string> out;
    for (const auto& [name, columns] : byName) out.push_back(Utf16ToUtf8(name) + ": " + columns + flags[name]);
    return out;
  }

  bool Logged(const std::u16string& line) const {
    return std::count(m_save.frame.log.begin(), m_save.frame.log.end(), line) == 1;
  }

  std::unique_ptr<MdbParent> m_reader;
  Save m_save;
  std::unique_ptr<SqliteFile> m_file;
};

INSTANTIATE_TEST_SUITE_P(Generations, CatalogObjects, ::testing::Values(3, 4));

// Names with blanks and punctuation reach every statement bracketed: indexes,
// keys over two columns in their key order, and relationships resolve through
// the name map.
TEST_P(CatalogObjects, NamesWithPunctuationInTablesColumnsIndexesAndRelationships) {
  SyntheticDatabase db(Gen());
  auto text = [&](const char16_t* s) { return CellValue(db.TextValue(s)); };
  // Or;ders: a key on "Order ID", a unique index on "Cust|omer".
  db.AddTable(u"Or;ders", {{u"Order ID", 4}, {u"Cust|omer", 10}},
              {{{I32Bytes(1), text(u"a")}}, {{I32Bytes(2), text(u"b")}}}, {{{0}, 0x09}, {{1}, 0x01}},
              {{0, 0x01, u"Prim Key;", std::nullopt}, {1, 0x00, u"Un|ique, 'x'", std::nullopt}});
  // Li'nes: a key over two columns, the second first in the key.
  db.AddTable(u"Li'nes", {{u"Order,ID", 4}, {u"Line->No", 4}, {u"Note", 10}},
              {{{I32Bytes(1), I32Bytes(1), text(u"x")}}, {{I32Bytes(1), I32Bytes(2), text(u"y")}}}, {{{1, 0}, 0x09}},
              {{0, 0x01, u"Key->2", std::nullopt}});
  // Notes refer to a line of Li'nes by two columns.
  db.AddTable(u"Notes", {{u"LineRef", 4}, {u"OrderRef", 4}}, {{{I32Bytes(2), I32Bytes(1)}}});
  m_save.request.relationships = {
      // The second pair first: the pairs are put in their places.
      {u"Lines|Notes, 'two'", u"Notes", u"LineRef", u"Li'nes", u"Line->No", 4096, 1, 2},
      {u"Lines|Notes, 'two'", u"Notes", u"OrderRef", u"Li'nes", u"Order,ID", 4096, 0, 2},
      {u"Orders->Lines; one", u"Li'nes", u"Order,ID", u"Or;ders", u"Order ID", 256, 0, 1},
  };
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save.result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(m_save.result.notesLogged, 0);
  EXPECT_EQ(Indexes(u"Or;ders"),
            (std::vector<std::string>{"Prim Key;: Order ID unique primary", "Un|ique, 'x': Cust|omer unique"}));
  EXPECT_EQ(Indexes(u"Li'nes"), (std::vector<std::string>{"Key->2: Line->No, Order,ID unique primary"}));
  const auto rows = file.Rows(
      "SELECT szRelationship, szObject, szColumn, szReferencedObject, szReferencedColumn, grbit, ccolumn, icolumn"
      " FROM MSysRelationships ORDER BY rowid");
  std::vector<std::string> got;
  for (const auto& r : rows) {
    std::string line;
    for (int k = 0; k < 5; ++k) line += Utf16ToUtf8(r[static_cast<std::size_t>(k)].text) + "|";
    line += std::to_string(r[5].integer) + "|" + std::to_string(r[6].integer) + "|" + std::to_string(r[7].integer);
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Lines|Notes, 'two'|Notes|OrderRef|Li'nes|Order,ID|4096|2|0",
                     "Lines|Notes, 'two'|Notes|LineRef|Li'nes|Line->No|4096|2|1",
                     "Orders->Lines; one|Li'nes|Order,ID|Or;ders|Order ID|256|1|0",
                 }));
}

// An index takes the fields its columns became, by column number: a field
// renamed because its name was taken or too long is still the index's field.
TEST_P(CatalogObjects, IndexesFollowRenamedFields) {
  SyntheticDatabase db(Gen());
  const std::u16string longName(70, u'n');
  db.AddTable(u"T", {{u"Code", 4}, {u"CODE", 4}, {longName, 4}}, {{{I32Bytes(1), I32Bytes(2), I32Bytes(3)}}},
              {{{1}, 0x01}, {{2, 1}, 0x00}}, {{0, 0x00, u"byCode", std::nullopt}, {1, 0x00, u"", std::nullopt}});
  SaveAll(db);
  ASSERT_EQ(m_save.result.outcome, WriteOutcome::Completed);
  // The older generation keeps an index without a name; it gets one.
  std::vector<std::string> expected = {"byCode: CODE_1 unique"};
  if (Gen() == 3) expected.insert(expected.begin(), "Index_2: " + std::string(64, 'n') + ", CODE_1");
  EXPECT_EQ(Indexes(u"T"), expected);
  if (Gen() == 3) {
    EXPECT_TRUE(Logged(u"Index \"\" of table \"T\" is saved as \"Index_2\" (it has no name)."));
  }
}

// Damaged rows break keys: a primary key over duplicates is kept as a plain
// index, one over nulls as a unique index, a unique index over duplicates as a
// plain one; each is logged. An index over a column the table does not have is
// left out and logged.
TEST_P(CatalogObjects, KeysOverDamagedRowsAreKeptAsWeakerIndexes) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"Dup", {{u"id", 4}, {u"code", 4}},
              {{{I32Bytes(1), I32Bytes(5)}}, {{I32Bytes(1), I32Bytes(5)}}, {{I32Bytes(2), std::nullopt}}},
              {{{0}, 0x09}, {{1}, 0x01}, {{7}, 0x00}},
              {{0, 0x01, u"PrimaryKey", std::nullopt},
               {1, 0x00, u"UniqueCode", std::nullopt},
               {2, 0x00, u"Gone", std::nullopt}});
  db.AddTable(
      u"Nulls", {{u"id", 4}, {u"note", 10}},
      {{{I32Bytes(1), db.TextValue(u"a")}}, {{std::nullopt, db.TextValue(u"b")}}, {{I32Bytes(2), db.TextValue(u"c")}}},
      {{{0}, 0x09}}, {{0, 0x01, u"PrimaryKey", std::nullopt}});
  SaveAll(db);
  ASSERT_EQ(m_save.result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(Indexes(u"Dup"), (std::vector<std::string>{"PrimaryKey: id", "UniqueCode: code"}));
  EXPECT_EQ(Indexes(u"Nulls"), (std::vector<std::string>{"PrimaryKey: id unique"}));
  EXPECT_EQ(
      m_save.frame.log,
      (std::vector<std::u16string>{
          u"Inserting Data into  Table \" Dup \" ",
          u"Inserting Data into  Table \" Nulls \" ",
          u"Primary key \"PrimaryKey\" of table \"Dup\" is saved as a plain index: UNIQUE constraint failed: "
          u"Dup.id.",
          u"Unique index \"UniqueCode\" of table \"Dup\" is saved as a plain index: UNIQUE constraint failed: "
          u"Dup.code.",
          u"Index \"Gone\" of table \"Dup\" is not saved: column number 7 of its key is not among the table's "
          u"saved fields.",
          u"Primary key \"PrimaryKey\" of table \"Nulls\" is saved as a unique index: Index or primary key cannot "
          u"contain a Null value.",
      }));
}

// A statement the engine refuses is kept whole in a placeholder (its single
// quotes doubled inside the placeholder's literal); a name already taken by a
// query or a table is renamed as a table would be. No message box: every query
// was stored.
TEST_P(CatalogObjects, RefusedAndRepeatedSavedQueriesAreKeptAndLogged) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}});
  m_save.request.queries = {
      {u"Good", u" SELECT * FROM T;"},
      {u"Broken", u" SELECT (a FROM T WHERE b = 'it''s' ;"},
      {u"Good", u" SELECT 1;"},
      {u"T", u" SELECT 2;"},
  };
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save.result.outcome, WriteOutcome::Completed);
  std::vector<std::pair<std::u16string, std::u16string>> stored;
  for (const auto& row : file.Rows("SELECT Name, SQL FROM MSysQueries ORDER BY rowid")) {
    stored.emplace_back(row[0].text, row[1].text);
  }
  EXPECT_EQ(stored, (std::vector<std::pair<std::u16string, std::u16string>>{
                        {u"Good", u" SELECT * FROM T;"},
                        {u"Broken",
                         u"SELECT * FROM [correct it] WHERE ((('Original SQL')=' SELECT (a FROM T WHERE b = "
                         u"''it''''s'' ; ' ));"},
                        {u"Good1_", u" SELECT 1;"},
                        {u"T2_", u" SELECT 2;"},
                    }));
  EXPECT_EQ(RepairedDatabaseWriter::PlaceholderQuerySql(u" SELECT (a FROM T WHERE b = 'it''s' ;"), stored[1].second);
  EXPECT_TRUE(m_save.frame.messages.empty());
  EXPECT_TRUE(
      Logged(u"Saved query \"Broken\" holding its statement in a placeholder to correct: Syntax error in "
             u"query expression: missing )."));
  EXPECT_TRUE(
      Logged(u"Saved query \"Good\" is saved as \"Good1_\" (a table or saved query of its name is already "
             u"in the repaired database)."));
  EXPECT_TRUE(
      Logged(u"Saved query \"T\" is saved as \"T2_\" (a table or saved query of its name is already in "
             u"the repaired database)."));
}

// A stop during the saved queries: the rest of them and every relationship are
// left out and logged; the indexes of the tables written are made.
TEST_P(CatalogObjects, AStopDuringTheSavedQueriesSkipsTheRestAndTheRelationships) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}}, {{{0}, 0x09}}, {{0, 0x01, u"PrimaryKey", std::nullopt}});
  m_save.request.queries = {{u"Q1", u" SELECT 1;"}, {u"Q2", u" SELECT 2;"}, {u"Q3", u" SELECT 3;"}};
  m_save.request.relationships = {{u"Self", u"T", u"id", u"T", u"id", 0, 0, 1}};
  // The table's rows are done when its progress reaches rows + 1; the index is
  // then made (one poll), the first saved query is stored and the stop comes
  // before the second.
  bool armed = false;
  m_save.frame.onProgressPos = [&](std::uint32_t pos) {
    if (pos == 2 && !armed) {
      armed = true;
      m_save.frame.StopAfterMorePolls(2);
    }
  };
  SqliteFile& file = SaveAll(db);
  EXPECT_EQ(m_save.result.outcome, WriteOutcome::Stopped);
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysQueries"), 1);
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysRelationships"), 0);
  EXPECT_EQ(Indexes(u"T"), (std::vector<std::string>{"PrimaryKey: id unique primary"}));
  EXPECT_EQ(m_save.frame.log, (std::vector<std::u16string>{
                                  u"Inserting Data into  Table \" T \" ",
                                  u"The save was stopped: 2 of the checked saved queries were not saved.",
                                  u"The save was stopped: 1 of the checked relationships were not saved.",
                              }));
}

// A stop during the indexes: the indexes not yet built are left out, each
// logged with its reason, and so are the saved queries and relationships; the
// rows and the indexes built before the stop are kept.
TEST_P(CatalogObjects, AStopDuringTheIndexesLeavesOutAndLogsEachIndexNotBuilt) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"T", {{u"id", 4}, {u"code", 4}, {u"other", 4}}, {{{I32Bytes(1), I32Bytes(5), I32Bytes(7)}}},
              {{{0}, 0x09}, {{1}, 0x01}, {{2}, 0x00}},
              {{0, 0x01, u"PrimaryKey", std::nullopt},
               {1, 0x00, u"UniqueCode", std::nullopt},
               {2, 0x00, u"ByOther", std::nullopt}});
  m_save.request.queries = {{u"Q1", u" SELECT 1;"}};
  m_save.request.relationships = {{u"Self", u"T", u"id", u"T", u"id", 0, 0, 1}};
  // The rows are done at rows + 1; the first index is built and the stop comes
  // before the second.
  bool armed = false;
  m_save.frame.onProgressPos = [&](std::uint32_t pos) {
    if (pos == 2 && !armed) {
      armed = true;
      m_save.frame.StopAfterMorePolls(1);
    }
  };
  SqliteFile& file = SaveAll(db);
  EXPECT_EQ(m_save.result.outcome, WriteOutcome::Stopped);
  EXPECT_TRUE(m_save.result.stopped);
  EXPECT_EQ(m_save.result.indexesSaved, 1);
  EXPECT_EQ(file.Count("SELECT count(*) FROM T"), 1);
  EXPECT_EQ(Indexes(u"T"), (std::vector<std::string>{"PrimaryKey: id unique primary"}));
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysQueries"), 0);
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysRelationships"), 0);
  EXPECT_EQ(m_save.frame.log, (std::vector<std::u16string>{
                                  u"Inserting Data into  Table \" T \" ",
                                  u"Unique index \"UniqueCode\" of table \"T\" is not saved: the save was stopped.",
                                  u"Index \"ByOther\" of table \"T\" is not saved: the save was stopped.",
                                  u"The save was stopped: 1 of the checked saved queries were not saved.",
                                  u"The save was stopped: 1 of the checked relationships were not saved.",
                              }));
}

// Relationships whose tables or columns were not saved, or whose column pairs
// are incomplete, are left out, each with its reason.
TEST_P(CatalogObjects, RelationshipsThatDoNotResolveAreLeftOutAndLogged) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"A", {{u"id", 4}, {u"b", 4}}, {{{I32Bytes(1), I32Bytes(1)}}}, {{{0}, 0x09}},
              {{0, 0x01, u"PrimaryKey", std::nullopt}});
  db.AddTable(u"B", {{u"id", 4}, {u"a", 4}}, {{{I32Bytes(1), I32Bytes(1)}}});
  m_save.request.relationships = {
      {u"ToMissingTable", u"B", u"a", u"Gone", u"id", 0, 0, 1},
      {u"ToMissingColumn", u"B", u"nothing", u"A", u"id", 0, 0, 1},
      {u"HalfOfTwo", u"B", u"a", u"A", u"id", 0, 0, 2},
      {u"TwoTables", u"B", u"a", u"A", u"id", 0, 0, 2},
      {u"TwoTables", u"A", u"b", u"B", u"id", 0, 1, 2},
      {u"Repeated", u"B", u"a", u"A", u"id", 0, 0, 2},
      {u"Repeated", u"B", u"id", u"A", u"b", 0, 0, 2},
      // The names as stored may differ in case from the saved ones.
      {u"Fine", u"b", u"A", u"a", u"ID", 1, 0, 1},
  };
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save.result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysRelationships WHERE szRelationship = 'Fine' AND szObject = 'B'"
                       " AND szColumn = 'a' AND szReferencedObject = 'A' AND szReferencedColumn = 'id'"),
            1);
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysRelationships"), 1);
  EXPECT_TRUE(Logged(u"Relationship \"ToMissingTable\" is not saved: its table \"Gone\" was not saved."));
  EXPECT_TRUE(
      Logged(u"Relationship \"ToMissingColumn\" is not saved: column \"nothing\" of table \"B\" is not "
             u"among its saved fields."));
  EXPECT_TRUE(Logged(u"Relationship \"HalfOfTwo\" is not saved: 1 of its 2 column pairs were found."));
  EXPECT_TRUE(Logged(u"Relationship \"TwoTables\" is not saved: its column pairs join different tables."));
  EXPECT_TRUE(
      Logged(u"Relationship \"Repeated\" is not saved: the places of its column pairs are repeated or "
             u"missing."));
  EXPECT_EQ(m_save.result.notesLogged, 5);
}

// Relation names are compared ignoring case: of two relationships whose names
// differ only in case, the second is saved under a new name, logged, like a
// table or saved query whose name is taken.
TEST_P(CatalogObjects, RelationshipsWhoseNamesCollideIgnoringCaseAreRenamed) {
  SyntheticDatabase db(Gen());
  db.AddTable(u"A", {{u"id", 4}, {u"b", 4}}, {{{I32Bytes(1), I32Bytes(1)}}}, {{{0}, 0x09}},
              {{0, 0x01, u"PrimaryKey", std::nullopt}});
  db.AddTable(u"B", {{u"id", 4}, {u"a", 4}}, {{{I32Bytes(1), I32Bytes(1)}}});
  m_save.request.relationships = {
      {u"AB", u"B", u"a", u"A", u"id", 0, 0, 1},
      {u"ab", u"B", u"id", u"A", u"id", 0, 0, 1},
      {u"Ab", u"A", u"b", u"A", u"id", 0, 0, 1},
  };
  SqliteFile& file = SaveAll(db);
  ASSERT_EQ(m_save.result.outcome, WriteOutcome::Completed);
  EXPECT_EQ(m_save.result.relationshipsSaved, 3);
  const auto rows = file.Rows("SELECT szRelationship, szObject, szColumn FROM MSysRelationships ORDER BY rowid");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].text, u"AB");
  EXPECT_EQ(rows[1][0].text, u"ab1_");
  EXPECT_EQ(rows[2][0].text, u"Ab2_");
  EXPECT_EQ(rows[1][2].text, u"id");
  EXPECT_TRUE(
      Logged(u"Relationship \"ab\" is saved as \"ab1_\" (another relationship of the repaired database has "
             u"its name, ignoring case)."));
  EXPECT_EQ(m_save.result.notesLogged, 2);
}

}  // namespace
}  // namespace writertest
