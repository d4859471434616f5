#include "platform/dao/DaoDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <exception>
#include <mutex>
#include <utility>

#include "base/FileLayer.h"
#include "base/NumberText.h"
#include "base/SystemErrorText.h"
#include "base/Utf.h"
#include "platform/dao/Dao.h"
#include "platform/dao/DaoText.h"

namespace daoimpl {
namespace {

constexpr const char16_t* kCatalogTables[] = {u"MSysDatabase",      u"MSysStoredNames", u"MSysQueries",
                                              u"MSysRelationships", u"MSysIndexes",     u"MSysDeletedRows"};

constexpr const char* kCatalogSchema =
    "CREATE TABLE MSysDatabase(Name TEXT NOT NULL, Value TEXT NOT NULL);"
    "CREATE TABLE MSysStoredNames(szObject TEXT NOT NULL, szColumn TEXT, szStoredName TEXT NOT NULL);"
    "CREATE TABLE MSysQueries(Name TEXT NOT NULL, SQL TEXT NOT NULL);"
    "CREATE TABLE MSysRelationships(szRelationship TEXT NOT NULL, szObject TEXT NOT NULL,"
    " szColumn TEXT NOT NULL, szReferencedObject TEXT NOT NULL, szReferencedColumn TEXT NOT NULL,"
    " grbit INTEGER NOT NULL, ccolumn INTEGER NOT NULL, icolumn INTEGER NOT NULL);"
    "CREATE TABLE MSysIndexes(szObject TEXT NOT NULL, szIndex TEXT NOT NULL, szStoredIndex TEXT NOT NULL,"
    " szColumn TEXT NOT NULL, icolumn INTEGER NOT NULL, fUnique INTEGER NOT NULL, fPrimary INTEGER NOT NULL);"
    "CREATE TABLE MSysDeletedRows(TableName TEXT NOT NULL, RowId INTEGER NOT NULL);";

// Text is handed to SQLite as the char16_t buffers hold it.
static_assert(std::endian::native == std::endian::little, "text is bound as UTF-16LE");

// Virtual machine steps between two polls of the interrupt check: a few
// milliseconds of work, and no poll at all in the statements of a single row.
constexpr int kStepsPerInterruptPoll = 100000;

// Temporary names tried for a new database file.
constexpr int kMaxTemporaryNames = 100;
// renameat2's flag (linux/fs.h): fail with EEXIST instead of replacing.
constexpr unsigned kRenameNoReplace = 1;

// Page cache of a connection, in KiB (a negative cache_size).
constexpr int kCacheKiB = 16384;
// Bytes per database page: large pages hold more rows and keys each, so a
// large table takes fewer pages, fewer b-tree levels and fewer writes.
constexpr int kPageBytes = 16384;

std::u16string Quoted(std::u16string_view name) { return u"'" + std::u16string(name) + u"'"; }

[[noreturn]] void InvalidName(std::u16string_view name) {
  throw CDaoException(DaoErrorInvalidName, Quoted(name) + u" isn't a valid name.");
}

// A name as an SQLite identifier: double-quoted, a double quote inside doubled.
// The name holds no U+0000 and no unpaired surrogate (see Sanitized).
std::string Identifier(std::u16string_view name) {
  std::string out = "\"";
  for (const char c : base::Utf16ToUtf8(name)) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

// What no SQLite name can hold as U+FFFD: U+0000, unpaired surrogates, and
// U+FFFE and U+FFFF, which SQLite turns into U+FFFD when it stores the schema.
std::u16string Sanitized(std::u16string_view name) {
  std::u16string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const base::CodePoint c = base::CodePointAt(out, i);
    if (c.value == 0 || base::IsSurrogate(c.value) || c.value == 0xFFFE || c.value == 0xFFFF) out[i] = 0xFFFD;
    i += c.units - 1;
  }
  return out;
}

// base, or base + "_1", "_2", ... : the first whose A..Z-lowered form is not in
// taken.
std::u16string FreeName(const std::u16string& base, const NameSet& taken) {
  std::u16string name = base;
  for (int n = 1; taken.count(FoldAscii(name)) != 0; ++n) name = base + u"_" + base::NumberText(n);
  return name;
}

void BindParam(sqlite3_stmt* stmt, int i, std::int64_t value) { sqlite3_bind_int64(stmt, i, value); }

void BindParam(sqlite3_stmt* stmt, int i, std::u16string_view text) {
  std::u16string guarded;
  if (NeedsByteOrderGuard(text)) {
    guarded = kByteOrderMark + std::u16string(text);
    text = guarded;
  }
  // A null pointer would bind NULL, not the empty text.
  const char16_t* data = text.empty() ? u"" : text.data();
  sqlite3_bind_text64(stmt, i, reinterpret_cast<const char*>(data), text.size() * sizeof(char16_t), SQLITE_TRANSIENT,
                      SQLITE_UTF16LE);
}

long ErrorNumber(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
      return (rc == SQLITE_CONSTRAINT_NOTNULL) ? DaoErrorNullInPrimaryKey : DaoErrorDuplicateValues;
    case SQLITE_FULL: return DaoErrorDiskFull;
    case SQLITE_IOERR: return DaoErrorDiskIo;
    case SQLITE_NOMEM: return DaoErrorSystemResources;
    case SQLITE_TOOBIG: return DaoErrorRecordTooLarge;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return DaoErrorCannotOpenDatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DaoErrorLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return DaoErrorNoPermission;
    case SQLITE_CANTOPEN: return DaoErrorInvalidPath;
    case SQLITE_INTERRUPT: return DaoErrorCanceled;
    default: return DaoErrorReserved;
  }
}

std::mutex g_publishHookMutex;
std::function<void(const std::u16string&)> g_publishHook;

void RunPublishHook(const std::u16string& temporaryPath) {
  std::function<void(const std::u16string&)> hook;
  {
    const std::lock_guard<std::mutex> lock(g_publishHookMutex);
    hook = g_publishHook;
  }
  if (hook) hook(temporaryPath);
}

}  // namespace

