// Saved queries (CDaoQueryDef) and relations (CreateRelation), kept in the
// catalog tables MSysQueries and MSysRelationships.

#include "DaoTestSupport.h"

namespace daotest {
namespace {

// The writer's placeholder for a refused query: the query's SQL without its
// single quotes inside a fixed head and tail.
std::u16string Placeholder(std::u16string sql) {
  // Every single quote is removed first, so the embedded SQL cannot close the literal that the
  // fixed tail opens; e.g. "SELECT 'x'" becomes "SELECT x".
  std::erase(sql, u'\'');
  // The space before the final quote belongs to the fixed tail, so " SELECT a ;" ends up as "...='
  // SELECT a ; ' ));".
  return u"SELECT * FROM [correct it] WHERE ((('Original SQL')='" + sql + u" ' ));";
}

// Each case creates a query named Q0, Q1, … after its position. A zero error means Create opened
// the object and Append stored it. Any other code means nothing reached MSysQueries.
TEST_F(DaoFixture, SavedQuerySqlPassesASmallSyntaxCheck) {
  struct Case {
    std::u16string sql;
    long error;
  };
  // Accepted texts include odd spacing, doubled quotes, and brackets or parentheses inside quotes.
  // Placeholders pass because their stray brackets sit inside the stripped literal.
  // InvalidStatement covers empty text and text whose first word is not a statement keyword
  // standing alone ("SELECTED", "SELECT1", "EXEC"). QuerySyntax covers unclosed quotes or brackets
  // and parentheses that do not pair up.
  const Case cases[] = {
      {u" SELECT Orders.Id, Orders.Total AS Sum  FROM Orders ;", 0},
      {u" SELECT * ;", 0},
      {u" SELECT * WHERE ;", 0},
      {u" UPDATE A SET f=1, g=2 WHERE A.id=3;", 0},
      {u" INSERT INTO T SELECT * FROM U;", 0},
      {u" DELETE  FROM T WHERE (a = 1);", 0},
      {u"TRANSFORM Sum(x) SELECT a FROM t GROUP BY a PIVOT b;", 0},
      {u"PARAMETERS [Start] DateTime; SELECT * FROM t WHERE d > [Start];", 0},
      {u"(SELECT a FROM t) UNION (SELECT b FROM u);", 0},
      {u"SELECT 'it''s', \"say \"\"hi\"\"\", '[', \"(\" FROM [a (b]", 0},
      {u"select*from t", 0},
      {Placeholder(u" SELECT [a FROM \"b WHERE (c = 'x' ;"), 0},
      {Placeholder(u" SELECT a) FROM ]]] ;"), 0},
      {u"", DaoErrorInvalidStatement},
      {u"   ", DaoErrorInvalidStatement},
      {u"a, b  FROM t;", DaoErrorInvalidStatement},
      {u"SELECTED a FROM t", DaoErrorInvalidStatement},
      {u"SELECT1 FROM t", DaoErrorInvalidStatement},
      {u"EXEC proc", DaoErrorInvalidStatement},
      {u"SELECT 'unclosed FROM t", DaoErrorQuerySyntax},
      {u"SELECT \"unclosed FROM t", DaoErrorQuerySyntax},
      {u"SELECT 'a''' FROM 't''", DaoErrorQuerySyntax},
      {u"SELECT [unclosed FROM t", DaoErrorQuerySyntax},
      {u"SELECT a] FROM t", DaoErrorQuerySyntax},
      {u"SELECT (a FROM t", DaoErrorQuerySyntax},
      {u"SELECT a) FROM (t", DaoErrorQuerySyntax},
  };
  // The name is built inside the lambda before Create runs, so n advances even when Create throws
  // and Qk always matches case k.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    CDaoQueryDef query(&m_db);
    EXPECT_EQ(ErrorOf([&] { query.Create(U16("Q" + std::to_string(n++)), c.sql); }), c.error);
    // A refused Create leaves the object closed.
    EXPECT_EQ(query.IsOpen(), c.error == 0);
    // Only accepted queries are appended; refused ones must leave no catalog row.
    if (c.error == 0) query.Append();
    // Close is called whether or not Create opened the object.
    query.Close();
  }
  auto& file = File();
  // Names are rebuilt in the same order, so each case looks up its own row.
  n = 0;
  for (const Case& c : cases) {
    const auto rows = file.Rows("SELECT SQL FROM MSysQueries WHERE Name = 'Q" + std::to_string(n++) + "'");
    // ASSERT stops the test before rows[0] is read when the row is missing.
    ASSERT_EQ(rows.size(), c.error == 0 ? 1u : 0u);
    if (c.error == 0) {
      // The SQL is kept exactly as given, including leading spaces and the placeholder head.
      EXPECT_EQ(rows[0][0].text, c.sql);
    }
  }
}

// The writer's sequence: a refused query is stored again as a placeholder under
// its name; a name already held by a table or a query is refused at Append.
TEST_F(DaoFixture, SavedQueriesShareTheirNamesWithTablesAndAreKeptAsGiven) {
  m_db.Execute(u"Create TABLE  [Orders]([id] Long)");
  // save tries the SQL first. Only on failure does it retry the same name with Placeholder(sql).
  // It returns both error codes, or {0,0} when the first try worked.
  auto save = [&](const std::u16string& name, const std::u16string& sql) {
    long first = ErrorOf([&] {
      CDaoQueryDef query(&m_db);
      query.Create(name, sql);
      query.Append();
      query.Close();
    });
    if (first == 0) return std::pair<long, long>{0, 0};
    long second = ErrorOf([&] {
      CDaoQueryDef query(&m_db);
      query.Create(name, Placeholder(sql));
      query.Append();
      query.Close();
    });
    return std::pair<long, long>{first, second};
  };
  // The first try fails on the unbalanced parenthesis and quote. The placeholder strips the quote
  // before Orders and is stored.
  EXPECT_EQ(save(u"Broken", u" SELECT (a FROM 'Orders ;"), std::make_pair(long{DaoErrorQuerySyntax}, 0L));
  EXPECT_EQ(save(u"\u00C4rger", u" SELECT * FROM Orders ;"), std::make_pair(0L, 0L));
  // This name differs from "Ärger" only in letter case, including the non-ASCII letters, and both
  // tries are refused. So name matching folds case beyond ASCII.
  EXPECT_EQ(save(u"\u00E4RGER", u" SELECT id FROM Orders ;"),
            std::make_pair(long{DaoErrorTableExists}, long{DaoErrorTableExists}));
  // Query names collide with table names too, ignoring case.
  EXPECT_EQ(save(u"ORDERS", u" SELECT * FROM Orders ;"),
            std::make_pair(long{DaoErrorTableExists}, long{DaoErrorTableExists}));
  // The reverse also holds: a table cannot take a stored query's name, in any case.
  EXPECT_EQ(ErrorOf([&] { m_db.Execute(u"Create TABLE  [BROKEN]([x] text)"); }), DaoErrorTableExists);
  // An empty name is refused on both tries, before any SQL is checked.
  EXPECT_EQ(save(u"", u" SELECT * ;"), std::make_pair(long{DaoErrorInvalidName}, long{DaoErrorInvalidName}));

  CDaoQueryDef query(&m_db);
  // Append before Create reports a closed object.
  EXPECT_EQ(ErrorOf([&] { query.Append(); }), DaoErrorObjectClosed);
  query.Create(u"Twice", u"SELECT 1");
  query.Append();
  // Appending the same object again is refused because its name is now stored.
  EXPECT_EQ(ErrorOf([&] { query.Append(); }), DaoErrorTableExists);
  query.Close();
  // After Close, Append reports a closed object again.
  EXPECT_EQ(ErrorOf([&] { query.Append(); }), DaoErrorObjectClosed);

  // The rows are read in rowid order, which here is the order the queries were appended.
  const auto rows = File().Rows("SELECT Name, SQL FROM MSysQueries ORDER BY rowid");
  // Only Broken (as placeholder), Ärger and Twice are stored; every other refused save left
  // nothing behind.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].text, u"Broken");
  EXPECT_EQ(rows[0][1].text, u"SELECT * FROM [correct it] WHERE ((('Original SQL')=' SELECT (a FROM Orders ; ' ));");
  EXPECT_EQ(rows[1][0].text, u"\u00C4rger");
  EXPECT_EQ(rows[1][1].text, u" SELECT * FROM Orders ;");
  EXPECT_EQ(rows[2][0].text, u"Twice");
}

// Both tables share OrderID. Orders also has Customer, so one relation can point a table at
// itself.
class DaoRelations : public DaoFixture {
 protected:
  void SetUp() override {
    DaoFixture::SetUp();
    m_db.Execute(u"Create TABLE  [Orders]([OrderID] Long,[Customer] text)");
    m_db.Execute(u"Create TABLE  [Order Details]([OrderID] Long,[Qty] Integer)");
  }
};

// Each case passes one field pair. Only the three cases with error 0 may add rows.
TEST_F(DaoRelations, RelationsAreRecordedLikeTheEnginesRelationshipsTable) {
  struct Case {
    const char16_t* name;
    const char16_t* table;
    const char16_t* foreignTable;
    long attributes;
    const char16_t* field;
    const char16_t* foreignField;
    long error;
  };
  // Argument order is name, table, foreign table, attributes, field, foreign field. "SELF" repeats
  // "Self" ignoring case. The Missing cases each name one unknown foreign table, table, foreign
  // field or field, in that order.
  const Case cases[] = {
      {u"OrdersOrder Details", u"Orders", u"Order Details", 0x1000100, u"OrderID", u"OrderID", 0},
      // Names are found ignoring case and recorded as created.
      {u"Self", u"ORDERS", u"orders", 2, u"orderid", u"CUSTOMER", 0},
      {u"Negative", u"Orders", u"Order Details", -1, u"OrderID", u"Qty", 0},
      {u"SELF", u"Orders", u"Order Details", 0, u"OrderID", u"OrderID", DaoErrorObjectExists},
      {u"", u"Orders", u"Order Details", 0, u"OrderID", u"OrderID", DaoErrorInvalidName},
      {u"Missing table", u"Orders", u"Details", 0, u"OrderID", u"OrderID", DaoErrorItemNotFound},
      {u"Missing primary", u"Order", u"Order Details", 0, u"OrderID", u"OrderID", DaoErrorItemNotFound},
      {u"Missing field", u"Orders", u"Order Details", 0, u"OrderID", u"Order", DaoErrorItemNotFound},
      {u"Missing key", u"Orders", u"Order Details", 0, u"ID", u"OrderID", DaoErrorItemNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        ErrorOf([&] { m_db.CreateRelation(c.name, c.table, c.foreignTable, c.attributes, c.field, c.foreignField); }),
        c.error);
  }
  // ccolumn and icolumn are read together with each pair's names.
  const auto rows = File().Rows(
      "SELECT szRelationship, szObject, szColumn, szReferencedObject, szReferencedColumn, grbit, ccolumn, icolumn"
      " FROM MSysRelationships ORDER BY rowid");
  // Each row lists the foreign side first (szObject, szColumn), then the referenced side. Names
  // take the catalog's own case, e.g. "ORDERS"/"orderid" become "Orders"/"OrderID".
  const char16_t* expected[][5] = {
      {u"OrdersOrder Details", u"Order Details", u"OrderID", u"Orders", u"OrderID"},
      {u"Self", u"Orders", u"Customer", u"Orders", u"OrderID"},
      {u"Negative", u"Order Details", u"Qty", u"Orders", u"OrderID"},
  };
  // The attributes come back unchanged as grbit, -1 included.
  const long grbits[] = {0x1000100, 2, -1};
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(rows[i][k].text, expected[i][k]);
    EXPECT_EQ(rows[i][5].integer, grbits[i]);
    // A single pair gives ccolumn 1 and icolumn 0.
    EXPECT_EQ(rows[i][6].integer, 1);
    EXPECT_EQ(rows[i][7].integer, 0);
  }
}

