// CDaoDatabase::Execute: the statements the engine understands, their errors,
// the declared types, indexes, primary keys and the names SQLite cannot hold.

#include "DaoTestSupport.h"

namespace daotest {
namespace {

// One field for each of the thirteen type words, in mixed case and with the double space after
// TABLE. The affinity test below expects f1 through f13 in exactly this order, so reordering the
// list breaks its expected table.
const char16_t kAllTypes[] =
    u"Create TABLE  [All Types]([f1] YesNO,[f2] Byte,[f3] Integer,[f4] Long,[f5] Currency,[f6] float,"
    u"[f7] double,[f8] date,[f9] binary,[f10] text,[f11] OleObject,[f12] Memo,[f13] Decimal)";

// Each case runs on a new database holding the table Orders (OrderID, Name)
// and the saved query Totals. A refused statement leaves the schema as it was.
TEST(DaoExecute, StatementsAndTheirErrorNumbers) {
  // One statement and the error number Execute must raise for it. An error of 0 means the
  // statement is accepted.
  struct Case {
    const char16_t* sql;
    long error;
  };
  // Entries share no state, because each one runs on its own file. Names such as T and U can
  // therefore repeat across entries without clashing.
  const Case cases[] = {
      // CREATE TABLE as the writer builds it.
      {kAllTypes, 0},
      {u"Create TABLE  [T]([a] text);", 0},
      {u"Create TABLE  [T]([a] text) ; \n", 0},
      {u"create table T ([a] TEXT, b memo)", 0},
      {u"Create TABLE  [ORDERS]([a] text)", DaoErrorTableExists},
      {u"Create TABLE  [totals]([a] text)", DaoErrorTableExists},
      {u"Create TABLE  [a]b]([x] text)", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]()", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x] varchar)", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x])", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x] text NOT NULL)", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x] text,)", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x] text", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x] text) junk", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T([x] text)", DaoErrorCreateTableSyntax},
      {u"Create TABLE  [T]([x] text, [X] Memo)", DaoErrorDuplicateField},
      {u"Create TABLE  [T]([\u00C4rger] text, [\u00E4RGER] Memo)", DaoErrorDuplicateField},
      {u"Create TABLE  []([x] text)", DaoErrorInvalidName},
      {u"Create TABLE  [T]([] text)", DaoErrorInvalidName},
      // One statement per call.
      {u"Create TABLE  [T]([x] text); Create TABLE  [U]([y] text)", DaoErrorCharactersAfterEnd},
      {u"Create TABLE  [T]([x] text);;", DaoErrorCharactersAfterEnd},
      {u"CREATE INDEX ix ON Orders (OrderID); DROP TABLE Orders", DaoErrorCharactersAfterEnd},
      // Statements the engine does not know.
      {u"", DaoErrorInvalidStatement},
      {u"  ;", DaoErrorInvalidStatement},
      {u"DROP TABLE [Orders]", DaoErrorInvalidStatement},
      {u"SELECT * FROM Orders", DaoErrorInvalidStatement},
      {u"CREATE VIEW v AS SELECT 1", DaoErrorInvalidStatement},
      {u"ALTER INDEX ix", DaoErrorInvalidStatement},
      // CREATE INDEX as the writer builds it: names unbracketed, "a , b ".
      {u"CREATE INDEX PrimaryKey ON Orders (OrderID , Name )", 0},
      {u"CREATE UNIQUE INDEX [By Name] ON [Orders] ([Name])", 0},
      {u"CREATE INDEX ix ON Orders OrderID", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX ix ON Orders ()", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX ix Orders (OrderID)", DaoErrorCreateIndexSyntax},
      {u"CREATE UNIQUE TABLE [T]([x] text)", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX ix ON Order Details (OrderID )", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX ix ON Orders (Unit Price )", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX ix ON Missing (OrderID)", DaoErrorTableNotFound},
      {u"CREATE INDEX ix ON Orders (Missing)", DaoErrorItemNotFound},
      {u"CREATE INDEX ix ON Orders (OrderID , orderid )", DaoErrorDuplicateField},
      {u"CREATE INDEX [] ON Orders (OrderID)", DaoErrorInvalidName},
      // WITH PRIMARY: the index is the table's primary key.
      {u"CREATE UNIQUE INDEX [PK] ON [Orders] ([OrderID]) WITH PRIMARY", 0},
      {u"CREATE INDEX [PK] ON [Orders] ([OrderID], [Name]) with primary;", 0},
      {u"CREATE INDEX [PK] ON [Orders] ([OrderID]) WITH", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX [PK] ON [Orders] ([OrderID]) WITH DISALLOW NULL", DaoErrorCreateIndexSyntax},
      {u"CREATE INDEX [PK] ON [Orders] ([OrderID]) PRIMARY", DaoErrorCreateIndexSyntax},
      // ALTER TABLE ... ADD PRIMARY KEY.
      {u"ALTER TABLE Orders ADD PRIMARY KEY (OrderID )", 0},
      {u"alter table [Orders] add primary key ([OrderID], [Name]);", 0},
      {u"ALTER TABLE Orders ADD PRIMARY KEY OrderID", DaoErrorAlterTableSyntax},
      {u"ALTER TABLE Orders ADD KEY (OrderID)", DaoErrorAlterTableSyntax},
      {u"ALTER TABLE Orders DROP COLUMN Name", DaoErrorAlterTableSyntax},
      {u"ALTER TABLE Order Details ADD PRIMARY KEY (OrderID)", DaoErrorAlterTableSyntax},
      {u"ALTER TABLE Missing ADD PRIMARY KEY (OrderID)", DaoErrorTableNotFound},
      {u"ALTER TABLE Orders ADD PRIMARY KEY (Missing)", DaoErrorItemNotFound},
  };
  // Every case file goes into this one folder, and the folder and its files are removed when the
  // test ends.
  TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    // The iterator-pair constructor narrows each UTF-16 unit to one char, so the trace prints
    // ASCII statements as written. Only the non-ASCII letters of the duplicate-field case come out
    // altered.
    SCOPED_TRACE(std::string(c.sql, c.sql + std::char_traits<char16_t>::length(c.sql)));
    // The counter names the files case0.mdb, case1.mdb and so on in table order, so a failing
    // entry can be matched to the file it left.
    const std::string path = dir.File("case" + std::to_string(n++) + ".mdb");
    {
      // The inner scope destroys the database before SqliteFile opens the same path, so the raw
      // checks read a closed file.
      CDaoDatabase db;
      db.Create(U16(path));
      // The setup runs with dbFailOnError and outside ErrorOf, so a failing setup surfaces on its
      // own instead of being counted as the case's result.
      db.Execute(u"Create TABLE  [Orders]([OrderID] Long,[Name] text)", dbFailOnError);
      CDaoQueryDef query(&db);
      // The saved query makes the name Totals taken. The [totals] case shows that a new table
      // clashes with a query name too, compared without case.
      query.Create(u"Totals", u" SELECT  FROM Orders ;");
      query.Append();
      // ErrorOf yields the number of the error the call raised, or 0 when the call returned. One
      // comparison therefore covers both acceptance and each refusal.
      EXPECT_EQ(ErrorOf([&] { db.Execute(c.sql, dbFailOnError); }), c.error);
      db.Close();
    }
    // The file is opened with plain SQLite, below the DAO layer, so the checks see what was
    // actually written.
    SqliteFile file(path);
    const std::int64_t objects = file.Count("SELECT count(*) FROM sqlite_schema");
    const std::int64_t indexRows = file.Count("SELECT count(*) FROM MSysIndexes");
    // A refused statement must leave exactly the starting schema. The saved query adds no schema
    // object of its own, so the count stays at the six catalog tables plus Orders, and no index
    // row appears.
    if (c.error != 0) {
      // The six catalog tables and Orders.
      EXPECT_EQ(objects, 7);
      EXPECT_EQ(indexRows, 0);
    } else {
      EXPECT_GT(objects + indexRows, 6);
    }
    // integrity_check returns the single text "ok" only when the file has no structural damage.
    EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
  }
}

