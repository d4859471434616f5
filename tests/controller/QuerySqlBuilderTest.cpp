#include "catalog/QuerySqlBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "support/Layers.h"

namespace {

constexpr std::int32_t kId = -2147483600;

// One MSysQueries row of the query kId.
QueryRow Row(QueryAttribute attribute, std::u16string name1 = {}, std::u16string name2 = {},
             std::u16string expression = {}, std::int32_t flag = 0) {
  QueryRow row;
  row.Attribute = static_cast<std::int32_t>(attribute);
  row.Name1 = std::move(name1);
  row.Name2 = std::move(name2);
  row.Expression = std::move(expression);
  row.Flag = flag;
  row.ObjectId = kId;
  return row;
}

QueryRow TypeRow(QueryType queryType, std::u16string target = {}) {
  return Row(QueryAttribute::QueryType, std::move(target), {}, {}, static_cast<std::int32_t>(queryType));
}
QueryRow OptionRow(std::int32_t flags, std::u16string top = {}) {
  return Row(QueryAttribute::Option, std::move(top), {}, {}, flags);
}
QueryRow Table(std::u16string name, std::u16string alias = {}) {
  return Row(QueryAttribute::Table, std::move(name), std::move(alias));
}
QueryRow Column(std::u16string expression, std::u16string alias = {}, std::int32_t flag = 0) {
  return Row(QueryAttribute::Column, std::move(alias), {}, std::move(expression), flag);
}
QueryRow Join(std::u16string left, std::u16string right, std::u16string condition, std::int32_t joinType) {
  return Row(QueryAttribute::Join, std::move(left), std::move(right), std::move(condition), joinType);
}
QueryRow Where(std::u16string condition) { return Row(QueryAttribute::Where, {}, {}, std::move(condition)); }
QueryRow OrderBy(std::u16string expression, std::u16string marker = {}) {
  return Row(QueryAttribute::OrderBy, std::move(marker), {}, std::move(expression));
}
QueryRow UnionPart(std::u16string select, std::u16string marker = {}) {
  return Row(QueryAttribute::Table, {}, std::move(marker), std::move(select));
}

std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

struct SqlCase {
  const char* what;
  std::vector<QueryRow> rows;
  std::optional<QueryType> fromClauseOf;  // set: the FROM text for this query type; else the statement
  std::u16string expected;
};

void Check(const std::vector<SqlCase>& cases) {
  for (const SqlCase& c : cases) {
    QuerySqlBuilder builder;
    std::u16string actual;
    if (c.fromClauseOf) {
      builder.GroupRows(c.rows, kId);
      actual = builder.BuildFromClause(*c.fromClauseOf);
    } else {
      actual = builder.BuildQuerySql(c.rows, kId);
    }
    EXPECT_EQ(Ascii(actual), Ascii(c.expected)) << c.what;
  }
}

}  // namespace

// Whole statements: each case holds the statement its rows must give, with the
// blanks every clause brings along. Comments say what a case shows where the
// rows could lead to a statement with another meaning or to broken SQL.
TEST(QuerySqlBuilderTest, StatementExamples) {
  Check({
      {"select with an alias; the blank before ';' is the empty WHERE part",
       {TypeRow(QueryType::Select), Table(u"Orders"), Column(u"Orders.Id"), Column(u"Orders.Total", u"Sum")},
       {},
       u" SELECT Orders.Id, Orders.Total AS Sum  FROM Orders ;"},
      // The option row's DISTINCT stays when the query-type row names a select.
      {"DISTINCT option with a select query-type row",
       {OptionRow(2), TypeRow(QueryType::Select), Table(u"T"), Column(u"T.a")},
       {},
       u" SELECT  DISTINCT T.a  FROM T ;"},
      {"update: the table comes before the SET list",
       {TypeRow(QueryType::Update), Table(u"A"), Row(QueryAttribute::Column, {}, u"f", u"1"),
        Row(QueryAttribute::Column, {}, u"g", u"2"), Where(u"A.id=3")},
       {},
       u" UPDATE A SET f=1, g=2 WHERE A.id=3;"},
      {"ORDER BY with a descending first column",
       {TypeRow(QueryType::Select), Table(u"T"), Column(u"x"), Column(u"y"), OrderBy(u"x", u"D"), OrderBy(u"y")},
       {},
       u" SELECT x, y  FROM T  ORDER BY x DESC ,y;"},
      {"only \"d\" and \"D\" mark a descending column",
       {TypeRow(QueryType::Select), Table(u"T"), Column(u"x"), OrderBy(u"x", u"desc"), OrderBy(u"y", u" d")},
       {},
       u" SELECT x  FROM T  ORDER BY x,y;"},
      {"only WHERE rows: no table is named, so there is nothing better to write",
       {Where(u"c")},
       {},
       u" SELECT * WHERE c;"},
      {"no rows of a kind the statement reads", {Row(QueryAttribute{0}), Row(QueryAttribute{255})}, {}, u" SELECT * ;"},
      // WHERE rows without a condition add no WHERE part (" WHERE ;" is no SQL).
      {"WHERE rows that are empty or a blank",
       {TypeRow(QueryType::Select), Table(u"T"), Where(u""), Where(u" ")},
       {},
       u" SELECT *  FROM T ;"},
      // A column row without an expression adds nothing to the column list (no ", x").
      {"column row with neither expression nor alias",
       {TypeRow(QueryType::Select), Table(u"T"), Column(u""), Column(u"x")},
       {},
       u" SELECT x  FROM T ;"},
      // A union query is its parts alone: no " SELECT *" in front of the first one.
      {"union query",
       {TypeRow(QueryType::Union), UnionPart(u"SELECT a FROM t1"), UnionPart(u"SELECT b FROM t2")},
       {},
       u" SELECT a FROM t1 UNION SELECT b FROM t2  ;"},
  });
}

