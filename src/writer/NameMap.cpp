#include "writer/NameMap.h"

#include "platform/dao/Dao.h"
#include "writer/FieldNames.h"

const WriterField* WrittenTable::FieldByNumber(std::int32_t columnNumber) const {
  for (const WriterField& field : fields) {
    if (field.columnNumber == columnNumber) return &field;
  }
  return nullptr;
}

const WriterField* WrittenTable::FieldBySourceName(std::u16string_view name) const {
  for (const WriterField& field : fields) {
    if (field.sourceName == name) return &field;
  }
  const std::u16string key = DaoNameKey(name);
  for (const WriterField& field : fields) {
    if (DaoNameKey(field.sourceName) == key) return &field;
  }
  // A name the relationships table stores as it was made; the reader cleans the
  // names it reads from a definition the same way.
  const std::u16string cleaned = DaoNameKey(CleanedName(name));
  for (const WriterField& field : fields) {
    if (DaoNameKey(field.sourceName) == cleaned) return &field;
  }
  return nullptr;
}

std::vector<WrittenTable*> NameMap::ByPage(std::int32_t page) {
  std::vector<WrittenTable*> tables;
  for (WrittenTable& table : m_tables) {
    if (table.page == page) tables.push_back(&table);
  }
  return tables;
}

WrittenTable* NameMap::BySourceName(std::u16string_view name) {
  for (WrittenTable& table : m_tables) {
    if (table.sourceName == name) return &table;
  }
  const std::u16string key = DaoNameKey(name);
  for (WrittenTable& table : m_tables) {
    if (DaoNameKey(table.sourceName) == key) return &table;
  }
  return nullptr;
}
