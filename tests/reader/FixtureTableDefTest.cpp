// Table definitions of the real files: every table's columns in order with their
// types, and the indexes, as expected/NAME.json gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "FixtureSupport.h"

namespace {

// One column as the expected files describe it.
struct ExpectedColumn {
  std::string name;
  std::string type;
  bool operator==(const ExpectedColumn&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ExpectedColumn& c) { return os << c.name << ": " << c.type; }

// The word the expected files use for a column's type: the type's name; text
// gives its length in characters (the newer generation stores bytes of UTF-16),
// numeric its precision and scale, the long values "(255)"; codes the generation
// does not know show as Unknown_ and the code in four hex digits.
std::string TypeWord(const ColumnFields& d, int generation) {
  const ColumnTypeInfo& type = ColumnTypeOf(d.type, generation);
  switch (type.form) {
    case CellForm::StoredBytes: {
      char code[16];
      std::snprintf(code, sizeof code, "Unknown_%04x", d.type);
      return code;
    }
    case CellForm::Text:
      return std::string(type.name) + " (" + std::to_string(generation == 3 ? d.length : d.length / 2) + ")";
    case CellForm::Numeric:
      return std::string(type.name) + " (" + std::to_string(d.precision) + ", " + std::to_string(d.scale) + ")";
    case CellForm::OleObject:
    case CellForm::Memo: return std::string(type.name) + " (255)";
    default: return type.name;
  }
}

// The expected type without " NOT NULL": that reader takes it from the column's
// "required" property, which the table's property data holds, not its definition.
std::string WithoutNotNull(std::string type) {
  const std::string suffix = " NOT NULL";
  if (type.size() > suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0) {
    type.resize(type.size() - suffix.size());
  }
  return type;
}

std::vector<ExpectedColumn> ExpectedColumns(const Json& table) {
  std::vector<ExpectedColumn> columns;
  for (const Json& c : table["columns"].Items())
    columns.push_back({c["name"].AsString(), WithoutNotNull(c["type"].AsString())});
  return columns;
}

// The loaded columns in list order, and whether the definition gave every column
// the same sort key.
std::pair<std::vector<ExpectedColumn>, bool> LoadedColumns(MdbParent& reader, int generation) {
  struct Column {
    ColumnFields descriptor;
    std::u16string name;
  };
  std::vector<Column> list;
  for (std::int32_t i = 0; i < reader.ColumnCount(); ++i) list.push_back({reader.ColumnAt(i), reader.ColumnName(i)});
  std::vector<const Column*> order;
  for (const Column& c : list) order.push_back(&c);
  const bool keysTie = std::all_of(list.begin(), list.end(), [&](const Column& c) {
    return c.descriptor.sortIndex == list.front().descriptor.sortIndex;
  });
  // The engine's own tables of the newer generation store every sort key as 0:
  // the reader keeps their stored order, which is by name, while the expected
  // files list columns by column number. Their names and types are compared in
  // column-number order.
  if (keysTie && list.size() > 1) {
    std::stable_sort(order.begin(), order.end(), [](const Column* a, const Column* b) {
      return a->descriptor.columnNumber < b->descriptor.columnNumber;
    });
  }
  std::vector<ExpectedColumn> columns;
  for (const Column* c : order) columns.push_back({Utf16ToUtf8(c->name), TypeWord(c->descriptor, generation)});
  return {columns, keysTie && list.size() > 1};
}

TEST(FixtureTableDefs, EveryTableHasItsColumnsInOrderWithTheirTypes) {
  const auto files = AllFixtureFiles();
  if (files.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  int tables = 0, tiedTables = 0;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    const auto& reader = f.reader;
    const auto& catalog = f.catalog;
    for (const Json& table : (*f.expected)["tables"].Items()) {
      const std::string name = table["name"].AsString();
      SCOPED_TRACE(name);
      const auto it = catalog.find(name);
      ASSERT_NE(it, catalog.end());
      ASSERT_TRUE(reader->LoadTableDef(it->second));
      const auto [columns, tied] = LoadedColumns(*reader, file.generation);
      EXPECT_EQ(columns, ExpectedColumns(table));
      ++tables;
      if (tied) {
        ++tiedTables;
        EXPECT_EQ(file.generation, 4);
        EXPECT_TRUE(table["system"].AsBool());
      }
    }
  }
  EXPECT_GT(tables, 150);
  EXPECT_GT(tiedTables, 0);
}

// ---------------------------------------------------------------------------
// Indexes.

struct ExpectedIndex {
  std::vector<std::string> columns;  // lower-cased
  bool primary = false;
  bool unique = false;
  auto operator<=>(const ExpectedIndex&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ExpectedIndex& i) {
  os << "{";
  for (const std::string& c : i.columns) os << c << " ";
  return os << (i.primary ? "primary " : "") << (i.unique ? "unique" : "") << "}";
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The column names of a column list "a , b ".
std::vector<std::string> ListedColumns(const std::u16string& list) {
  std::vector<std::string> columns;
  std::string text = Utf16ToUtf8(list);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(", ", from);
    if (to == std::string::npos) to = text.size();
    std::string name = text.substr(from, to - from);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    columns.push_back(Lower(name));
    from = to + 2;
  }
  return columns;
}

std::vector<ExpectedIndex> ExpectedIndexes(const Json& table) {
  std::vector<ExpectedIndex> indexes;
  for (const Json& i : table["indexes (column names lower-cased)"].Items()) {
    ExpectedIndex e;
    for (const Json& c : i["columns"].Items()) e.columns.push_back(c.AsString());
    e.primary = i["primary"].AsBool();
    e.unique = i["unique"].AsBool();
    indexes.push_back(e);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// Where the expected files and the files disagree, the files win.
const std::map<std::string, std::vector<ExpectedIndex>> kFileWins = {
    // The index "id2" is over column number 2, which is "id2" (column 1 was
    // deleted); that reader goes by position and names no column.
    {"delColTestV2000.mdb:Table1", {{{"id"}, false, false}, {{"id2"}, false, false}}},
};

TEST(FixtureTableDefs, IndexesHaveTheirColumnsAndFlags) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  const FixtureFile files[] = {
      {"jet3/indexTestV1997.mdb", 3},     {"jet4/indexTestV2000.mdb", 4},
      {"jet3/compIndexTestV1997.mdb", 3}, {"jet4/compIndexTestV2000.mdb", 4},
      {"jet4/bigIndexTestV2000.mdb", 4},  {"jet3/delColTestV1997.mdb", 3},
      {"jet4/delColTestV2000.mdb", 4},    {"jet3/nwind.mdb", 3},
  };
  int compared = 0;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    const auto& reader = f.reader;
    for (const Json& table : (*f.expected)["tables"].Items()) {
      const std::string name = table["name"].AsString();
      SCOPED_TRACE(name);
      const std::int32_t page = f.catalog.at(name);
      ASSERT_TRUE(reader->LoadTableDef(page));
      std::vector<ExpectedIndex> got;
      for (const IndexInfo& info : reader->ReadIndexes(page)) {
        EXPECT_EQ(info.tableDefPage, page);
        EXPECT_FALSE(info.name.empty());
        // Foreign-key entries share the physical index of the other table's key;
        // the expected files leave them out.
        if (info.isForeignKey) continue;
        got.push_back({ListedColumns(info.columnList), info.isPrimary != 0, info.isUnique != 0});
      }
      std::sort(got.begin(), got.end());
      if (table["system"].AsBool()) {
        // That reader gives no indexes of the engine's own tables; the catalog's
        // primary key is on Id.
        if (name == "MSysObjects") {
          EXPECT_TRUE(std::count(got.begin(), got.end(), ExpectedIndex{{"id"}, true, true}));
        }
        continue;
      }
      const auto wins = kFileWins.find(file.Name() + ":" + name);
      EXPECT_EQ(got, wins != kFileWins.end() ? wins->second : ExpectedIndexes(table));
      compared += static_cast<int>(got.size());
    }
  }
  EXPECT_GT(compared, 30);
}

// The benchmark file's expected data has no catalog rows: its two tables are
// found among all definition pages by their stored row counts, and their
// columns and keys are those its description gives.
TEST(FixtureTableDefs, BenchmarkTablesFoundByTheirRowCounts) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  auto expected = Json::ParseFile(dir + "/expected/bench-100k.mdb.json");
  ASSERT_TRUE(expected);
  auto reader = OpenFixture(dir + "/bench/bench-100k.mdb", 4);
  ASSERT_NE(reader, nullptr);
  auto pages = reader->ScanPages();
  ASSERT_NE(pages, nullptr);
  std::map<std::uint32_t, std::vector<std::int32_t>> byRows;
  for (std::int32_t page : *pages) {
    if (reader->LoadTableDef(page)) byRows[reader->DefinitionRowCount()].push_back(page);
  }
  std::map<std::string, std::vector<std::uint8_t>> types;
  for (const Json& table : (*expected)["tables"].Items()) {
    const auto rows = static_cast<std::uint32_t>(table["rows"].AsInt());
    ASSERT_EQ(byRows[rows].size(), 1u) << table["name"].AsString();
    ASSERT_TRUE(reader->LoadTableDef(byRows[rows][0]));
    std::vector<std::uint8_t>& tableTypes = types[table["name"].AsString()];
    for (std::int32_t c = 0; c < reader->ColumnCount(); ++c) tableTypes.push_back(reader->ColumnAt(c).type);
    const std::vector<IndexInfo> indexes = reader->ReadIndexes(byRows[rows][0]);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].isPrimary, 1);
  }
  // Orders: long, text, currency, integer, double, yes/no, date and memo.
  EXPECT_EQ(types["Orders"], (std::vector<std::uint8_t>{4, 10, 5, 3, 7, 1, 8, 12}));
  // Customers hold OLE photos.
  EXPECT_TRUE(std::count(types["Customers"].begin(), types["Customers"].end(), 11));
}

}  // namespace