// The type cell of a damaged table may hold any number: one that names no query
// type reads as a select query, and a stored statement beside it is not taken.
TEST(QuerySqlBuilderTest, QueryTypesTheEngineDoesNotDefine) {
  for (const std::int32_t type : {0, 10, 0x107, -1, INT32_MIN, INT32_MAX}) {
    const QueryRow typeRow = Row(QueryAttribute::QueryType, {}, {}, u"DROP TABLE T", type);
    QuerySqlBuilder builder;
    EXPECT_EQ(Ascii(builder.BuildQuerySql({typeRow, Table(u"T"), Column(u"T.a")}, kId)), " SELECT T.a  FROM T ;")
        << type;
  }
}

// The FROM part on its own: table rows, aliases and the tree of joins.
TEST(QuerySqlBuilderTest, FromClauseExamples) {
  Check({
      {"no table rows and no join rows", {}, QueryType::Select, u""},
      // Without table rows the join rows still name their tables: no bare "  FROM ".
      {"join rows without table rows",
       {Join(u"A", u"B", u"c1", 1)},
       QueryType::Select,
       u"  FROM A INNER JOIN B ON c1 "},
      {"one table", {Table(u"Orders")}, QueryType::Select, u"  FROM Orders"},
      {"one table with an alias", {Table(u"Orders", u"O")}, QueryType::Select, u"  FROM Orders  AS  O"},
      {"two tables", {Table(u"A"), Table(u"B")}, QueryType::Select, u"  FROM A,B"},
      {"table rows without a name add nothing", {Table(u""), Table(u" "), Table(u"A")}, QueryType::Select, u"  FROM A"},
      {"update: the bare table list", {Table(u"A")}, QueryType::Update, u"A"},
      {"union parts",
       {UnionPart(u"SELECT a FROM t1"), UnionPart(u"SELECT b FROM t2")},
       QueryType::Union,
       u"SELECT a FROM t1 UNION SELECT b FROM t2 "},
      {"one join",
       {Table(u"A"), Table(u"B"), Join(u"A", u"B", u"A.id = B.id", 1)},
       QueryType::Select,
       u"  FROM A INNER JOIN B ON A.id = B.id "},
      {"a join of a join",
       {Table(u"A"), Table(u"B"), Table(u"C"), Join(u"A", u"B", u"c1", 1), Join(u"B", u"C", u"c2", 2)},
       QueryType::Select,
       u"  FROM (A INNER JOIN B ON c1 )  LEFT JOIN C ON c2 "},
      // Two conditions of one pair of tables are joined with AND, each in its parentheses.
      {"two conditions of one pair",
       {Table(u"A"), Table(u"B"), Join(u"A", u"B", u"c1", 1), Join(u"A", u"B", u"c2", 1)},
       QueryType::Select,
       u"  FROM A INNER JOIN B ON (c2) AND (c1) "},
      // X, which joins no one, and C, after the last join, are still in the list.
      {"tables outside every join",
       {Table(u"A"), Table(u"X"), Table(u"B"), Table(u"C"), Join(u"A", u"B", u"c1", 1)},
       QueryType::Select,
       u"  FROM A INNER JOIN B ON c1 ,X,C"},
      {"alias of the first table",
       {Table(u"A", u"a"), Table(u"B"), Join(u"a", u"B", u"c1", 1)},
       QueryType::Select,
       u"  FROM A AS a INNER JOIN B ON c1 "},
      // B, which joins no one, is still in the list.
      {"first table without a name",
       {Table(u""), Table(u"B"), Table(u"C"), Join(u"C", u"D", u"c1", 1)},
       QueryType::Select,
       u"  FROM B,C INNER JOIN D ON c1 "},
      // A left table that has no table row is taken from the join row, and every name stays whole.
      {"left table of the join is no table row",
       {Table(u"Orders"), Join(u"Customers", u"Orders", u"c", 1)},
       QueryType::Select,
       u"  FROM Customers INNER JOIN Orders ON c "},
      // A join of an unknown kind after a join still nests it in balanced parentheses.
      {"join type outside 1 to 3 after a join",
       {Table(u"A"), Table(u"B"), Table(u"C"), Join(u"A", u"B", u"c1", 1), Join(u"B", u"C", u"c2", 7)},
       QueryType::Select,
       u"  FROM (A INNER JOIN B ON c1 )  INNER JOIN C ON c2 "},
      // With no join before it, the kind of join is unknown and is not guessed: the
      // text cannot be read as a join, so it is never stored with another meaning.
      {"join type outside 1 to 3 with no join before",
       {Table(u"A"), Table(u"B"), Join(u"A", u"B", u"c1", 0)},
       QueryType::Select,
       u"  FROM AB ON c1 "},
      // The first join starts at its own left table, not at the first stored table (no "A INNER JOIN C").
      {"first join does not start at the first table",
       {Table(u"A"), Table(u"B"), Table(u"C"), Join(u"B", u"C", u"c1", 1)},
       QueryType::Select,
       u"  FROM A,B INNER JOIN C ON c1 "},
      // A right-hand table with an alias keeps its table name before the alias.
      {"right-hand table with an alias",
       {Table(u"T"), Table(u"T", u"T2"), Join(u"T", u"T2", u"T.p=T2.id", 2)},
       QueryType::Select,
       u"  FROM T LEFT JOIN T AS T2 ON T.p=T2.id "},
      {"a join whose right side is a join keeps the stored nesting",
       {Table(u"A"), Table(u"B"), Table(u"C"), Join(u"B", u"C", u"c1", 2), Join(u"A", u"B", u"c2", 1)},
       QueryType::Select,
       u"  FROM A INNER JOIN (B LEFT JOIN C ON c1 )  ON c2 "},
      // An update's joins are its table list: they get no FROM in front.
      {"update with a join",
       {Table(u"A"), Table(u"B"), Join(u"A", u"B", u"c", 1)},
       QueryType::Update,
       u"A INNER JOIN B ON c "},
  });
}