// Each declared type is the DAO word followed by an affinity name. SQLite picks affinity from
// substrings: for example "Currency BLOB" holds no INT, CHAR, CLOB, TEXT, REAL, FLOA or DOUB, so
// it gets BLOB affinity, while "Byte INTEGER" contains INT and gets INTEGER.
TEST_F(DaoFixture, EachTypeWordIsKeptWithTheAffinityThatHoldsItsValues) {
  m_db.Execute(kAllTypes, dbFailOnError);
  const auto rows = File().Rows("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('All Types')");
  const char* expected[][2] = {
      {"f1", "YesNO INTEGER"}, {"f2", "Byte INTEGER"}, {"f3", "Integer INTEGER"}, {"f4", "Long INTEGER"},
      {"f5", "Currency BLOB"}, {"f6", "float REAL"},   {"f7", "double REAL"},     {"f8", "date TEXT"},
      {"f9", "binary BLOB"},   {"f10", "text TEXT"},   {"f11", "OleObject BLOB"}, {"f12", "Memo TEXT"},
      {"f13", "Decimal BLOB"},
  };
  // ASSERT ends the test here, so the loop never indexes past the rows that were returned.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0].text, U16(expected[i][0]));
    EXPECT_EQ(rows[i][1].text, U16(expected[i][1]));
    // Only yes/no has a default: a field never set reads 0.
    EXPECT_EQ(rows[i][2].integer, i == 0 ? 1 : 0);
    EXPECT_EQ(rows[i][3].text, i == 0 ? u"0" : u"");
  }
}

