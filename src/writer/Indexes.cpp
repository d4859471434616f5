// The indexes the scan collected, for the tables written: each from the index
// record's column numbers, which the name map turns into the table's fields;
// unique indexes unique, the primary key one unique index under its own name.

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/NumberText.h"
#include "platform/dao/Dao.h"
#include "reader/MdbParent.h"
#include "writer/EngineCall.h"
#include "writer/FieldNames.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/WriterText.h"

namespace writer {

namespace {

enum class IndexKind { Plain, Unique, Primary };

std::u16string Statement(IndexKind kind, const std::u16string& name, const std::u16string& table,
                         const std::vector<const WriterField*>& fields) {
  std::u16string sql = kind == IndexKind::Plain ? u"CREATE INDEX [" : u"CREATE UNIQUE INDEX [";
  sql += name + u"] ON [" + table + u"] (";
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) sql += u", ";
    sql += u"[" + fields[k]->name + u"]";
  }
  sql += u")";
  if (kind == IndexKind::Primary) sql += u" WITH PRIMARY";
  return sql;
}

// What the log calls an index of each kind.
std::u16string KindName(IndexKind kind) {
  switch (kind) {
    case IndexKind::Primary: return u"Primary key ";
    case IndexKind::Unique: return u"Unique index ";
    case IndexKind::Plain: break;
  }
  return u"Index ";
}

IndexKind KindOf(const reader::IndexInfo& index) {
  // The referencing side of a relationship is kept as a plain index over its
  // columns, named after it, so that joins over the relationship keep their
  // index; the relationship itself is recorded by WriteRelationships.
  return index.isForeignKey ? IndexKind::Plain
         : index.isPrimary  ? IndexKind::Primary
         : index.isUnique   ? IndexKind::Unique
                            : IndexKind::Plain;
}

constexpr char16_t kStoppedReason[] = u" is not saved: the save was stopped.";

}  // namespace

std::int32_t RepairedDatabaseWriter::WriteIndexes(const std::vector<catalog::TableEntry>& checked) {
  std::int32_t written = 0;
  // Index names are decided per table: cleaned, and unique under the engine's
  // comparison.
  std::map<const WrittenTable*, std::unordered_set<std::u16string>> taken;
  std::map<const WrittenTable*, int> ordinals;
  // The same record twice (a definition loaded twice while indexes were
  // collected) is one index.
  std::set<std::tuple<std::int32_t, std::u16string, std::vector<std::int16_t>, int, int>> seen;
  // The key columns of each table's indexes written.
  std::map<const WrittenTable*, std::vector<std::vector<std::int16_t>>> keys;
  // A table's own indexes first; then the referencing sides of relationships,
  // each only where no index of the table already begins with its columns.
  std::vector<const reader::IndexInfo*> ordered;
  for (const reader::IndexInfo& index : m_request->indexes) {
    if (!index.isForeignKey) ordered.push_back(&index);
  }
  for (const reader::IndexInfo& index : m_request->indexes) {
    if (index.isForeignKey) ordered.push_back(&index);
  }
  // The first checked entry of each table-definition page: a file of thousands of
  // tables has thousands of indexes, each looked up here.
  std::unordered_map<std::int32_t, const catalog::TableEntry*> firstChecked;
  for (const catalog::TableEntry& entry : checked) firstChecked.emplace(entry.page, &entry);

  for (const reader::IndexInfo* entry : ordered) {
    const reader::IndexInfo& index = *entry;
    if (!seen.emplace(index.tableDefPage, index.name, index.columnNumbers, index.isPrimary, index.isUnique).second) {
      continue;
    }
    const std::vector<WrittenTable*> tables = m_names.ByPage(index.tableDefPage);
    if (tables.empty()) {
      // Indexes of tables that were not checked are not wanted; those of checked
      // tables that could not be saved are noted.
      if (const auto wasChecked = firstChecked.find(index.tableDefPage); wasChecked != firstChecked.end()) {
        Note(u"Index " + Quoted(index.name) + u" of table " + Quoted(wasChecked->second->name) +
             u" is not saved: the table was not saved.");
      }
      continue;
    }
    for (WrittenTable* table : tables) {
      auto& tableKeys = keys[table];
      if (index.isForeignKey && std::any_of(tableKeys.begin(), tableKeys.end(), [&](const auto& key) {
            return key.size() >= index.columnNumbers.size() &&
                   std::equal(index.columnNumbers.begin(), index.columnNumbers.end(), key.begin());
          })) {
        continue;  // joins over these columns already have an index
      }
      // After a stop no index is built; each one is logged as left out.
      if (m_frame.StopRequested()) {
        m_stopSeen = true;
        Note(KindName(KindOf(index)) + Quoted(index.name) + u" of table " + Quoted(table->sourceName) + kStoppedReason);
        continue;
      }
      const int ordinal = ++ordinals[table];
      std::u16string base = CleanedName(index.name);
      std::u16string reason;
      if (base.empty()) {
        base = u"Index_" + base::NumberText(ordinal);
        reason = u"it has no name";
      }
      std::u16string name = base;
      auto& names = taken[table];
      if (names.count(DaoNameKey(name)) != 0) {
        reason += (reason.empty() ? u"" : u"; ") + std::u16string(u"another index of the table has that name");
      }
      for (int n = 1; names.count(DaoNameKey(name)) != 0; ++n) name = base + u"_" + base::NumberText(n);
      names.insert(DaoNameKey(name));
      if (!reason.empty()) {
        Note(u"Index " + Quoted(index.name) + u" of table " + Quoted(table->sourceName) + u" is saved as " +
             Quoted(name) + u" (" + reason + u").");
      }
      if (WriteIndex(index, *table, name)) {
        ++written;
        tableKeys.push_back(index.columnNumbers);
      }
    }
  }
  return written;
}