// A relation over several field pairs is one relation: one row per pair, in
// key order, each with the number of pairs and its place.
TEST_F(DaoRelations, ARelationOverFieldPairsIsRecordedPairByPair) {
  m_db.Execute(u"Create TABLE  [Lines]([Order] Long,[Line] Integer,[Text] Memo)");
  m_db.Execute(u"Create TABLE  [Notes]([OrderRef] Long,[LineRef] Integer)");
  EXPECT_EQ(ErrorOf([&] {
              // "lines" is found ignoring case. The pairs are passed Line before Order, the
              // reverse of the table's column order.
              m_db.CreateRelation(u"LinesNotes", u"lines", u"Notes", 4096,
                                  std::vector<std::u16string>{u"Line", u"Order"},
                                  std::vector<std::u16string>{u"LineRef", u"OrderRef"});
            }),
            0);
  struct Case {
    std::vector<std::u16string> fields, foreignFields;
    long error;
  };
  // Empty lists and lists of unequal length give InvalidArgument. The same field twice ignoring
  // case gives DuplicateField, and an unknown field gives ItemNotFound. Each case gets a fresh
  // name R0, R1, … so a name clash cannot hide its error.
  const Case refused[] = {
      {{}, {}, DaoErrorInvalidArgument},
      {{u"Order", u"Line"}, {u"OrderRef"}, DaoErrorInvalidArgument},
      {{u"Order", u"order"}, {u"OrderRef", u"LineRef"}, DaoErrorDuplicateField},
      {{u"Order", u"Missing"}, {u"OrderRef", u"LineRef"}, DaoErrorItemNotFound},
  };
  int n = 0;
  for (const Case& c : refused) {
    EXPECT_EQ(ErrorOf([&] {
                m_db.CreateRelation(u"R" + U16(std::to_string(n++)), u"Lines", u"Notes", 0, c.fields, c.foreignFields);
              }),
              c.error);
  }
  const auto rows = File().Rows(
      "SELECT szRelationship, szObject, szColumn, szReferencedObject, szReferencedColumn, grbit, ccolumn, icolumn"
      " FROM MSysRelationships ORDER BY rowid");
  // Only LinesNotes has rows; the refused relations left no partial rows.
  ASSERT_EQ(rows.size(), 2u);
  // Rows follow the order the pairs were passed, not the columns' order in Lines.
  const char16_t* expected[][5] = {
      {u"LinesNotes", u"Notes", u"LineRef", u"Lines", u"Line"},
      {u"LinesNotes", u"Notes", u"OrderRef", u"Lines", u"Order"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(rows[i][k].text, expected[i][k]);
    EXPECT_EQ(rows[i][5].integer, 4096);
    // ccolumn is the pair count on every row, and icolumn is each row's place, 0 then 1.
    EXPECT_EQ(rows[i][6].integer, 2);
    EXPECT_EQ(rows[i][7].integer, static_cast<std::int64_t>(i));
  }
}

}  // namespace
}  // namespace daotest