TEST_F(DaoFixture, ATableHoldsAtMost255Fields) {
  // The statement for n fields, for example n = 2, is "Create TABLE  [T2]([f0] text,[f1] text)".
  // The table name carries the count, so the two statements never clash.
  auto statement = [](int fields) {
    std::u16string sql = u"Create TABLE  [T" + U16(std::to_string(fields)) + u"](";
    for (int i = 0; i < fields; ++i) sql += (i ? u",[f" : u"[f") + U16(std::to_string(i)) + u"] text";
    return sql + u")";
  };
  EXPECT_EQ(ErrorOf([&] { m_db.Execute(statement(255)); }), 0);
  // The 256-field statement is refused as a whole, so no table T256 is left behind, as the last
  // check confirms.
  EXPECT_EQ(ErrorOf([&] { m_db.Execute(statement(256)); }), DaoErrorTooManyFields);
  auto& file = File();
  EXPECT_EQ(file.Count("SELECT count(*) FROM pragma_table_info('T255')"), 255);
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE name = 'T256'"), 0);
}

// Names are one name when they are equal under case folding of every letter.
TEST(DaoExecute, TableNamesAreComparedIgnoringCaseForAllLetters) {
  struct Case {
    const char16_t* first;
    const char16_t* second;
    bool same;
  };
  const Case cases[] = {
      {u"orders", u"ORDERS", true},
      {u"\u00C4rger", u"\u00E4RGER", true},  // Ärger, äRGER
      {u"\u03A3\u0399\u03A3\u03A5\u03A6\u039F\u03A3", u"\u03C3\u03B9\u03C3\u03C5\u03C6\u03BF\u03C2",
       true},                                                                                    // final sigma
      {u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u041C\u041E\u0421\u041A\u0412\u0410", true},  // Cyrillic
      {u"\U00010400", u"\U00010428", true},  // Deseret, outside the BMP
      {u"\u212A", u"k", true},               // Kelvin sign
      {u"Stra\u00DFe", u"STRASSE", false},   // ß has no one-letter capital
      {u"I", u"\u0131", false},              // dotless i
      {u"a\xD800", u"A\xD800", true},        // an unpaired surrogate stays
      {u"a\xD800", u"a\xDC00", false},
  };
  for (const Case& c : cases) {
    // A new folder and database for each case, so a name created by one case cannot collide with
    // the next.
    TempDir dir;
    CDaoDatabase db;
    db.Create(U16(dir.File("db.mdb")));
    db.Execute(u"Create TABLE  [" + std::u16string(c.first) + u"]([x] text)");
    // Both arms are long so the conditional has one type matching ErrorOf's result.
    EXPECT_EQ(ErrorOf([&] { db.Execute(u"Create TABLE  [" + std::u16string(c.second) + u"]([x] text)"); }),
              c.same ? long{DaoErrorTableExists} : 0L)
        << "case " << (&c - cases);
    // The writer decides names under the same comparison.
    EXPECT_EQ(DaoNameKey(c.first) == DaoNameKey(c.second), c.same) << "case " << (&c - cases);
  }
}

// An index is stored in SQLite as "table.index", so the same index name can appear on two tables
// without clashing.
TEST_F(DaoFixture, IndexNamesArePerTableAndMappedToSqliteNames) {
  m_db.Execute(u"Create TABLE  [A]([x] Long,[y] text)");
  m_db.Execute(u"Create TABLE  [B]([x] Long)");
  m_db.Execute(u"CREATE INDEX PrimaryKey ON A (x , y )");
  m_db.Execute(u"CREATE INDEX PrimaryKey ON B (x )");
  // Index names are compared without case within one table, so primarykey clashes with PrimaryKey
  // on A.
  EXPECT_EQ(ErrorOf([&] { m_db.Execute(u"CREATE UNIQUE INDEX primarykey ON A (y)"); }), DaoErrorIndexExists);
  // A table named like the SQLite name of an index is stored under another.
  m_db.Execute(u"Create TABLE  [a.PrimaryKey]([z] text)");

  auto& file = File();
  // Sorting by name puts "A.PrimaryKey" before "B.PrimaryKey".
  const auto indexes = file.Rows("SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index' ORDER BY name");
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_EQ(indexes[0][0].text, u"A.PrimaryKey");
  EXPECT_EQ(indexes[0][1].text, u"A");
  EXPECT_EQ(indexes[1][0].text, u"B.PrimaryKey");
  // MSysIndexes has one row per indexed field, and icolumn is that field's 0-based position.
  // Sorted by table and then position, the rows are A/x/0, A/y/1, B/x/0, so only row 1 has icolumn
  // 1.
  const auto rows = file.Rows(
      "SELECT szObject, szIndex, szStoredIndex, szColumn, icolumn, fUnique, fPrimary FROM MSysIndexes"
      " ORDER BY szObject, icolumn");
  ASSERT_EQ(rows.size(), 3u);
  const char* expected[][4] = {{"A", "PrimaryKey", "A.PrimaryKey", "x"},
                               {"A", "PrimaryKey", "A.PrimaryKey", "y"},
                               {"B", "PrimaryKey", "B.PrimaryKey", "x"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rows[i][k].text, U16(expected[i][k]));
    EXPECT_EQ(rows[i][4].integer, i == 1 ? 1 : 0);
    // A plain CREATE INDEX is neither unique nor primary, even when it is named PrimaryKey.
    EXPECT_EQ(rows[i][5].integer, 0);
    EXPECT_EQ(rows[i][6].integer, 0);
  }
  // SQLite compares names without ASCII case, so "a.PrimaryKey" clashes with the index
  // "A.PrimaryKey" and is stored under the first free name with a _1 suffix.
  EXPECT_EQ(file.Value("SELECT szStoredName FROM MSysStoredNames WHERE szObject = 'a.PrimaryKey'").text,
            u"a.PrimaryKey_1");
  // The renamed table exists under its stored name and holds no rows.
  EXPECT_EQ(file.Count("SELECT count(*) FROM \"a.PrimaryKey_1\""), 0);
}

// Table K has a Long id, a text code and a yes/no flag.
class DaoKeys : public DaoFixture {
 protected:
  void SetUp() override {
    DaoFixture::SetUp();
    m_db.Execute(u"Create TABLE  [K]([id] Long,[code] text,[flag] YesNO)");
  }
  // A null pointer leaves that field unset, so it stays null. The flag is never set and reads as
  // its default 0.
  void AddRows(const std::vector<std::pair<const char16_t*, const char16_t*>>& rows) {
    CDaoRecordset rs(&m_db);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [K]");
    for (const auto& [id, code] : rows) {
      rs.AddNew();
      if (id) rs.SetFieldValue(u"id", id);
      if (code) rs.SetFieldValue(u"code", code);
      rs.Update();
    }
    rs.Close();
  }
  // Runs the statement with no options and returns its error number, 0 on success.
  long Execute(const std::u16string& sql) {
    return ErrorOf([&] { m_db.Execute(sql); });
  }
};

TEST_F(DaoKeys, APrimaryKeyOverDuplicatesOrNullsIsRefusedAndLeavesNoTrace) {
  // The rows are (1,a), (1,b) and (2,null). id repeats 1; code holds a null; (id, code) is
  // distinct but holds a null; (id, flag) gives (1,0) twice.
  AddRows({{u"1", u"a"}, {u"1", u"b"}, {u"2", nullptr}});
  EXPECT_EQ(Execute(u"ALTER TABLE K ADD PRIMARY KEY (id )"), DaoErrorDuplicateValues);
  EXPECT_EQ(Execute(u"ALTER TABLE K ADD PRIMARY KEY (code )"), DaoErrorNullInPrimaryKey);
  EXPECT_EQ(Execute(u"CREATE UNIQUE INDEX u ON K (id)"), DaoErrorDuplicateValues);
  // Over both fields the rows are distinct but one holds a null.
  EXPECT_EQ(Execute(u"ALTER TABLE K ADD PRIMARY KEY (id , code )"), DaoErrorNullInPrimaryKey);
  // A yes/no field is never null.
  EXPECT_EQ(Execute(u"ALTER TABLE K ADD PRIMARY KEY (id, flag)"), DaoErrorDuplicateValues);
  // Every refusal must leave no index row, no SQLite index and all three rows.
  auto& file = File();
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysIndexes"), 0);
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE type = 'index'"), 0);
  EXPECT_EQ(file.Count("SELECT count(*) FROM K"), 3);
}

TEST_F(DaoKeys, OnePrimaryKeyPerTableNamedPrimaryKeyUnlessThatNameIsTaken) {
  AddRows({{u"1", u"a"}, {u"2", u"b"}});
  // This plain index takes the name PrimaryKey, so the primary key created next is named
  // PrimaryKey1, as the MSysIndexes rows show.
  EXPECT_EQ(Execute(u"CREATE INDEX PrimaryKey ON K (id )"), 0);
  EXPECT_EQ(Execute(u"ALTER TABLE K ADD PRIMARY KEY (id )"), 0);
  EXPECT_EQ(Execute(u"ALTER TABLE K ADD PRIMARY KEY (code )"), DaoErrorPrimaryKeyExists);
  // PrimaryKey1 is now taken by the key itself.
  EXPECT_EQ(Execute(u"CREATE INDEX PrimaryKey1 ON K (code )"), DaoErrorIndexExists);

  // With the key in place a record needs its key field and a new value.
  CDaoRecordset rs(&m_db);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [K]");
  rs.AddNew();
  rs.SetFieldValue(u"code", u"no key");
  // The only field set is code, so the key field id stays null and the record is refused.
  EXPECT_EQ(ErrorOf([&] { rs.Update(); }), DaoErrorNullInPrimaryKey);
  rs.AddNew();
  rs.SetFieldValue(u"id", u"2");
  // id 2 is already held by the second added row.
  EXPECT_EQ(ErrorOf([&] { rs.Update(); }), DaoErrorDuplicateValues);
  rs.AddNew();
  rs.SetFieldValue(u"id", u"3");
  EXPECT_EQ(ErrorOf([&] { rs.Update(); }), 0);
  rs.Close();

  auto& file = File();
  // rowid order is creation order: the plain index first, then the key.
  const auto rows = file.Rows("SELECT szIndex, szStoredIndex, fUnique, fPrimary FROM MSysIndexes ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].text, u"PrimaryKey");
  EXPECT_EQ(rows[0][3].integer, 0);
  EXPECT_EQ(rows[1][0].text, u"PrimaryKey1");
  EXPECT_EQ(rows[1][1].text, u"K.PrimaryKey1");
  EXPECT_EQ(rows[1][2].integer, 1);
  EXPECT_EQ(rows[1][3].integer, 1);
  // Count yields the single value the query returns, here the index's unique flag rather than a
  // row count.
  EXPECT_EQ(file.Count("SELECT \"unique\" FROM pragma_index_list('K') WHERE name = 'K.PrimaryKey1'"), 1);
  EXPECT_EQ(file.Count("SELECT count(*) FROM K"), 3);
}

// CREATE INDEX ... WITH PRIMARY makes one unique index, recorded as primary,
// under the index's own name: no second index named "PrimaryKey" beside it.
TEST_F(DaoKeys, WithPrimaryMakesTheNamedIndexThePrimaryKey) {
  // The rows are (1,a), (2,a) and (2,b). id alone repeats 2, but (code, id) gives (a,1), (a,2) and
  // (b,2), all distinct.
  AddRows({{u"1", u"a"}, {u"2", u"a"}, {u"2", u"b"}});
  EXPECT_EQ(Execute(u"CREATE INDEX [Key] ON [K] ([id]) WITH PRIMARY"), DaoErrorDuplicateValues);
  EXPECT_EQ(Execute(u"CREATE INDEX [Key] ON [K] ([code], [id]) WITH PRIMARY"), 0);
  EXPECT_EQ(Execute(u"CREATE UNIQUE INDEX [Other] ON [K] ([id], [code]) WITH PRIMARY"), DaoErrorPrimaryKeyExists);
  EXPECT_EQ(Execute(u"ALTER TABLE [K] ADD PRIMARY KEY ([id])"), DaoErrorPrimaryKeyExists);
  auto& file = File();
  // A two-field key gives two rows. Both are unique and primary even though the statement that
  // made them did not say UNIQUE.
  const auto rows = file.Rows(
      "SELECT szIndex, szStoredIndex, szColumn, icolumn, fUnique, fPrimary FROM MSysIndexes"
      " ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k][0].text, u"Key");
    EXPECT_EQ(rows[k][1].text, u"K.Key");
    EXPECT_EQ(rows[k][3].integer, static_cast<std::int64_t>(k));
    EXPECT_EQ(rows[k][4].integer, 1);
    EXPECT_EQ(rows[k][5].integer, 1);
  }
  EXPECT_EQ(rows[0][2].text, u"code");
  EXPECT_EQ(rows[1][2].text, u"id");
  // One SQLite index, unique, with the key's fields in key order.
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE type = 'index'"), 1);
  EXPECT_EQ(file.Count("SELECT \"unique\" FROM pragma_index_list('K') WHERE name = 'K.Key'"), 1);
  // seqno is each field's position in the SQLite index, which must follow the key's field order,
  // code then id.
  const auto columns = file.Rows("SELECT name FROM pragma_index_info('K.Key') ORDER BY seqno");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0][0].text, u"code");
  EXPECT_EQ(columns[1][0].text, u"id");
}

