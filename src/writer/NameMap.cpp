/*
 * Finds written tables and their fields by page, source name and column number; NameMap keeps the
 * tables in one vector and its maps hold places in it, which stay valid as it grows, while the
 * pointers the lookups return are good only until the next Add.
 */
#include "writer/NameMap.h"

#include "platform/dao/Dao.h"
#include "writer/FieldNames.h"

namespace writer {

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
  // Each fallback scans every field again; when several fields match, the first in list order
  // wins.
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

void NameMap::Add(WrittenTable table) {
  const std::size_t at = m_tables.size();
  // Every table is kept under its page, but emplace keeps only the first table for a repeated name
  // or key, so a later namesake is reached only through ByPage.
  m_byPage[table.page].push_back(at);
  m_bySourceName.emplace(table.sourceName, at);
  m_bySourceKey.emplace(DaoNameKey(table.sourceName), at);
  m_tables.push_back(std::move(table));
}

std::vector<WrittenTable*> NameMap::ByPage(std::int32_t page) {
  std::vector<WrittenTable*> tables;
  if (const auto found = m_byPage.find(page); found != m_byPage.end()) {
    for (const std::size_t at : found->second) tables.push_back(&m_tables[at]);
  }
  return tables;
}

WrittenTable* NameMap::BySourceName(std::u16string_view name) {
  if (const auto found = m_bySourceName.find(std::u16string(name)); found != m_bySourceName.end()) {
    return &m_tables[found->second];
  }
  if (const auto found = m_bySourceKey.find(DaoNameKey(name)); found != m_bySourceKey.end()) {
    return &m_tables[found->second];
  }
  return nullptr;
}

}  // namespace writer
