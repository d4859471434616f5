#pragma once
// The name map of one save: for each table written, its table-definition page,
// the name it was listed under, the name it was created under, and for each of
// its columns the field it became. It is made when the tables are created; the
// rows, the indexes and the relationships take every table and field name from
// it, so that nothing decides a name twice.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/ColumnTypes.h"

namespace writer {

// How a column's values reach the repaired database: its type's storage in the
// reader's table of column types.
using FieldStorage = reader::ColumnStorage;

struct WriterField {
  std::int32_t position = 0;      // the column's place in the reader's column list (its cell)
  std::int32_t columnNumber = 0;  // the column number its descriptor stores
  std::uint8_t type = 0;          // the stored column type
  std::u16string sourceName;      // the column's name as the reader gives it
  std::u16string name;            // the field's name in the repaired database
  std::u16string typeWord;        // the engine's type word for the field
  FieldStorage storage = FieldStorage::Text;
};

struct WrittenTable {
  std::int32_t page = 0;
  std::u16string sourceName;  // the name the table was listed under
  std::u16string name;        // the name it was created under
  std::vector<WriterField> fields;
  bool hasPrimaryKey = false;

  // The field of the column with this column number; null when none was written.
  const WriterField* FieldByNumber(std::int32_t columnNumber) const;
  // The field of the column with this name: the exact name first, then the same
  // name under the engine's comparison, then the name as the reader cleans
  // column names. Null when none matches.
  const WriterField* FieldBySourceName(std::u16string_view name) const;
};

class NameMap {
 public:
  void Add(WrittenTable table);
  std::vector<WrittenTable>& Tables() { return m_tables; }
  const std::vector<WrittenTable>& Tables() const { return m_tables; }

  // Every table written from the definition at page, in the order written.
  std::vector<WrittenTable*> ByPage(std::int32_t page);
  // The first table written that was listed under name: the exact name first,
  // then the same name under the engine's comparison. Null when none.
  WrittenTable* BySourceName(std::u16string_view name);
  const WrittenTable* BySourceName(std::u16string_view name) const {
    return const_cast<NameMap*>(this)->BySourceName(name);
  }

 private:
  std::vector<WrittenTable> m_tables;
  // Places in m_tables, kept by Add: every table by page in the order written, and the first
  // table listed under each name and under each name's engine key.
  std::unordered_map<std::int32_t, std::vector<std::size_t>> m_byPage;
  std::unordered_map<std::u16string, std::size_t> m_bySourceName;
  std::unordered_map<std::u16string, std::size_t> m_bySourceKey;
};

}  // namespace writer
