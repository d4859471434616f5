#pragma once
// One row of the MSysQueries system table. A saved query is stored as the set
// of rows that share its ObjectId; each row's Attribute says what it holds.
// The rows are read as the record grid shows them: texts as shown, numbers read
// from their cell text with ReadCellNumber.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/CellNumber.h"

namespace catalog {

struct QueryRow {
  std::int32_t Attribute = 0;  // kind of row (QueryAttribute, read through AttributeOf)
  std::u16string Expression;   // expression, condition or stored statement text
  std::int32_t Flag = 0;       // query type, option bits, join type, parameter type, ...
  std::int32_t LvExtra = 0;    // newer format only: the size of a text parameter
  std::u16string Name1;        // table, alias, target or sort marker, by Attribute
  std::u16string Name2;        // alias, right-hand table, updated or target column
  std::int32_t ObjectId = 0;   // catalog Id of the saved query the row belongs to
  std::uint8_t Order = 0;      // low 8 bits of the Order cell's number
};

// The Attribute values of MSysQueries rows.
enum class QueryAttribute : std::int32_t {
  QueryType = 1,  // Flag: query type; Name1 target table of an append or make-table query
  Parameter = 2,  // Name1 parameter name, Flag its type
  Option = 3,     // Flag: option bits; Name1 the TOP count
  RemoteDb = 4,   // Name1 path of an external database, Expression its type
  Table = 5,      // Name1 table, Name2 alias; Expression a union part
  Column = 6,     // Expression, Name1 alias; Name2 updated or target column
  Join = 7,       // Name1 left table, Name2 right table, Expression condition, Flag join type
  Where = 8,
  GroupBy = 9,
  Having = 10,
  OrderBy = 11,  // Name1 "D" or "d": descending
};

// The kind of row as stored. A damaged table may hold any number there; one
// that is none of the values above keeps its number and matches none of them.
constexpr QueryAttribute AttributeOf(const QueryRow& row) { return static_cast<QueryAttribute>(row.Attribute); }

}  // namespace catalog
