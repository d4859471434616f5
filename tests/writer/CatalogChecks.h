#pragma once
// Reading the indexes back from a repaired database, and the indexes the expected data gives a
// fixture's table, for the writer's tests and the save's end-to-end tests.

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "WriterTestSupport.h"

namespace writertest {

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct IndexShape {
  std::vector<std::string> columns;
  bool primary = false;
  bool unique = false;
  bool operator<(const IndexShape& o) const {
    return std::tie(columns, primary, unique) < std::tie(o.columns, o.primary, o.unique);
  }
  bool operator==(const IndexShape& o) const {
    return columns == o.columns && primary == o.primary && unique == o.unique;
  }
};

inline std::ostream& operator<<(std::ostream& os, const IndexShape& i) {
  os << "{";
  for (const std::string& c : i.columns) os << c << " ";
  return os << (i.primary ? "primary " : "") << (i.unique ? "unique" : "") << "}";
}

// The indexes of a table in the repaired database: MSysIndexes in key order, each
// checked against the SQLite index it names (its fields in the same order, its
// uniqueness).
inline std::vector<IndexShape> SavedIndexes(SqliteFile& db, const WrittenTable& table) {
  std::map<std::u16string, IndexShape> byName;
  std::map<std::u16string, std::u16string> stored;
  for (const auto& row : db.Rows("SELECT szIndex, szStoredIndex, szColumn, fUnique, fPrimary FROM MSysIndexes"
                                 " WHERE szObject = ?1 ORDER BY szIndex, icolumn",
                                 {table.name})) {
    IndexShape& shape = byName[row[0].text];
    shape.columns.push_back(Lower(Utf16ToUtf8(row[2].text)));
    shape.unique = row[3].integer != 0;
    shape.primary = row[4].integer != 0;
    stored[row[0].text] = row[1].text;
  }
  std::vector<IndexShape> shapes;
  for (const auto& [name, shape] : byName) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    const std::u16string storedName = stored[name];
    EXPECT_EQ(db.Count("SELECT \"unique\" FROM pragma_index_list(?1) WHERE name = ?2", {table.name, storedName}),
              shape.unique ? 1 : 0);
    std::vector<std::string> columns;
    for (const auto& row : db.Rows("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {storedName})) {
      columns.push_back(Lower(Utf16ToUtf8(row[0].text)));
    }
    EXPECT_EQ(columns, shape.columns);
    shapes.push_back(shape);
  }
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

inline std::vector<IndexShape> ExpectedIndexes(const Json& table) {
  std::vector<IndexShape> indexes;
  for (const Json& i : table["indexes (column names lower-cased)"].Items()) {
    IndexShape e;
    for (const Json& c : i["columns"].Items()) e.columns.push_back(c.AsString());
    e.primary = i["primary"].AsBool();
    e.unique = i["unique"].AsBool();
    indexes.push_back(e);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// The table's indexes and, as plain indexes, the referencing sides of its
// relationships whose columns no other index begins with: joins over a
// relationship keep an index.
inline std::vector<IndexShape> WithReferencingSides(std::vector<IndexShape> shapes,
                                                    const std::vector<IndexInfo>& indexes, const WrittenTable& table) {
  for (const IndexInfo& index : indexes) {
    if (!index.isForeignKey || index.tableDefPage != table.page) continue;
    IndexShape shape;
    for (const std::int16_t number : index.columnNumbers) {
      const WriterField* field = table.FieldByNumber(number);
      if (field) shape.columns.push_back(Lower(Utf16ToUtf8(field->name)));
    }
    const bool covered = std::any_of(shapes.begin(), shapes.end(), [&](const IndexShape& other) {
      return other.columns.size() >= shape.columns.size() &&
             std::equal(shape.columns.begin(), shape.columns.end(), other.columns.begin());
    });
    if (!covered) shapes.push_back(shape);
  }
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

// The relationships of a repaired database, one line per column pair: name, table, column,
// referenced table and column, grbit, ccolumn, icolumn.
inline std::set<std::string> SavedRelationshipLines(SqliteFile& db) {
  std::set<std::string> lines;
  for (const auto& row : db.Rows("SELECT szRelationship, szObject, szColumn, szReferencedObject, szReferencedColumn,"
                                 " grbit, ccolumn, icolumn FROM MSysRelationships")) {
    std::string line;
    for (int k = 0; k < 5; ++k) line += Utf16ToUtf8(row[static_cast<std::size_t>(k)].text) + "|";
    for (int k = 5; k < 8; ++k) line += std::to_string(row[static_cast<std::size_t>(k)].integer) + "|";
    lines.insert(line);
  }
  return lines;
}

// The same lines from a fixture's expected relationships table.
inline std::set<std::string> ExpectedRelationshipLines(const Json& expected) {
  std::set<std::string> lines;
  for (const Json& table : expected["tables"].Items()) {
    if (table["name"].AsString() != "MSysRelationships") continue;
    for (const Json& row : table["data"].Items()) {
      std::string line;
      for (const char* k : {"szRelationship", "szObject", "szColumn", "szReferencedObject", "szReferencedColumn"}) {
        line += row[k].AsString() + "|";
      }
      for (const char* k : {"grbit", "ccolumn", "icolumn"}) line += std::to_string(row[k].AsInt()) + "|";
      lines.insert(line);
    }
  }
  return lines;
}

}  // namespace writertest
