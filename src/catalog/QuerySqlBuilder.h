#pragma once
// Rebuilds the SQL text of a saved query from its MSysQueries rows.
//
// The statement has a fixed form: it begins with a blank, keyword pieces carry
// their own blanks (" SELECT ", "  FROM ", " WHERE "), pieces are joined with
// no separator and the text ends with ";" (a pass-through statement, which
// goes to another server as stored, gets none of its own).
// Plain logic over a list of rows: showing the statement is the caller's.

#include "catalog/QueryRow.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// The Flag of a query-type row.
enum class QueryType : std::int32_t {
  Select = 1,
  MakeTable = 2,
  Append = 3,
  Update = 4,
  Delete = 5,
  Crosstab = 6,
  DataDefinition = 7,
  PassThrough = 8,
  Union = 9,
};

class QuerySqlBuilder {
 public:
  // Groups by Attribute; within a group the first row in stored order is at the back.
  // A stored Attribute that is none of the known values has a group of its own.
  using RowGroups = std::map<QueryAttribute, std::deque<QueryRow>>;

  // The statement of the saved query objectId, from its rows in stored order
  // (rows of any other ObjectId are left out). The caller shows it in the SQL
  // text box unless a save is running.
  std::u16string BuildQuerySql(const std::vector<QueryRow>& rows, std::int32_t objectId);

  // The steps of BuildQuerySql: grouping the rows, then composing the statement.
  void GroupRows(const std::vector<QueryRow>& rows, std::int32_t objectId);
  std::u16string ComposeStatement() const;
  // The FROM part of the grouped rows: "  FROM " and the tables with their joins,
  // the bare table list of an update, or the parts of a union query.
  std::u16string BuildFromClause(QueryType queryType) const;

  static void ReverseRowDeque(std::deque<QueryRow>& group);
  // True when some element of names equals name exactly.
  static bool ContainsName(const std::vector<std::u16string>& names, std::u16string_view name);

  const RowGroups& rowsByAttribute() const { return m_rowsByAttribute; }

 private:
  // The rows of one Attribute in stored order.
  std::vector<const QueryRow*> Rows(QueryAttribute attribute) const;

  RowGroups m_rowsByAttribute;
};

}  // namespace catalog