int Table::FindColumn(std::u16string_view name) const {
  if (const auto it = byName.find(name); it != byName.end()) return it->second;
  if (const auto it = byFold.find(FoldName(name)); it != byFold.end()) return it->second;
  return -1;
}

Prepared::~Prepared() { sqlite3_finalize(m_stmt); }

Prepared& Prepared::operator=(Prepared&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(m_stmt);
    m_stmt = std::exchange(other.m_stmt, nullptr);
  }
  return *this;
}

Database::~Database() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; Close released everything before it threw.
  }
  if (m_fileFd >= 0) ::close(m_fileFd);
}

CDaoException Database::Error(int rc, std::u16string_view note) const {
  std::u16string text = base::Utf8ToUtf16(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
  text += u".";
  if (!note.empty()) text += u" " + std::u16string(note);
  return CDaoException(ErrorNumber(rc), std::move(text));
}

void Database::Fail(int rc, std::u16string_view note) const { throw Error(rc, note); }

void Database::RequireOpen() const {
  if (!m_db) throw CDaoException(DaoErrorObjectClosed, u"Object invalid or no longer set.");
}

void Database::SetInterruptCheck(std::function<bool()> check) {
  RequireOpen();
  m_interruptCheck = std::move(check);
  if (!m_interruptCheck) {
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    return;
  }
  sqlite3_progress_handler(
      m_db, kStepsPerInterruptPoll,
      [](void* self) -> int { return static_cast<Database*>(self)->m_interruptCheck() ? 1 : 0; }, this);
}

void Database::Exec(const char* sql) {
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc);
}

Prepared Database::Prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt, nullptr);
  if (rc != SQLITE_OK) Fail(rc);
  return Prepared(stmt);
}

void Database::Run(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) Fail(rc);
}

template <typename... Params>
void Database::RunWith(const char* sql, const Params&... params) {
  const Prepared stmt = Prepare(sql);
  int i = 0;
  (BindParam(stmt.get(), ++i, params), ...);
  Run(stmt.get());
}

