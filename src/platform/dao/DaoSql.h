#pragma once
// The statements the engine understands, parsed into their parts, and the
// checks on a recordset's source and on a saved query's SQL. Failures throw
// CDaoException with the numbers listed in Dao.h.

#include <string>
#include <string_view>
#include <vector>

namespace daoimpl {

enum class StatementKind { CreateTable, CreateIndex, AddPrimaryKey };

struct FieldDef {
  std::u16string name;
  std::u16string typeWord;  // as written; a known word (see FieldTypeFromWord)
};

struct Statement {
  StatementKind kind = StatementKind::CreateTable;
  std::u16string table;
  std::u16string index;                 // CreateIndex
  bool unique = false;                  // CreateIndex
  bool primary = false;                 // CreateIndex ... WITH PRIMARY
  std::vector<FieldDef> fields;         // CreateTable, in order
  std::vector<std::u16string> columns;  // CreateIndex, AddPrimaryKey, in key order
};

// One statement: CREATE TABLE, CREATE [UNIQUE] INDEX ... [WITH PRIMARY] or
// ALTER TABLE ... ADD PRIMARY KEY, optionally ended by ";" and white space.
Statement ParseStatement(std::u16string_view sql);
// The table name of "SELECT * FROM name" (3251 for anything else).
std::u16string ParseRecordsetSource(std::u16string_view sql);
// The small syntax check a saved query's SQL must pass.
void CheckQuerySql(std::u16string_view sql);

}  // namespace daoimpl
