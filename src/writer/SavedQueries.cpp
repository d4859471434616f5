// The checked saved queries: each under its name with its rebuilt statement; a
// taken name is renamed and tried again, and a statement the engine refuses is
// kept whole inside a placeholder query for the user to correct.

#include <algorithm>

#include "base/NumberText.h"
#include "platform/dao/Dao.h"
#include "writer/EngineCall.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/WriterText.h"

namespace writer {

namespace {

// Renames of one saved query tried before it is given up.
constexpr int kMaxQueryRenames = 100;

// Stores one saved query; the engine's error when it refuses it.
std::optional<EngineError> StoreQuery(CDaoDatabase* database, const std::u16string& name, const std::u16string& sql) {
  return Attempt([&] {
    CDaoQueryDef query(database);
    query.Create(name, sql);
    query.Append();
    query.Close();
  });
}

}  // namespace

std::u16string RepairedDatabaseWriter::PlaceholderQuerySql(const std::u16string& sql) {
  // Inside the quoted literal every single quote is doubled, so the statement is
  // kept exactly and cannot end the literal.
  std::u16string text = u"SELECT * FROM [correct it] WHERE ((('Original SQL')='";
  for (const char16_t c : sql) {
    text.push_back(c);
    if (c == u'\'') text.push_back(u'\'');
  }
  return text + u" ' ));";
}

std::int32_t RepairedDatabaseWriter::WriteSavedQueries() {
  const std::vector<catalog::RebuiltQuery>& queries = m_request->queries;
  std::int32_t written = 0;
  // Checked saved queries whose statement could not be rebuilt: lost to damage, each logged
  // once (a query the scan already named as lost was logged with the others).
  for (const std::u16string& name : m_request->queriesWithoutRows) {
    const auto& losses = m_request->scanLosses;
    if (std::any_of(losses.begin(), losses.end(), [&name](const catalog::CatalogLoss& loss) {
          return loss.kind == catalog::CatalogLoss::Kind::SavedQuery && loss.name == name;
        })) {
      continue;
    }
    Log(u"Saved query " + Quoted(name) +
        u" is not saved: its rows in MSysQueries could not be read, so its statement cannot be rebuilt.");
    ++m_lost.savedQueries;
  }
  for (std::size_t k = 0; k < queries.size(); ++k) {
    if (m_frame.StopRequested()) {
      m_stopSeen = true;
      Note(u"The save was stopped: " + base::GroupedNumberText(queries.size() - k) +
           u" of the checked saved queries were not saved.");
      break;
    }
    if (WriteSavedQuery(queries[k])) ++written;
  }
  return written;
}

bool RepairedDatabaseWriter::WriteSavedQuery(const catalog::RebuiltQuery& query) {
  std::u16string name = query.name;
  std::optional<EngineError> error = StoreQuery(m_database, name, query.sql);
  if (!error) return true;
  // A name the engine cannot take: another name, as for a table.
  for (int tries = 0;
       tries < kMaxQueryRenames && error && (error->code == DaoErrorTableExists || error->code == DaoErrorInvalidName);
       ++tries) {
    ++m_renameCounter;
    name = (query.name.empty() ? u"Query" : query.name) + base::NumberText(m_renameCounter) + u"_";
    error = StoreQuery(m_database, name, query.sql);
    if (!error) {
      Note(u"Saved query " + Quoted(query.name) + u" is saved as " + Quoted(name) +
           u" (a table or saved query of its name is already in the repaired database).");
      return true;
    }
  }
  // The engine refused the statement: the placeholder keeps it.
  const std::optional<EngineError> placeholder = StoreQuery(m_database, name, PlaceholderQuerySql(query.sql));
  if (!placeholder) {
    Note(u"Saved query " + Quoted(query.name) + (name != query.name ? u" is saved as " + Quoted(name) + u"," : u"") +
         u" holding its statement in a placeholder to correct: " + Because(error->description));
    return true;
  }
  m_frame.ShowWriterMessage(query.name + u" QUERY CAN NOT BE CREATED ", ui::MessageOwner::None);
  Note(u"Saved query " + Quoted(query.name) + u" is not saved: " + Because(placeholder->description));
  return false;
}

}  // namespace writer