bool RepairedDatabaseWriter::WriteIndex(const reader::IndexInfo& index, WrittenTable& table,
                                        const std::u16string& name) {
  const std::u16string what = Quoted(name) + u" of table " + Quoted(table.sourceName);
  IndexKind kind = KindOf(index);
  if (index.columnNumbers.empty()) {
    Note(KindName(kind) + what + u" is not saved: it names no column.");
    return false;
  }
  std::vector<const WriterField*> fields;
  fields.reserve(index.columnNumbers.size());
  for (const std::int16_t number : index.columnNumbers) {
    const WriterField* field = table.FieldByNumber(number);
    if (field == nullptr) {
      Note(KindName(kind) + what + u" is not saved: column number " + base::NumberText(number) +
           u" of its key is not among the table's saved fields.");
      return false;
    }
    fields.push_back(field);
  }
  const IndexKind wanted = kind;
  std::u16string reasons;
  for (;;) {
    const auto error = Attempt([&] { m_database->Execute(Statement(kind, name, table.name, fields), dbFailOnError); });
    if (!error) break;
    // A stop ends the building of an index that takes long.
    if (error->code == DaoErrorCanceled && m_frame.StopRequested()) {
      m_stopSeen = true;
      Note(KindName(wanted) + what + kStoppedReason);
      return false;
    }
    // Damaged data may break a key: a primary key over nulls is kept as a unique
    // index, one over duplicates (or beside another primary key) as a plain one.
    if (kind == IndexKind::Primary &&
        (error->code == DaoErrorNullInPrimaryKey || error->code == DaoErrorPrimaryKeyExists)) {
      kind = IndexKind::Unique;
    } else if (kind != IndexKind::Plain && error->code == DaoErrorDuplicateValues) {
      kind = IndexKind::Plain;
    } else {
      Note(KindName(wanted) + what + u" is not saved: " + Because(error->description));
      return false;
    }
    reasons += (reasons.empty() ? u"" : u" ") + Because(error->description);
  }
  if (kind != wanted) {
    Note(KindName(wanted) + what + u" is saved as " +
         (kind == IndexKind::Unique ? u"a unique index" : u"a plain index") + u": " + reasons);
  }
  if (kind == IndexKind::Primary) table.hasPrimaryKey = true;
  return true;
}

}  // namespace writer