// Names reach SQLite quoted; where SQLite cannot hold a name the table or field
// is stored under another, listed in MSysStoredNames, and still found by its own.
TEST_F(DaoFixture, NamesSqliteCannotHoldAreStoredUnderListedNames) {
  struct Case {
    std::u16string table;
    std::u16string stored;
  };
  // A one-unit NUL string. A literal such as u"a\0b" used as a char16_t pointer would end at the
  // NUL, so names are joined from pieces.
  const std::u16string nul(1, u'\0');
  const Case cases[] = {
      {u"x\"); DROP TABLE Orders; --", u"x\"); DROP TABLE Orders; --"},
      {u"'quoted' \"name\"", u"'quoted' \"name\""},
      {u"sqlite_master", u"_sqlite_master"},
      {u"SQLITE_x", u"_SQLITE_x"},
      {u"msysqueries", u"msysqueries_1"},
      {u"a" + nul + u"b", u"a\uFFFDb"},
      {u"a\uFFFDb", u"a\uFFFDb_1"},
      {u"lone\xDC00", u"lone\uFFFD"},
      {u"pair\U0001F600", u"pair\U0001F600"},
      {u"x\uFFFEy\uFFFF", u"x\uFFFDy\uFFFD"},
      {u"\uFEFFbom", u"\uFEFFbom"},
      {u"\uFFFEswapped", u"\uFFFDswapped"},
  };
  // The first case's name holds text that would end a statement and drop Orders if it were spliced
  // in unquoted. The count after the loop shows that Orders is still there.
  m_db.Execute(u"Create TABLE  [Orders]([id] Long)");
  for (const Case& c : cases) {
    EXPECT_EQ(
        ErrorOf([&] { m_db.Execute(u"Create TABLE  [" + c.table + u"]([a" + nul + u"b] text,[a\uFFFDb] text)"); }), 0);
    CDaoRecordset rs(&m_db);
    // The recordset opens the table and sets its fields by their own names, not by their stored
    // ones.
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [" + c.table + u"]");
    rs.AddNew();
    rs.SetFieldValue(u"a" + nul + u"b", u"first");
    rs.SetFieldValue(u"a\uFFFDb", u"second");
    rs.Update();
  }

  auto& file = File();
  EXPECT_EQ(file.Count("SELECT count(*) FROM Orders"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    const std::u16string stored =
        file.Value("SELECT szStoredName FROM MSysStoredNames WHERE szObject = ?1 AND szColumn IS NULL", {c.table}).text;
    EXPECT_EQ(stored.empty() ? c.table : stored, c.stored);
    // The two fields: one renamed, listed under the table's own name.
    EXPECT_EQ(file.Value("SELECT szStoredName FROM MSysStoredNames WHERE szObject = ?1 AND szColumn = ?2",
                         {c.table, u"a" + nul + u"b"})
                  .text,
              u"a\uFFFDb");
    EXPECT_EQ(file.Value("SELECT szStoredName FROM MSysStoredNames WHERE szObject = ?1 AND szColumn = ?2",
                         {c.table, u"a\uFFFDb"})
                  .text,
              u"a\uFFFDb_1");
    // Doubles each double quote so the stored name can be used as a quoted SQL identifier, for
    // example x"); becomes x"");.
    std::u16string quoted;
    for (const char16_t ch : c.stored) {
      quoted += ch;
      if (ch == u'"') quoted += ch;
    }
    const auto rows = file.Rows(u"SELECT \"a\uFFFDb\", \"a\uFFFDb_1\" FROM \"" + quoted + u"\"");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, u"first");
    EXPECT_EQ(rows[0][1].text, u"second");
  }
}

}  // namespace
}  // namespace daotest

