// Rebuilds the saved queries of real database files from their MSysQueries
// rows as an independent reader of the file format decoded them
// (fixtures/expected/*.json), handed over as the record grid would show them.

#include "ExpectedQueries.h"
#include "catalog/QuerySqlBuilder.h"
#include "support/json/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>
#include "support/Layers.h"

namespace {

bool IsBlank(std::u16string_view text) { return TrimWide(text).empty(); }

Json ReadExpected(const std::filesystem::path& file) {
  auto doc = Json::ParseFile(file.string());
  if (!doc) throw std::runtime_error("cannot read " + file.string());
  return *doc;
}

std::filesystem::path ExpectedFile(const char* name) {
  return std::filesystem::path(KESTRUNE_FIXTURES_DIR) / "expected" / name;
}

std::map<std::u16string, ExpectedQuery> LoadSavedQueries(const Json& doc) { return ExpectedSavedQueries(doc); }

// The statement with white space folded to single blanks and none left next
// to punctuation, so that two spellings of one statement compare equal.
std::u16string Folded(std::u16string_view text) {
  std::u16string blanksFolded;
  for (char16_t c : TrimWide(text)) {
    if (IsWideSpace(c)) {
      if (blanksFolded.empty() || blanksFolded.back() != u' ') blanksFolded += u' ';
    } else {
      blanksFolded += c;
    }
  }
  const std::u16string_view punctuation = u",()=;";
  std::u16string out;
  for (std::size_t i = 0; i < blanksFolded.size(); ++i) {
    const char16_t c = blanksFolded[i];
    const bool besidePunctuation =
        (i + 1 < blanksFolded.size() && punctuation.find(blanksFolded[i + 1]) != std::u16string_view::npos) ||
        (!out.empty() && punctuation.find(out.back()) != std::u16string_view::npos);
    if (c == u' ' && besidePunctuation) continue;
    out += c;
  }
  return out;
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      out += '?';
  }
  return out;
}

class SavedQueryFixturesTest : public ::testing::TestWithParam<const char*> {};