// Each kind of query the rows describe gives a statement with its meaning.
TEST(QuerySqlBuilderTest, EveryKindOfQuery) {
  const std::int32_t kValue = static_cast<std::int16_t>(0x8000);  // the Flag cell of an append value reads -32768
  Check({
      // A make-table query keeps its target, its GROUP BY and its HAVING.
      {"make-table with grouping",
       {TypeRow(QueryType::MakeTable, u"New"), Table(u"T"), Column(u"Count(T.a)", u"n"), Column(u"T.b"),
        Row(QueryAttribute::GroupBy, {}, {}, u"T.b"), Row(QueryAttribute::Having, {}, {}, u"Count(T.a)>1")},
       {},
       u" SELECT  Count(T.a) AS n, T.b INTO New  FROM T  GROUP BY T.b HAVING Count(T.a)>1;"},
      // An append names its target and the target's columns before the select.
      {"append from a select",
       {TypeRow(QueryType::Append, u"Dest"), Table(u"Src"), Row(QueryAttribute::Column, {}, u"a", u"Src.x"),
        Row(QueryAttribute::Column, {}, u"my col", u"Src.y")},
       {},
       u" INSERT INTO Dest (a, [my col]) SELECT Src.x, Src.y  FROM Src ;"},
      {"append of values",
       {TypeRow(QueryType::Append, u"Dest"), Row(QueryAttribute::Column, {}, u"a", u"1", kValue),
        Row(QueryAttribute::Column, {}, u"b", u"'x'", kValue)},
       {},
       u" INSERT INTO Dest (a, b) VALUES (1, 'x');"},
      // An append of all fields is still an append, into its target.
      {"append of all fields",
       {TypeRow(QueryType::Append, u"Dest"), OptionRow(1), Table(u"Src")},
       {},
       u" INSERT INTO Dest SELECT *  FROM Src ;"},
      // A delete without column rows is still a delete.
      {"delete without columns",
       {TypeRow(QueryType::Delete), Table(u"T"), Where(u"T.a=1")},
       {},
       u" DELETE *  FROM T WHERE T.a=1;"},
      // DISTINCTROW keeps a delete a delete.
      {"delete with DISTINCTROW and a join",
       {TypeRow(QueryType::Delete), OptionRow(8), Table(u"A"), Table(u"B"), Column(u"A.*"),
        Join(u"A", u"B", u"A.id=B.id", 1)},
       {},
       u" DELETE DISTINCTROW A.*  FROM A INNER JOIN B ON A.id=B.id  ;"},
      {"update with DISTINCTROW and a join",
       {TypeRow(QueryType::Update), OptionRow(8), Table(u"A"), Table(u"B"),
        Row(QueryAttribute::Column, {}, u"A.x", u"B.y"), Join(u"A", u"B", u"A.id=B.id", 1)},
       {},
       u" UPDATE DISTINCTROW A INNER JOIN B ON A.id=B.id  SET A.x=B.y ;"},
      // TOP, PERCENT and the owner-access option all reach the statement.
      {"TOP PERCENT with owner access",
       {TypeRow(QueryType::Select), OptionRow(0x34, u"25"), Table(u"T"), Column(u"T.a"), OrderBy(u"T.a", u"D")},
       {},
       u" SELECT TOP 25 PERCENT T.a  FROM T  ORDER BY T.a DESC  WITH OWNERACCESS OPTION;"},
      {"DISTINCTROW with TOP",
       {TypeRow(QueryType::Select), OptionRow(24, u"10"), Table(u"T"), Column(u"T.a")},
       {},
       u" SELECT  DISTINCTROW TOP 10 T.a  FROM T ;"},
      {"all fields besides the columns",
       {TypeRow(QueryType::Select), OptionRow(1), Table(u"T"), Column(u"T.a")},
       {},
       u" SELECT T.a, *  FROM T ;"},
      // With joins but no column rows the statement selects "*" (never " SELECT   FROM").
      {"all fields of joined tables",
       {TypeRow(QueryType::Select), OptionRow(1), Table(u"A"), Table(u"B"), Join(u"A", u"B", u"c", 1)},
       {},
       u" SELECT *  FROM A INNER JOIN B ON c  ;"},
      // Parameter rows become the PARAMETERS clause, with their types and text sizes.
      {"parameters",
       {TypeRow(QueryType::Select), Row(QueryAttribute::Parameter, u"Start", {}, {}, 8),
        [] {
          QueryRow r = Row(QueryAttribute::Parameter, u"Forms!My Form!Name", {}, {}, 10);
          r.LvExtra = 50;
          return r;
        }(),
        Row(QueryAttribute::Parameter, u"Amount", {}, {}, 99), Table(u"T"), Column(u"T.a")},
       {},
       u" PARAMETERS Start DateTime, Forms![My Form]!Name Text (50), Amount Value; SELECT T.a  FROM T ;"},
      // Names with blanks, keywords or a leading digit are bracketed (never "FROM Order
      // Details"). A bracket no name can hold, from a damaged row, is left out.
      {"names that need brackets",
       {TypeRow(QueryType::Select), Table(u"Order Details", u"O D"), Table(u"Select"), Table(u"[T1]"), Table(u"2nd"),
        Table(u"Bad]Name"), Column(u"1", u"Unit Price")},
       {},
       u" SELECT 1 AS [Unit Price]  FROM [Order Details]  AS  [O D],[Select],[T1],[2nd],[BadName] ;"},
      // Tables of other databases name their database, with quotes in its path doubled.
      {"tables of other databases",
       {TypeRow(QueryType::Select), Row(QueryAttribute::RemoteDb, u"C:\\it's.mdb", {}, u"MS Access;"), Table(u"T"),
        Row(QueryAttribute::Table, u"U", {}, u"C:\\other.mdb")},
       {},
       u" SELECT *  FROM T,[C:\\other.mdb].U IN 'C:\\it''s.mdb' [MS Access;] ;"},
      // A crosstab has its TRANSFORM, SELECT and PIVOT parts, the pivot column out of GROUP BY.
      {"crosstab",
       {TypeRow(QueryType::Crosstab), OptionRow(0), Table(u"T"), Column(u"Count(T.a)", u"n", 0), Column(u"T.b", {}, 2),
        Column(u"T.c", {}, 1), Row(QueryAttribute::GroupBy, {}, {}, u"T.b", 2),
        Row(QueryAttribute::GroupBy, {}, {}, u"T.c", 1)},
       {},
       u" TRANSFORM Count(T.a) AS n SELECT T.b  FROM T  GROUP BY T.b PIVOT T.c;"},
      // UNION ALL where the option row lacks DISTINCT; the parts follow their markers, not their stored order.
      {"union all with ORDER BY",
       {TypeRow(QueryType::Union), OptionRow(1), UnionPart(u"SELECT b FROM t2", u"X7YZ_____2"),
        UnionPart(u"SELECT a FROM t1", u"X7YZ_____1"), OrderBy(u"a")},
       {},
       u" SELECT a FROM t1 UNION ALL SELECT b FROM t2   ORDER BY a;"},
      // Data-definition and pass-through queries keep their stored text.
      {"data definition",
       {Row(QueryAttribute::QueryType, {}, {}, u"CREATE TABLE T (a TEXT)", 7)},
       {},
       u" CREATE TABLE T (a TEXT);"},
      {"data definition ending in ';'",
       {Row(QueryAttribute::QueryType, {}, {}, u"DROP TABLE T;\r\n", 7)},
       {},
       u" DROP TABLE T;"},
      {"pass-through text goes to its server unchanged",
       {Row(QueryAttribute::QueryType, u"ODBC;", {}, u"SELECT 1", 8)},
       {},
       u" SELECT 1"},
  });
}

