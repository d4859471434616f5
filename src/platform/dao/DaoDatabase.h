#pragma once
// The engine's inner objects behind CDaoDatabase and CDaoRecordset: the open
// SQLite connection, the engine's view of its tables (names, stored names,
// field types, indexes), the row transaction, and the recordset's pending
// record.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dao/Dao.h"
#include "platform/dao/DaoSql.h"
#include "platform/dao/DaoTemporaryFiles.h"
#include "platform/dao/DaoValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace daoimpl {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
using NameMap = std::unordered_map<std::u16string, int, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::u16string, NameHash, std::equal_to<>>;

struct Column {
  std::u16string name;
  std::u16string stored;
  FieldType type = FieldType::Text;
};

struct Index {
  std::u16string name;
  std::u16string folded;
  std::u16string stored;
  std::vector<int> columns;
  bool unique = false;
  bool primary = false;
};

struct Table {
  std::u16string name;
  std::u16string stored;
  std::vector<Column> columns;
  NameMap byName;  // exact name -> column
  NameMap byFold;  // folded name -> column
  std::vector<Index> indexes;
  int primary = -1;  // position of the primary key in indexes
  // Per column: whether a stored record holds NULL in it. Records are only ever
  // added, so this answers a primary key's null check without reading the table.
  std::vector<bool> holdsNull;
  // Records added since the last commit.
  std::int64_t recordsPending = 0;
  bool sinceCommit = false;  // listed among the tables changed since the last commit

  int FindColumn(std::u16string_view name) const;
};