// The nine saved queries of the query test files, as the engine itself shows them.
TEST_P(SavedQueryFixturesTest, RebuildsTheStoredQueries) {
  const std::filesystem::path file = ExpectedFile(GetParam());
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures not found at " << KESTRUNE_FIXTURES_DIR;
  const std::map<std::u16string, std::u16string> expected = {
      {u"SelectQuery",
       u"SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3 FROM (Table1 LEFT JOIN Table3 ON "
       u"Table1.col1 = Table3.col1) INNER JOIN Table2 ON (Table3.col1 = Table2.col2) AND (Table3.col1 = "
       u"Table2.col1) WHERE (((Table2.col2)=\"foo\" Or (Table2.col2) In (\"buzz\",\"bazz\"))) ORDER BY Table2.col1;"},
      {u"DeleteQuery", u"DELETE Table1.col1, Table1.col2, Table1.col3 FROM Table1 WHERE (((Table1.col1)>\"blah\"));"},
      {u"AppendQuery",
       u"INSERT INTO Table3 (col2, col2, col3) SELECT [Table1].[col2], [Table2].[col2], [Table2].[col3] FROM "
       u"Table3, Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1];"},
      // The engine shows the parameter's name bare; a name with a blank needs
      // its brackets to be read back as one name.
      {u"UpdateQuery",
       u"PARAMETERS [User Name] Text; UPDATE Table1 SET Table1.col1 = \"foo\", Table1.col2 = [Table2].[col3], "
       u"[Table2].[col1] = [User Name] WHERE ((([Table2].[col1]) Is Not Null));"},
      {u"MakeTableQuery",
       u"SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2, Table3.col2 INTO Table4 FROM (Table2 INNER JOIN Table1 "
       u"ON Table2.col1 = Table1.col2) RIGHT JOIN Table3 ON Table1.col2 = Table3.col3 GROUP BY Table2.col2, "
       u"Table3.col2 HAVING (((Max(Table2.col1))=\"buzz\") AND ((Table2.col2)<>\"blah\"));"},
      {u"CrosstabQuery",
       u"TRANSFORM Count([Table2].[col2]) AS CountOfcol2 SELECT Table2_1.col1, [Table2].[col3], "
       u"Avg(Table2_1.col2) AS AvgOfcol2 FROM (Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1]) "
       u"INNER JOIN Table2 AS Table2_1 ON [Table2].[col1]=Table2_1.col3 WHERE ((([Table1].[col1])>\"10\") And "
       u"((Table2_1.col1) Is Not Null) And ((Avg(Table2_1.col2))>\"10\")) GROUP BY Table2_1.col1, [Table2].[col3] "
       u"ORDER BY [Table2].[col3] PIVOT [Table1].[col1];"},
      {u"UnionQuery",
       u"Select Table1.col1, Table1.col2 where Table1.col1 = \"foo\" UNION Select Table2.col1, Table2.col2 UNION "
       u"ALL Select Table3.col1, Table3.col2 where Table3.col3 > \"blah\";"},
      {u"PassthroughQuery", u"ALTER TABLE Table4 DROP COLUMN col5;"},
      {u"DataDefinitionQuery", u"CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
  };

  const std::map<std::u16string, ExpectedQuery> queries = LoadSavedQueries(ReadExpected(file));
  ASSERT_EQ(queries.size(), expected.size());
  QuerySqlBuilder builder;
  for (const auto& [name, query] : queries) {
    ASSERT_TRUE(expected.count(name)) << Utf8(name);
    const std::u16string statement = builder.BuildQuerySql(query.rows, query.id);
    EXPECT_EQ(statement.front(), u' ') << Utf8(name);
    EXPECT_EQ(Utf8(Folded(statement)), Utf8(Folded(expected.at(name)))) << Utf8(name);
  }
}

INSTANTIATE_TEST_SUITE_P(QueryTestFiles, SavedQueryFixturesTest,
                         ::testing::Values("queryTestV1997.mdb.json", "queryTestV2000.mdb.json"));

// What is wrong with a statement in the eyes of a reader of its text:
// parentheses, brackets and quotes that do not pair up. Empty when none is.
std::string UnpairedMarks(std::u16string_view sql) {
  int parentheses = 0;
  char16_t quote = 0;  // the quote of the string literal we are in
  bool inBrackets = false;
  for (char16_t c : sql) {
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (inBrackets) {
      if (c == u'[') return "'[' inside a bracketed name";
      if (c == u']') inBrackets = false;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'[') {
      inBrackets = true;
    } else if (c == u']') {
      return "']' without '['";
    } else if (c == u'(') {
      ++parentheses;
    } else if (c == u')' && --parentheses < 0) {
      return "')' without '('";
    }
  }
  if (quote) return "unterminated string";
  if (inBrackets) return "unterminated bracketed name";
  if (parentheses != 0) return "unclosed '('";
  return {};
}

bool IsNameCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// The statement names the table: in brackets, or as a whole word.
bool NamesTable(std::u16string_view sql, const std::u16string& table) {
  if (sql.find(u"[" + table + u"]") != std::u16string_view::npos) return true;
  for (std::size_t at = sql.find(table); at != std::u16string_view::npos; at = sql.find(table, at + 1)) {
    const std::size_t end = at + table.size();
    if ((at == 0 || !IsNameCharacter(sql[at - 1])) && (end == sql.size() || !IsNameCharacter(sql[end]))) return true;
  }
  return false;
}

TEST(SavedQueryFixturesTest, RebuildsEverySavedQueryOfTheSampleDatabase) {
  const std::filesystem::path file = ExpectedFile("nwind.mdb.json");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures not found at " << KESTRUNE_FIXTURES_DIR;
  const std::map<std::u16string, ExpectedQuery> queries = LoadSavedQueries(ReadExpected(file));
  EXPECT_EQ(queries.size(), 22u);  // the saved queries the file holds
  QuerySqlBuilder builder;
  for (const auto& [name, query] : queries) {
    const std::u16string sql = builder.BuildQuerySql(query.rows, query.id);
    SCOPED_TRACE(Utf8(name) + ": " + Utf8(sql));
    EXPECT_EQ(sql.front(), u' ');
    EXPECT_EQ(sql.back(), u';');
    EXPECT_EQ(UnpairedMarks(sql), "");
    for (const QueryRow& row : query.rows) {
      if (AttributeOf(row) == QueryAttribute::Table) {
        // A table by its name, a part of a union query by its text.
        if (!IsBlank(row.Name1)) {
          EXPECT_TRUE(NamesTable(sql, row.Name1)) << Utf8(row.Name1);
        }
        if (!IsBlank(row.Name2) && IsBlank(row.Expression)) {
          EXPECT_TRUE(NamesTable(sql, row.Name2)) << Utf8(row.Name2);
        }
        if (!IsBlank(row.Expression)) {
          EXPECT_NE(sql.find(row.Expression), std::u16string::npos);
        }
      } else if (AttributeOf(row) == QueryAttribute::Join) {
        EXPECT_NE(sql.find(u" ON "), std::u16string::npos);
        EXPECT_NE(sql.find(row.Expression), std::u16string::npos) << Utf8(row.Expression);
      }
    }
  }
}

}  // namespace
