// The checked relationships: the records of one relationship (one per column
// pair) become one relation over all its pairs, in their order, between the
// tables and fields the name map gives for the names the records hold.

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>

#include "base/NumberText.h"
#include "platform/dao/Dao.h"
#include "writer/EngineCall.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/WriterText.h"

namespace writer {

std::int32_t RepairedDatabaseWriter::WriteRelationships() {
  std::int32_t written = 0;
  // The records grouped by relationship name, in the order the names come.
  std::vector<std::vector<const catalog::RelationshipRecord*>> relationships;
  std::map<std::u16string, std::size_t> byName;
  for (const catalog::RelationshipRecord& record : m_request->relationships) {
    const auto [at, added] = byName.emplace(record.name, relationships.size());
    if (added) relationships.emplace_back();
    relationships[at->second].push_back(&record);
  }
  std::unordered_set<std::u16string> taken;
  for (std::size_t k = 0; k < relationships.size(); ++k) {
    if (m_frame.StopRequested()) {
      m_stopSeen = true;
      Note(u"The save was stopped: " + base::GroupedNumberText(relationships.size() - k) +
           u" of the checked relationships were not saved.");
      break;
    }
    // Relation names are compared ignoring case: one that another relationship
    // already holds is renamed, as a table or saved query is.
    const std::u16string& source = relationships[k].front()->name;
    std::u16string name = source.empty() ? u"Relationship" : source;
    if (!taken.insert(DaoNameKey(name)).second) {
      const std::u16string base = name;
      do {
        ++m_renameCounter;
        name = base + base::NumberText(m_renameCounter) + u"_";
      } while (!taken.insert(DaoNameKey(name)).second);
      Note(u"Relationship " + Quoted(source) + u" is saved as " + Quoted(name) +
           u" (another relationship of the repaired database has its name, ignoring case).");
    }
    if (WriteRelationship(relationships[k], name)) ++written;
  }
  return written;
}

bool RepairedDatabaseWriter::WriteRelationship(std::vector<const catalog::RelationshipRecord*> pairs,
                                               const std::u16string& name) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const catalog::RelationshipRecord* a, const catalog::RelationshipRecord* b) {
                     return a->icolumn < b->icolumn;
                   });
  const catalog::RelationshipRecord& first = *pairs.front();
  const std::u16string what = u"Relationship " + Quoted(first.name);

  // The pairs must be whole: one relationship between two tables, each pair in
  // its own place, as many as the records say.
  const auto count = static_cast<std::int32_t>(pairs.size());
  for (std::int32_t k = 0; k < count; ++k) {
    const catalog::RelationshipRecord& pair = *pairs[static_cast<std::size_t>(k)];
    if (pair.table != first.table || pair.referencedTable != first.referencedTable) {
      Note(what + u" is not saved: its column pairs join different tables.");
      return false;
    }
    if (pair.ccolumn != 0 && pair.ccolumn != count) {
      Note(what + u" is not saved: " + base::GroupedNumberText(count) + u" of its " +
           base::GroupedNumberText(pair.ccolumn) + u" column pairs were found.");
      return false;
    }
    if (pair.icolumn != k) {
      Note(what + u" is not saved: the places of its column pairs are repeated or missing.");
      return false;
    }
  }

  WrittenTable* foreign = m_names.BySourceName(first.table);
  WrittenTable* primary = m_names.BySourceName(first.referencedTable);
  for (const auto& [table, name] : {std::pair{foreign, first.table}, std::pair{primary, first.referencedTable}}) {
    if (table == nullptr) {
      Note(what + u" is not saved: its table " + Quoted(name) + u" was not saved.");
      return false;
    }
  }
  std::vector<std::u16string> primaryFields;
  std::vector<std::u16string> foreignFields;
  for (const catalog::RelationshipRecord* pair : pairs) {
    const WriterField* referenced = primary->FieldBySourceName(pair->referencedColumn);
    const WriterField* referencing = foreign->FieldBySourceName(pair->column);
    for (const auto& [field, column, table] :
         {std::tuple{referenced, pair->referencedColumn, primary}, std::tuple{referencing, pair->column, foreign}}) {
      if (field == nullptr) {
        Note(what + u" is not saved: column " + Quoted(column) + u" of table " + Quoted(table->sourceName) +
             u" is not among its saved fields.");
        return false;
      }
    }
    primaryFields.push_back(referenced->name);
    foreignFields.push_back(referencing->name);
  }

  // The referenced side is a key. Its own primary key was written with the
  // indexes; a table that got none takes one over the referenced fields, when
  // its rows allow it.
  if (!primary->hasPrimaryKey) {
    std::u16string sql = u"ALTER TABLE [" + primary->name + u"] ADD PRIMARY KEY (";
    for (std::size_t k = 0; k < primaryFields.size(); ++k) sql += (k ? u", [" : u"[") + primaryFields[k] + u"]";
    if (!Attempt([&] { m_database->Execute(sql + u")", dbFailOnError); })) primary->hasPrimaryKey = true;
  }
  if (const auto error = Attempt([&] {
        m_database->CreateRelation(name, primary->name, foreign->name, first.grbit, primaryFields, foreignFields);
      })) {
    Note(what + u" is not saved: " + Because(error->description));
    return false;
  }
  return true;
}

}  // namespace writer