// A prepared statement, finalized when it goes.
class Prepared {
 public:
  Prepared() = default;
  explicit Prepared(sqlite3_stmt* stmt) : m_stmt(stmt) {}
  ~Prepared();
  Prepared(Prepared&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
  Prepared& operator=(Prepared&& other) noexcept;
  sqlite3_stmt* get() const { return m_stmt; }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

class Recordset;

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Create(std::u16string_view path, std::u16string_view locale, int options);
  void Execute(std::u16string_view sql);
  void CreateRelation(std::u16string_view name, std::u16string_view table, std::u16string_view foreignTable,
                      long attributes, const std::vector<std::u16string>& fields,
                      const std::vector<std::u16string>& foreignFields);
  void AppendQuery(const std::u16string& name, const std::u16string& sql);
  void Close();
  void Publish();
  std::u16string FilePath() const;
  // Empty while the file at FilePath is the one made by Create (the device and
  // inode of the descriptor held since then); else what became of it, and
  // FilePath is empty from then on.
  std::u16string CheckFile();
  // The records of the table (engine name) the file holds: those committed; -1
  // when its creation was not committed. Kept after Close.
  std::int64_t RecordsInFile(std::u16string_view table) const;
  bool IsOpen() const { return m_db != nullptr; }
  void RequireOpen() const;
  void SetInterruptCheck(std::function<bool()> check);

  // A recordset adding rows to the table of "SELECT * FROM name" (3251, 3078).
  std::unique_ptr<Recordset> OpenRecordset(std::u16string_view sql);

  // For recordsets.
  Table* FindTable(std::u16string_view name);
  Prepared Prepare(const std::string& sql);
  // Runs a prepared insert of one row inside the open transaction; a row marked
  // deleted is listed in MSysDeletedRows in the same transaction.
  void InsertRow(sqlite3_stmt* insert, Table& table, bool deleted = false);
  // Commits the rows and changes made since the last commit.
  void CommitRows();
  void Attach(Recordset* recordset);
  void Detach(Recordset* recordset);
  // The exception for an SQLite result code, with SQLite's message and note.
  CDaoException Error(int rc, std::u16string_view note = {}) const;
  [[noreturn]] void Fail(int rc, std::u16string_view note = {}) const;

 private:
  void CreateTable(const Statement& st);
  void CreateIndex(const Statement& st);
  void AddPrimaryKey(const Statement& st);
  // The table a CREATE INDEX or ALTER TABLE names (3371).
  Table& TableForChange(std::u16string_view name);
  static bool HasIndex(const Table& table, std::u16string_view name);
  // Creates the SQLite index of index (name, columns, unique, primary set) and
  // records it in MSysIndexes.
  void AddIndex(Table& table, Index index);
  // How a change meets the transaction of the rows.
  enum class ChangeScope {
    // Inside the open transaction (begun when none is), as a savepoint rolled
    // back alone when it throws: a new table and the rows that follow it.
    WithRows,
    // In a transaction of its own, after the rows are committed: a change that
    // may be interrupted, or whose failure must be told apart from the rows'.
    Alone,
  };
  void Change(ChangeScope scope, const std::function<void()>& change);
  // Begins the transaction rows and changes go into, when none is open.
  void BeginTransaction();
  void Exec(const char* sql);
  // Steps a statement that returns no row.
  void Run(sqlite3_stmt* stmt);
  // Prepares sql, binds params to ?1, ?2, ... and runs it.
  template <typename... Params>
  void RunWith(const char* sql, const Params&... params);
  // The table's columns for the names, each once (3265, 3191).
  std::vector<int> ResolveColumns(const Table& table, const std::vector<std::u16string>& names) const;
  // The SQLite name for a new table or index.
  std::u16string StoredSchemaName(std::u16string_view name) const;
  // Ends the transaction as lost; the text that says how many rows and changes.
  std::u16string RowsLostNote();
  // Counts what the transaction just committed as in the file.
  void CountCommitted();
  // Notes a table whose records or creation the open transaction holds.
  void NoteChanged(Table& table);
  // Whether the name path holds the file made by Create.
  bool HoldsOurFile(const std::string& path) const;
  // Gives the file its final name, never replacing anything there.
  void NameFile();
  // Asks the system to start writing what was committed to the disk, without waiting for it.
  void StartWriteback();

  sqlite3* m_db = nullptr;
  std::string m_finalPath;                                    // the name Create was given
  std::string m_filePath;                                     // the file's name now
  std::map<std::u16string, std::unique_ptr<Table>> m_tables;  // by folded name
  NameSet m_queries;                                          // folded names
  NameSet m_relations;                                        // folded names
  NameSet m_schemaNames;                                      // SQLite table and index names, A..Z lowered
  bool m_inTransaction = false;
  std::int64_t m_rowsSinceCommit = 0;
  std::int64_t m_changesSinceCommit = 0;
  std::vector<Recordset*> m_recordsets;
  Prepared m_markDeleted;  // INSERT INTO MSysDeletedRows
  std::function<bool()> m_interruptCheck;
  static constexpr std::int64_t kWritebackEvery = std::int64_t{8} << 20;
  // The file made by Create, held until Publish: what the file at its name must
  // be, and what StartWriteback and the sync before the rename go through.
  int m_fileFd = -1;
  std::int64_t m_writebackSize = 0;  // the file's size when StartWriteback last asked
  // The connection's file system, which puts SQLite's temporary files beside
  // the database.
  std::unique_ptr<TemporaryFolder> m_temporaryFiles;
  std::vector<Table*> m_changedSinceCommit;
  // Folded table name -> records committed, for the tables the file holds.
  std::unordered_map<std::u16string, std::int64_t> m_recordsInFile;
};

class Recordset {
 public:
  Recordset(Database& database, Table& table, Prepared insert);
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  void AddNew();
  void SetText(std::u16string_view field, std::u16string_view text);
  void SetBytes(std::u16string_view field, std::span<const std::uint8_t> bytes);
  void SetTyped(std::u16string_view field, const DaoTypedValue& value);
  void MarkDeleted() { m_deleted = true; }
  void Update();
  // How many stored records hold the field's number as its exact text.
  std::int64_t ExactTextValues(std::u16string_view field) const;
  // Drops the pending record and releases the statement; the database calls
  // it when it closes first.
  void Release();
  bool IsOpen() const { return m_table != nullptr; }

 private:
  int Field(std::u16string_view name);
  void Bind();

  Database& m_database;
  Table* m_table;
  Prepared m_insert;
  std::vector<FieldValue> m_pending;
  bool m_editing = false;
  bool m_deleted = false;                 // the pending record is a row marked deleted
  std::size_t m_hint = 0;                 // the field after the one set last
  std::vector<std::int64_t> m_exactText;  // per column
};

}  // namespace daoimpl