namespace daotest {
namespace {

// The building of an index over a large table ends when the interrupt check says
// so: the index leaves no trace, the rows added before stay, and the database
// goes on taking changes.
TEST_F(DaoKeys, AnIndexBuildEndsWhenTheInterruptCheckAsksAndOnlyTheIndexIsUndone) {
  // Enough rows that building the index polls the interrupt check at least twice.
  constexpr int kRows = 60000;
  {
    CDaoRecordset rs(&m_db);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [K]");
    for (int i = 0; i < kRows; ++i) {
      rs.AddNew();
      // Every id is distinct, so the unique index would build without the interrupt, and
      // cancellation is its only cause of failure.
      rs.SetFieldValue(u"id", U16(std::to_string(i)));
      rs.Update();
    }
    // The recordset is left open: its rows are still in the transaction.
    int polls = 0;
    // The check returns false on its first poll and true from the second, so the build starts and
    // is then stopped.
    m_db.SetInterruptCheck([&] { return ++polls >= 2; });
    EXPECT_EQ(Execute(u"CREATE UNIQUE INDEX u ON K (id)"), DaoErrorCanceled);
    EXPECT_GE(polls, 2);
    // Removing the check lets the next statement run to its end.
    m_db.SetInterruptCheck(nullptr);
    // The code index accepts the rows even though all their codes are null, which shows that the
    // database still takes changes after the cancel.
    EXPECT_EQ(Execute(u"CREATE INDEX c ON K (code)"), 0);
    rs.Close();
  }
  auto& file = File();
  // All rows survive, and only the index on code is recorded, both in MSysIndexes and in SQLite.
  EXPECT_EQ(file.Count("SELECT count(*) FROM K"), kRows);
  EXPECT_EQ(file.Count("SELECT count(*) FROM MSysIndexes"), 1);
  EXPECT_EQ(file.Count("SELECT count(*) FROM sqlite_schema WHERE type = 'index'"), 1);
  EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
}

}  // namespace
}  // namespace daotest