TEST(QuerySqlBuilderTest, RowsOfAnotherQueryAreLeftOut) {
  QueryRow other = Table(u"Other");
  other.ObjectId = kId + 1;
  QuerySqlBuilder builder;
  EXPECT_EQ(Ascii(builder.BuildQuerySql({TypeRow(QueryType::Select), Table(u"T"), other}, kId)), " SELECT *  FROM T ;");
}

TEST(QuerySqlBuilderTest, GroupsHoldTheFirstStoredRowAtTheBack) {
  QuerySqlBuilder builder;
  builder.GroupRows({Table(u"A"), Column(u"x"), Table(u"B"), Table(u"C")}, kId);
  const auto& groups = builder.rowsByAttribute();
  ASSERT_EQ(groups.size(), 2u);
  const std::deque<QueryRow>& tables = groups.at(QueryAttribute::Table);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables.back().Name1, u"A");
  EXPECT_EQ(tables.front().Name1, u"C");
  // Composing reads the groups without changing them.
  const std::u16string once = builder.ComposeStatement();
  EXPECT_EQ(builder.ComposeStatement(), once);
  EXPECT_EQ(groups.at(QueryAttribute::Table).back().Name1, u"A");
}

TEST(QuerySqlBuilderTest, ReverseRowDequeAndContainsName) {
  std::deque<QueryRow> group = {Table(u"A"), Table(u"B"), Table(u"C")};
  QuerySqlBuilder::ReverseRowDeque(group);
  EXPECT_EQ(group[0].Name1, u"C");
  EXPECT_EQ(group[2].Name1, u"A");
  std::deque<QueryRow> empty;
  QuerySqlBuilder::ReverseRowDeque(empty);
  EXPECT_TRUE(empty.empty());

  const std::vector<std::u16string> names = {u"Orders", u"O"};
  EXPECT_TRUE(QuerySqlBuilder::ContainsName(names, u"O"));
  EXPECT_FALSE(QuerySqlBuilder::ContainsName(names, u"orders"));  // exact, case-sensitive
  EXPECT_FALSE(QuerySqlBuilder::ContainsName({}, u""));
}

TEST(QuerySqlBuilderTest, JoinRowsOfADamagedTableStayBounded) {
  // Far more join rows than the engine ever writes, each joining the table
  // before: the nesting would grow with every row.
  auto table = [](int i) {
    const std::string digits = std::to_string(i);
    return u"T" + std::u16string(digits.begin(), digits.end());
  };
  std::vector<QueryRow> rows = {TypeRow(QueryType::Select)};
  for (int i = 0; i < 100000; ++i) rows.push_back(Join(table(i), table(i + 1), u"c", 1));
  QuerySqlBuilder builder;
  const std::u16string sql = builder.BuildQuerySql(rows, kId);
  EXPECT_EQ(sql.substr(0, 24), u" SELECT *  FROM ((((((((");
  EXPECT_EQ(std::count(sql.begin(), sql.end(), u'('), 255);
  EXPECT_EQ(std::count(sql.begin(), sql.end(), u')'), 255);
}