void Database::Create(std::u16string_view path, std::u16string_view locale, int options) {
  if (m_db) throw CDaoException(DaoErrorInvalidOperation, u"Invalid operation: the database is already open.");
  const char16_t* version = nullptr;
  switch (options) {
    case dbVersion20: version = u"2.0"; break;
    case dbVersion30: version = u"3.0"; break;
    case 0:
    case dbVersion40: version = u"4.0"; break;
    default: throw CDaoException(DaoErrorInvalidArgument, u"Invalid argument: database option.");
  }
  bool ok = true;
  const std::string file = base::Utf16ToUtf8(path, &ok);
  if (!ok || file.empty() || file.find('\0') != std::string::npos) {
    throw CDaoException(DaoErrorInvalidPath, Quoted(path) + u" isn't a valid path.");
  }

  // Nothing may be at the final name (a link counts as a file). The file is
  // made under a temporary name beside it, as a new file and never through a
  // link planted at that name.
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    throw CDaoException(DaoErrorDatabaseExists, u"Database " + Quoted(path) + u" already exists.");
  }
  if (m_fileFd >= 0) ::close(m_fileFd);
  m_fileFd = -1;
  m_filePath.clear();
  m_finalPath.clear();
  m_recordsInFile.clear();
  std::string temporary;
  int created = -1;
  int error = 0;
  for (int n = 1; n <= kMaxTemporaryNames; ++n) {
    temporary = file + (n == 1 ? std::string() : "." + std::to_string(n)) + ".incomplete";
    created = base::SystemFileLayer().CreateNew(temporary, 0666);
    error = created < 0 ? -created : 0;
    if (created >= 0 || error != EEXIST) break;
  }
  if (created < 0) {
    const std::u16string cause = base::SystemErrorText(error);
    switch (error) {
      case EEXIST: throw CDaoException(DaoErrorDatabaseExists, u"Database " + Quoted(path) + u" already exists.");
      case EACCES:
      case EPERM:
      case EROFS: throw CDaoException(DaoErrorNoPermission, Quoted(path) + u" cannot be made: " + cause + u".");
      case ENOSPC:
      case EDQUOT: throw CDaoException(DaoErrorDiskFull, Quoted(path) + u" cannot be made: " + cause + u".");
      case ENAMETOOLONG:
        throw CDaoException(DaoErrorInvalidPath, Quoted(path) + u" is too long a name for the file system.");
      default: throw CDaoException(DaoErrorInvalidPath, Quoted(path) + u" cannot be made: " + cause + u".");
    }
  }
  m_fileFd = created;

  try {
    // SQLite's temporary files go beside the database, on the disk the user chose.
    m_temporaryFiles = std::make_unique<TemporaryFolder>(base::FolderOf(temporary));
    // One thread uses a database at a time: the connection needs no mutex.
    // The folders on the way may be links (a linked home folder is common);
    // the file itself must still be the one made above.
    const int rc = sqlite3_open_v2(temporary.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   m_temporaryFiles->VfsName());
    if (rc != SQLITE_OK) Fail(rc);
    if (!HoldsOurFile(temporary)) {
      throw CDaoException(DaoErrorInvalidPath, Quoted(path) + u" was replaced while it was created.");
    }
    sqlite3_extended_result_codes(m_db, 1);
    // The page size and the encoding must be chosen before the first table exists.
    Exec(("PRAGMA page_size = " + std::to_string(kPageBytes)).c_str());
    Exec("PRAGMA encoding = 'UTF-16le'");
    Exec(("PRAGMA application_id = " + std::to_string(kDaoApplicationId)).c_str());
    Exec(("PRAGMA user_version = " + std::to_string(kDaoCatalogVersion)).c_str());
    Exec(("PRAGMA cache_size = -" + std::to_string(kCacheKiB)).c_str());
    // The file is synced once, by Publish, before it gets its final name: a
    // file cut short by a crash keeps its temporary name. For the same reason
    // the rollback journal, which only has to undo a transaction or a failed
    // statement while the program runs, is kept in memory.
    Exec("PRAGMA synchronous = OFF");
    Exec("PRAGMA journal_mode = MEMORY");
    Exec("BEGIN IMMEDIATE");
    Exec(kCatalogSchema);
    RunWith("INSERT INTO MSysDatabase VALUES ('Locale', ?1)", locale);
    RunWith("INSERT INTO MSysDatabase VALUES ('Version', ?1)", std::u16string_view(version));
    RunWith("INSERT INTO MSysDatabase VALUES ('Options', ?1)", base::NumberText(options));
    Exec("COMMIT");
  } catch (...) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_temporaryFiles.reset();
    // Only the file made here is removed, never one put in its place.
    if (HoldsOurFile(temporary)) ::unlink(temporary.c_str());
    ::close(m_fileFd);
    m_fileFd = -1;
    throw;
  }
  m_finalPath = file;
  m_filePath = temporary;
  for (const char16_t* name : kCatalogTables) m_schemaNames.insert(FoldAscii(name));
}

void Database::Close() {
  if (!m_db) return;
  for (Recordset* recordset : std::vector<Recordset*>(m_recordsets)) recordset->Release();
  std::exception_ptr failure;
  try {
    CommitRows();
  } catch (const CDaoException&) {
    failure = std::current_exception();
  }
  m_markDeleted = Prepared();
  m_interruptCheck = nullptr;
  // Every statement is finalized by now. Were one left, the connection would
  // outlive this call and go on using its file system, which then must stay.
  if (sqlite3_close(m_db) != SQLITE_OK) {
    sqlite3_close_v2(m_db);
    static_cast<void>(m_temporaryFiles.release());
  }
  m_db = nullptr;
  m_temporaryFiles.reset();
  m_changedSinceCommit.clear();
  m_tables.clear();
  m_queries.clear();
  m_relations.clear();
  m_schemaNames.clear();
  m_inTransaction = false;
  m_rowsSinceCommit = 0;
  m_changesSinceCommit = 0;
  m_writebackSize = 0;
  if (failure) std::rethrow_exception(failure);
}

