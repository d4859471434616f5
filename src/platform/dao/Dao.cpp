/*
 * Gives the engine's database, recordset and saved-query objects over shared daoimpl objects: each
 * recordset and saved query holds the database's implementation by shared pointer, so it outlives
 * a destroyed CDaoDatabase and then fails with 3420 through OpenDatabase or Impl. Recordsets check
 * the database at Open and commit its rows at Close; saved queries are checked at Create and
 * stored only at Append.
 */
#include "platform/dao/Dao.h"

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoSql.h"
#include "platform/dao/DaoText.h"

namespace {

[[noreturn]] void ObjectClosed() { throw CDaoException(DaoErrorObjectClosed, u"Object invalid or no longer set."); }

// Null means the object was made without a database; RequireOpen covers one that was closed.
daoimpl::Database& OpenDatabase(const std::shared_ptr<daoimpl::Database>& database) {
  if (!database) ObjectClosed();
  database->RequireOpen();
  return *database;
}

}  // namespace

std::u16string DaoNameKey(std::u16string_view name) { return daoimpl::FoldName(name); }

CDaoDatabase::CDaoDatabase() : m_impl(std::make_shared<daoimpl::Database>()) {}

CDaoDatabase::~CDaoDatabase() {
  try {
    m_impl->Close();
  } catch (const std::exception&) {
    // A destructor cannot report; Close released everything before it threw.
  }
}

void CDaoDatabase::Create(std::u16string_view path, std::u16string_view locale, int options) {
  m_impl->Create(path, locale, options);
}

void CDaoDatabase::Execute(std::u16string_view sql, int /*options*/) { m_impl->Execute(sql); }

void CDaoDatabase::CreateRelation(std::u16string_view name, std::u16string_view table, std::u16string_view foreignTable,
                                  long attributes, std::u16string_view field, std::u16string_view foreignField) {
  m_impl->CreateRelation(name, table, foreignTable, attributes, {std::u16string(field)},
                         {std::u16string(foreignField)});
}

void CDaoDatabase::CreateRelation(std::u16string_view name, std::u16string_view table, std::u16string_view foreignTable,
                                  long attributes, const std::vector<std::u16string>& fields,
                                  const std::vector<std::u16string>& foreignFields) {
  m_impl->CreateRelation(name, table, foreignTable, attributes, fields, foreignFields);
}

void CDaoDatabase::Close() { m_impl->Close(); }

void CDaoDatabase::Publish() { m_impl->Publish(); }

std::u16string CDaoDatabase::FilePath() const { return m_impl->FilePath(); }

std::u16string CDaoDatabase::CheckFile() { return m_impl->CheckFile(); }

std::int64_t CDaoDatabase::RecordsInFile(std::u16string_view table) const { return m_impl->RecordsInFile(table); }

bool CDaoDatabase::IsOpen() const { return m_impl->IsOpen(); }

void CDaoDatabase::SetInterruptCheck(std::function<bool()> check) { m_impl->SetInterruptCheck(std::move(check)); }

// A null database leaves m_database null, so every later Open fails with 3420.
CDaoRecordset::CDaoRecordset(CDaoDatabase* database) : m_database(database ? database->m_impl : nullptr) {}

CDaoRecordset::~CDaoRecordset() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; the rows stay in the database's transaction.
  }
}

void CDaoRecordset::Open(int type, std::u16string_view sql, int options) {
  // The previous recordset is closed, and its rows committed, before any check, so a refused Open
  // leaves this object closed.
  Close();
  daoimpl::Database& database = OpenDatabase(m_database);
  if (type != AFX_DAO_USE_DEFAULT_TYPE && type != dbOpenDynaset) {
    throw CDaoException(DaoErrorNotSupported, u"Operation is not supported: only dynaset recordsets.");
  }
  if (options != 0) throw CDaoException(DaoErrorInvalidArgument, u"Invalid argument: recordset option.");
  m_impl = database.OpenRecordset(sql);
}

daoimpl::Recordset& CDaoRecordset::Impl() {
  // A recordset whose database was closed counts as closed too, even though m_impl is still held.
  if (!m_impl || !m_impl->IsOpen()) ObjectClosed();
  return *m_impl;
}

void CDaoRecordset::AddNew() { Impl().AddNew(); }

void CDaoRecordset::SetFieldValue(std::u16string_view field, std::u16string_view text) { Impl().SetText(field, text); }

void CDaoRecordset::SetFieldValue(std::u16string_view field, std::span<const std::uint8_t> bytes) {
  Impl().SetBytes(field, bytes);
}

void CDaoRecordset::SetFieldValue(std::u16string_view field, const DaoTypedValue& value) {
  Impl().SetTyped(field, value);
}

void CDaoRecordset::MarkDeleted() { Impl().MarkDeleted(); }

void CDaoRecordset::Update() { Impl().Update(); }

std::int64_t CDaoRecordset::ExactTextValues(std::u16string_view field) const {
  // Gives 0 once Close has dropped the implementation.
  return m_impl ? m_impl->ExactTextValues(field) : 0;
}

void CDaoRecordset::Close() {
  if (!m_impl) return;
  // The open state is taken before the reset, and the reset comes before the commit, so the
  // recordset is closed even when CommitRows throws; one whose database was closed commits
  // nothing.
  const bool wasOpen = m_impl->IsOpen();
  m_impl.reset();
  if (wasOpen) m_database->CommitRows();
}

bool CDaoRecordset::IsOpen() const { return m_impl && m_impl->IsOpen(); }

CDaoQueryDef::CDaoQueryDef(CDaoDatabase* database) : m_database(database ? database->m_impl : nullptr) {}

CDaoQueryDef::~CDaoQueryDef() = default;

void CDaoQueryDef::Create(std::u16string_view name, std::u16string_view sql) {
  // Clearing first means a refused name or SQL leaves no earlier query for Append to store.
  Close();
  // Called only for its check that the database is open; the query is not stored until Append.
  OpenDatabase(m_database);
  if (name.empty()) throw CDaoException(DaoErrorInvalidName, u"'' isn't a valid name.");
  daoimpl::CheckQuerySql(sql);
  m_name = name;
  m_sql = sql;
  // Set last, so Append finds a query only when every check passed.
  m_created = true;
}

void CDaoQueryDef::Append() {
  // Without a successful Create since the last Close there is nothing to store, so it fails with
  // 3420.
  if (!m_created) ObjectClosed();
  OpenDatabase(m_database).AppendQuery(m_name, m_sql);
}

void CDaoQueryDef::Close() {
  // Used by Create before its checks; afterwards IsOpen answers false and Append fails.
  m_created = false;
  m_name.clear();
  m_sql.clear();
}