std::u16string Database::FilePath() const { return base::Utf8ToUtf16(m_filePath); }

bool Database::HoldsOurFile(const std::string& path) const {
  struct stat held {};
  struct stat named {};
  return m_fileFd >= 0 && ::fstat(m_fileFd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::u16string Database::CheckFile() {
  if (m_fileFd < 0 || m_filePath.empty() || HoldsOurFile(m_filePath)) return u"";
  // The descriptor keeps the file written alive, so its inode is not given to
  // another file meanwhile.
  struct stat held {};
  const bool heldKnown = ::fstat(m_fileFd, &held) == 0;
  const bool gone = heldKnown && held.st_nlink == 0;
  struct stat named {};
  std::u16string text;
  if (::lstat(m_filePath.c_str(), &named) != 0) {
    text = gone ? u"Another program deleted the repaired database's file while it was written: the database is lost."
                : u"Another program moved the repaired database's file to another name while it was written: the "
                  u"save does not name it.";
  } else {
    const std::u16string what = S_ISLNK(named.st_mode) ? u"a symbolic link" : u"a file of its own";
    text = u"Another program replaced the repaired database's file with " + what + u" while it was written: " +
           Quoted(base::Utf8ToUtf16(m_filePath)) + u" is not the database";
    text += gone ? u", which is lost." : u", which is now under another name.";
  }
  m_filePath.clear();
  return text;
}

std::int64_t Database::RecordsInFile(std::u16string_view table) const {
  const auto it = m_recordsInFile.find(FoldName(table));
  return it == m_recordsInFile.end() ? -1 : it->second;
}

void Database::Publish() {
  if (m_db || m_filePath.empty() || m_filePath == m_finalPath || m_fileFd < 0) {
    throw CDaoException(DaoErrorObjectClosed, u"Object invalid or no longer set.");
  }
  // The descriptor goes with the publish, whatever its end.
  struct Release {
    int& fd;
    ~Release() {
      ::close(fd);
      fd = -1;
    }
  } const release{m_fileFd};
  RunPublishHook(FilePath());
  // Only the file the engine wrote is synced and named: not one another program
  // put in its place, nor one it moved there through a link.
  if (std::u16string lost = CheckFile(); !lost.empty()) throw CDaoException(DaoErrorFileReplaced, std::move(lost));
  if (::fsync(m_fileFd) != 0) {
    const int error = errno;
    throw CDaoException(error == ENOSPC || error == EDQUOT ? DaoErrorDiskFull : DaoErrorDiskIo,
                        u"The database file could not be written to the disk: " + base::SystemErrorText(error) + u".");
  }
  if (std::u16string lost = CheckFile(); !lost.empty()) throw CDaoException(DaoErrorFileReplaced, std::move(lost));
  NameFile();
  // The new name itself reaches the disk with its folder.
  const int dir = ::open(base::FolderOf(m_finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void Database::NameFile() {
  auto exists = [&] {
    return CDaoException(DaoErrorDatabaseExists, u"A file appeared at " + Quoted(base::Utf8ToUtf16(m_finalPath)) +
                                                     u" while the database was written; it is left as it is.");
  };
  auto refused = [&](int error) {
    return CDaoException(DaoErrorInvalidPath, u"The database could not be named " +
                                                  Quoted(base::Utf8ToUtf16(m_finalPath)) + u": " +
                                                  base::SystemErrorText(error) + u".");
  };
  // The final name is made a hard link to the very file the descriptor holds
  // (through /proc), which never replaces anything at that name and cannot name
  // a file put at the temporary name meanwhile.
  const std::string held = "/proc/self/fd/" + std::to_string(m_fileFd);
  if (::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, m_finalPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    // The temporary name goes, unless another program's file has taken it.
    if (HoldsOurFile(m_filePath)) ::unlink(m_filePath.c_str());
    m_filePath = m_finalPath;
    return;
  }
  int error = errno;
  if (error == EEXIST) throw exists();
  if (std::u16string lost = CheckFile(); !lost.empty()) throw CDaoException(DaoErrorFileReplaced, std::move(lost));
  // A file system without hard links, or no /proc: the temporary name is
  // renamed without replacing anything (renameat2 with RENAME_NOREPLACE; where
  // the file system lacks it, a hard link by name and the removal of the old
  // name), and the final name checked afterwards.
  bool linked = false;
  int rc = static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, m_filePath.c_str(), AT_FDCWD, m_finalPath.c_str(), kRenameNoReplace));
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
    rc = ::link(m_filePath.c_str(), m_finalPath.c_str());
    linked = rc == 0;
  }
  if (rc != 0) {
    error = errno;
    if (error == EEXIST) throw exists();
    throw refused(error);
  }
  if (!HoldsOurFile(m_finalPath)) {
    // Another program's file was at the temporary name at that moment: it goes
    // back where it was, and the final name stays free.
    if (linked) {
      ::unlink(m_finalPath.c_str());
    } else {
      ::syscall(SYS_renameat2, AT_FDCWD, m_finalPath.c_str(), AT_FDCWD, m_filePath.c_str(), kRenameNoReplace);
    }
    std::u16string lost = CheckFile();
    if (lost.empty()) lost = u"Another program replaced the repaired database's file while it was named.";
    throw CDaoException(DaoErrorFileReplaced, std::move(lost));
  }
  if (linked) ::unlink(m_filePath.c_str());
  m_filePath = m_finalPath;
}

std::u16string Database::RowsLostNote() {
  // What the transaction held is not in the file.
  for (Table* table : m_changedSinceCommit) {
    table->recordsPending = 0;
    table->sinceCommit = false;
  }
  m_changedSinceCommit.clear();
  std::u16string note =
      u"The " + base::GroupedNumberText(m_rowsSinceCommit) + u" rows added since the last commit were lost.";
  if (m_changesSinceCommit > 0) {
    note += u" So were the " + base::GroupedNumberText(m_changesSinceCommit) + u" tables made since then.";
  }
  m_inTransaction = false;
  m_rowsSinceCommit = 0;
  m_changesSinceCommit = 0;
  return note;
}

void Database::BeginTransaction() {
  if (m_inTransaction) return;
  Exec("BEGIN");
  m_inTransaction = true;
}

void Database::CommitRows() {
  if (!m_inTransaction) return;
  const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const CDaoException error = Error(rc, RowsLostNote());
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw error;
  }
  m_inTransaction = false;
  m_rowsSinceCommit = 0;
  m_changesSinceCommit = 0;
  CountCommitted();
  StartWriteback();
}

void Database::CountCommitted() {
  for (Table* table : m_changedSinceCommit) {
    std::int64_t& records = m_recordsInFile[FoldName(table->name)];
    records += table->recordsPending;
    table->recordsPending = 0;
    table->sinceCommit = false;
  }
  m_changedSinceCommit.clear();
}

void Database::NoteChanged(Table& table) {
  if (table.sinceCommit) return;
  table.sinceCommit = true;
  m_changedSinceCommit.push_back(&table);
}

// The file is synced only once, at the end (Publish). Without a hint the system keeps what was
// committed in memory until then, and that sync alone writes the whole file while the save waits;
// started after each commit, the writing goes on while the next rows are made. Only a hint: it
// changes nothing of what reaches the disk or when the file counts as complete, so a failure
// of it is of no consequence.
// Asked for only once the file has grown by kWritebackEvery since the last time: a commit of a
// few pages (a small table, a table's definition) is not worth a trip to the disk of its own.
void Database::StartWriteback() {
  struct stat file {};
  if (m_fileFd < 0 || ::fstat(m_fileFd, &file) != 0) return;
  if (file.st_size - m_writebackSize < kWritebackEvery) return;
  m_writebackSize = file.st_size;
  ::sync_file_range(m_fileFd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void Database::InsertRow(sqlite3_stmt* insert, Table& table, bool deleted) {
  BeginTransaction();
  // A failing row leaves the transaction open, unless SQLite had to roll it
  // back (disk full, I/O error).
  auto fail = [&](sqlite3_stmt* stmt, int rc) {
    const bool rolledBack = sqlite3_get_autocommit(m_db) != 0;
    const CDaoException error = Error(rc, rolledBack ? RowsLostNote() : std::u16string());
    sqlite3_reset(stmt);
    throw error;
  };
  int rc = sqlite3_step(insert);
  if (rc != SQLITE_DONE) fail(insert, rc);
  sqlite3_reset(insert);
  if (deleted) {
    if (!m_markDeleted.get()) m_markDeleted = Prepare("INSERT INTO MSysDeletedRows VALUES (?1, ?2)");
    const std::int64_t rowId = sqlite3_last_insert_rowid(m_db);
    BindParam(m_markDeleted.get(), 1, std::u16string_view(table.stored));
    BindParam(m_markDeleted.get(), 2, rowId);
    rc = sqlite3_step(m_markDeleted.get());
    if (rc != SQLITE_DONE) {
      // The row is not kept without its mark.
      if (sqlite3_get_autocommit(m_db) == 0) {
        const Prepared undo = Prepare("DELETE FROM " + Identifier(table.stored) + " WHERE rowid = ?1");
        BindParam(undo.get(), 1, rowId);
        sqlite3_step(undo.get());
      }
      fail(m_markDeleted.get(), rc);
    }
    sqlite3_reset(m_markDeleted.get());
  }
  ++table.recordsPending;
  NoteChanged(table);
  if (++m_rowsSinceCommit >= kDaoRowsPerCommit) CommitRows();
}

std::unique_ptr<Recordset> Database::OpenRecordset(std::u16string_view sql) {
  RequireOpen();
  const std::u16string name = ParseRecordsetSource(sql);
  Table* table = FindTable(name);
  if (!table) {
    throw CDaoException(DaoErrorInputTableNotFound, u"Cannot find the input table or query " + Quoted(name) + u".");
  }
  std::string insert = "INSERT INTO " + Identifier(table->stored) + " (";
  std::string values;
  for (std::size_t i = 0; i < table->columns.size(); ++i) {
    insert += (i ? ", " : "") + Identifier(table->columns[i].stored);
    values += i ? ", ?" : "?";
  }
  insert += ") VALUES (" + values + ")";
  return std::make_unique<Recordset>(*this, *table, Prepare(insert));
}

void Database::Attach(Recordset* recordset) { m_recordsets.push_back(recordset); }

void Database::Detach(Recordset* recordset) { std::erase(m_recordsets, recordset); }

Table* Database::FindTable(std::u16string_view name) {
  const auto it = m_tables.find(FoldName(name));
  return it == m_tables.end() ? nullptr : it->second.get();
}

void Database::Change(ChangeScope scope, const std::function<void()>& change) {
  if (scope == ChangeScope::Alone) {
    CommitRows();
    Exec("BEGIN IMMEDIATE");
    try {
      change();
      Exec("COMMIT");
      StartWriteback();
    } catch (...) {
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    return;
  }
  BeginTransaction();
  Exec("SAVEPOINT change");
  try {
    change();
    Exec("RELEASE change");
  } catch (const CDaoException& e) {
    if (sqlite3_get_autocommit(m_db) != 0) {
      // SQLite rolled the whole transaction back (disk full, an I/O error).
      const bool lost = m_rowsSinceCommit > 0 || m_changesSinceCommit > 0;
      const std::u16string note = RowsLostNote();
      if (!lost) throw;
      std::u16string text = e.m_pErrorInfo ? e.m_pErrorInfo->m_strDescription : std::u16string();
      throw CDaoException(e.ErrorCode(), text + (text.empty() ? u"" : u" ") + note);
    }
    sqlite3_exec(m_db, "ROLLBACK TO change", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "RELEASE change", nullptr, nullptr, nullptr);
    throw;
  } catch (...) {
    if (sqlite3_get_autocommit(m_db) != 0) {
      RowsLostNote();
    } else {
      sqlite3_exec(m_db, "ROLLBACK TO change", nullptr, nullptr, nullptr);
      sqlite3_exec(m_db, "RELEASE change", nullptr, nullptr, nullptr);
    }
    throw;
  }
  ++m_changesSinceCommit;
}

std::u16string Database::StoredSchemaName(std::u16string_view name) const {
  std::u16string base = Sanitized(name);
  // SQLite keeps names beginning with "sqlite_" (any case) for itself.
  if (base.size() >= 7 && EqualsKeyword(std::u16string_view(base).substr(0, 7), "sqlite_")) base.insert(0, u"_");
  return FreeName(base, m_schemaNames);
}

void Database::Execute(std::u16string_view sql) {
  RequireOpen();
  const Statement st = ParseStatement(sql);
  switch (st.kind) {
    case StatementKind::CreateTable: return CreateTable(st);
    case StatementKind::CreateIndex: return CreateIndex(st);
    case StatementKind::AddPrimaryKey: return AddPrimaryKey(st);
  }
}

void Database::CreateTable(const Statement& st) {
  if (st.table.empty()) InvalidName(st.table);
  const std::u16string folded = FoldName(st.table);
  if (m_tables.count(folded) != 0 || m_queries.count(folded) != 0) {
    throw CDaoException(DaoErrorTableExists, u"Table " + Quoted(st.table) + u" already exists.");
  }
  if (st.fields.size() > 255) throw CDaoException(DaoErrorTooManyFields, u"Too many fields defined.");

  auto table = std::make_unique<Table>();
  table->name = st.table;
  table->stored = StoredSchemaName(st.table);
  NameSet storedColumns;
  std::string sql = "CREATE TABLE " + Identifier(table->stored) + " (";
  for (const FieldDef& field : st.fields) {
    if (field.name.empty()) InvalidName(field.name);
    const int position = static_cast<int>(table->columns.size());
    if (!table->byFold.emplace(FoldName(field.name), position).second) {
      throw CDaoException(DaoErrorDuplicateField, u"Field " + Quoted(field.name) + u" is defined more than once.");
    }
    table->byName.emplace(field.name, position);
    Column column;
    column.name = field.name;
    column.type = *FieldTypeFromWord(field.typeWord);
    column.stored = FreeName(Sanitized(field.name), storedColumns);
    storedColumns.insert(FoldAscii(column.stored));
    if (position > 0) sql += ", ";
    sql += Identifier(column.stored) + " " + base::Utf16ToUtf8(field.typeWord) + " " + AffinityName(column.type);
    if (column.type == FieldType::YesNo) sql += " NOT NULL DEFAULT 0";
    table->columns.push_back(std::move(column));
  }
  sql += ")";
  table->holdsNull.assign(table->columns.size(), false);

  // A new table shares the transaction of the rows that follow it.
  Change(ChangeScope::WithRows, [&] {
    Exec(sql.c_str());
    if (table->stored != table->name) {
      RunWith("INSERT INTO MSysStoredNames VALUES (?1, NULL, ?2)", std::u16string_view(table->name),
              std::u16string_view(table->stored));
    }
    for (const Column& column : table->columns) {
      if (column.stored != column.name) {
        RunWith("INSERT INTO MSysStoredNames VALUES (?1, ?2, ?3)", std::u16string_view(table->name),
                std::u16string_view(column.name), std::u16string_view(column.stored));
      }
    }
  });
  m_schemaNames.insert(FoldAscii(table->stored));
  // In the file once the transaction it joined is committed.
  NoteChanged(*table);
  m_tables.emplace(folded, std::move(table));
}

std::vector<int> Database::ResolveColumns(const Table& table, const std::vector<std::u16string>& names) const {
  std::vector<int> columns;
  for (const auto& name : names) {
    const int column = table.FindColumn(name);
    if (column < 0) throw CDaoException(DaoErrorItemNotFound, u"Field " + Quoted(name) + u" not found.");
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      throw CDaoException(DaoErrorDuplicateField, u"Field " + Quoted(name) + u" is listed more than once.");
    }
    columns.push_back(column);
  }
  return columns;
}

Table& Database::TableForChange(std::u16string_view name) {
  Table* table = FindTable(name);
  if (!table) throw CDaoException(DaoErrorTableNotFound, u"Cannot find table " + Quoted(name) + u".");
  return *table;
}

void Database::AddIndex(Table& table, Index index) {
  index.folded = FoldName(index.name);
  index.stored = StoredSchemaName(table.name + u"." + index.name);
  std::string sql = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  sql += Identifier(index.stored) + " ON " + Identifier(table.stored) + " (";
  for (std::size_t k = 0; k < index.columns.size(); ++k) {
    if (k > 0) sql += ", ";
    sql += Identifier(table.columns[index.columns[k]].stored);
  }
  sql += ")";

  // An interrupted statement takes the whole transaction with it: an index is
  // built in one of its own.
  Change(ChangeScope::Alone, [&] {
    // A primary key holds no null; the records' nulls are known as they are
    // added, so the table is not read for them.
    if (index.primary && std::any_of(index.columns.begin(), index.columns.end(),
                                     [&](int column) { return table.holdsNull[static_cast<std::size_t>(column)]; })) {
      throw CDaoException(DaoErrorNullInPrimaryKey, u"Index or primary key cannot contain a Null value.");
    }
    Exec(sql.c_str());
    for (std::size_t k = 0; k < index.columns.size(); ++k) {
      RunWith("INSERT INTO MSysIndexes VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", std::u16string_view(table.name),
              std::u16string_view(index.name), std::u16string_view(index.stored),
              std::u16string_view(table.columns[index.columns[k]].name), static_cast<std::int64_t>(k),
              std::int64_t{index.unique}, std::int64_t{index.primary});
    }
  });
  m_schemaNames.insert(FoldAscii(index.stored));
  if (index.primary) table.primary = static_cast<int>(table.indexes.size());
  table.indexes.push_back(std::move(index));
}

bool Database::HasIndex(const Table& table, std::u16string_view name) {
  const std::u16string folded = FoldName(name);
  for (const Index& index : table.indexes) {
    if (index.folded == folded) return true;
  }
  return false;
}

void Database::CreateIndex(const Statement& st) {
  Table& table = TableForChange(st.table);
  if (st.index.empty()) InvalidName(st.index);
  if (HasIndex(table, st.index)) {
    throw CDaoException(DaoErrorIndexExists, u"Index " + Quoted(st.index) + u" already exists.");
  }
  if (st.primary && table.primary >= 0) throw CDaoException(DaoErrorPrimaryKeyExists, u"Primary key already exists.");
  Index index;
  index.name = st.index;
  index.columns = ResolveColumns(table, st.columns);
  index.unique = st.unique || st.primary;
  index.primary = st.primary;
  AddIndex(table, std::move(index));
}

void Database::AddPrimaryKey(const Statement& st) {
  Table& table = TableForChange(st.table);
  if (table.primary >= 0) throw CDaoException(DaoErrorPrimaryKeyExists, u"Primary key already exists.");
  Index index;
  index.columns = ResolveColumns(table, st.columns);
  index.unique = true;
  index.primary = true;
  index.name = u"PrimaryKey";
  for (int n = 1; HasIndex(table, index.name); ++n) index.name = u"PrimaryKey" + base::NumberText(n);
  AddIndex(table, std::move(index));
}

void Database::CreateRelation(std::u16string_view name, std::u16string_view table, std::u16string_view foreignTable,
                              long attributes, const std::vector<std::u16string>& fields,
                              const std::vector<std::u16string>& foreignFields) {
  RequireOpen();
  if (name.empty()) InvalidName(name);
  if (fields.empty() || fields.size() != foreignFields.size()) {
    throw CDaoException(DaoErrorInvalidArgument, u"Invalid argument: a relation needs field pairs.");
  }
  const std::u16string folded = FoldName(name);
  if (m_relations.count(folded) != 0) {
    throw CDaoException(DaoErrorObjectExists, u"Relation " + Quoted(name) + u" already exists.");
  }
  auto findTable = [&](std::u16string_view tableName) -> const Table& {
    const Table* found = FindTable(tableName);
    if (!found) throw CDaoException(DaoErrorItemNotFound, u"Table " + Quoted(tableName) + u" not found.");
    return *found;
  };
  const Table& primary = findTable(table);
  const Table& foreign = findTable(foreignTable);
  // Each side's fields, each once (3265, 3191).
  const std::vector<int> primaryFields = ResolveColumns(primary, fields);
  const std::vector<int> foreignFieldColumns = ResolveColumns(foreign, foreignFields);
  const auto pairs = static_cast<std::int64_t>(fields.size());
  Change(ChangeScope::Alone, [&] {
    for (std::int64_t k = 0; k < pairs; ++k) {
      const auto at = static_cast<std::size_t>(k);
      RunWith("INSERT INTO MSysRelationships VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", name,
              std::u16string_view(foreign.name), std::u16string_view(foreign.columns[foreignFieldColumns[at]].name),
              std::u16string_view(primary.name), std::u16string_view(primary.columns[primaryFields[at]].name),
              std::int64_t{attributes}, pairs, k);
    }
  });
  m_relations.insert(folded);
}

void Database::AppendQuery(const std::u16string& name, const std::u16string& sql) {
  RequireOpen();
  const std::u16string folded = FoldName(name);
  if (m_tables.count(folded) != 0 || m_queries.count(folded) != 0) {
    throw CDaoException(DaoErrorTableExists, u"Table or query " + Quoted(name) + u" already exists.");
  }
  Change(ChangeScope::Alone, [&] {
    RunWith("INSERT INTO MSysQueries VALUES (?1, ?2)", std::u16string_view(name), std::u16string_view(sql));
  });
  m_queries.insert(folded);
}

}  // namespace daoimpl

void DaoSetPublishHook(std::function<void(const std::u16string& temporaryPath)> hook) {
  const std::lock_guard<std::mutex> lock(daoimpl::g_publishHookMutex);
  daoimpl::g_publishHook = std::move(hook);
}
