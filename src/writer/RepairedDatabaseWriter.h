#pragma once
// Writes the repaired database: the checked tables with their rows, the indexes
// the scan collected, the checked saved queries and relationships, through the
// database engine (platform/dao), into a new file. It reads the damaged file
// through the reader it is given and reaches the window through WriterFrame.
//
// One run, on the save worker's thread:
//   RepairedDatabaseWriter writer(reader, frame);
//   WriteResult result = writer.WriteRepairedDatabase(path, request);
//   frame logs and shows SaveOutcomeText(result)
//
// The phases, in order: CreateOutputDatabase (with the rename rule), WriteTable
// and InsertTableRows for each checked table, WriteIndexes, WriteSavedQueries,
// WriteRelationships, FinishOutputDatabase. Indexes come before relationships so
// that every table has its own primary key before a relationship refers to it.
// A stop request ends the table loop before the next table (a row cut short by
// it is not stored) and skips the indexes not yet built (each logged as left
// out; one being built is ended within moments), the saved queries and the
// relationships; the database is closed as always.
//
// Every object left out or kept in another form (a table, a row, a value, a
// field name, an index or key, a saved query, a relationship) gets a log line
// with its reason. A failure of the database file itself (disk full, an
// input/output error, a commit that fails) ends the run with WriteOutcome::Failed,
// naming the checked tables and the phases it kept from being written.
// On every way out the recordset and the database are closed, the engine is
// ended and the object tree is enabled again.
//
// The database is written under a temporary name (the engine's) and given the
// name it was created for only when the run completed or was stopped, and only
// while the file at the temporary name is the one the engine wrote (a file
// another program replaced, linked or deleted fails the run and is named as kept
// nowhere; a file that appeared at the final name keeps the whole database under
// its temporary name, WriteResult::keptWhole); a failed run, or one during
// which the damaged file changed (its stamp differs from the census's, or page
// reads came back short: WriteOutcome::Incomplete), leaves the file under the
// temporary name, which says it is incomplete, and a failure counts what that
// file holds of each checked table. A damaged file already changed before the
// run starts is not saved at all.
//
// Everything written comes from the save request: its tables, the indexes the scan
// read, its saved queries and relationships.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/TableEntry.h"
#include "writer/NameMap.h"
#include "writer/SaveRequest.h"
#include "writer/WriteResult.h"
#include "writer/WriterFrame.h"

namespace reader {
class MdbParent;
}  // namespace reader
class CDaoDatabase;
class CDaoRecordset;
namespace reader {
struct IndexInfo;
}  // namespace reader

namespace writer {

class RepairedDatabaseWriter {
 public:
  RepairedDatabaseWriter(reader::MdbParent& reader, WriterFrame& frame);
  ~RepairedDatabaseWriter();
  RepairedDatabaseWriter(const RepairedDatabaseWriter&) = delete;
  RepairedDatabaseWriter& operator=(const RepairedDatabaseWriter&) = delete;

  // Writes the request's tables and the other objects into a new database at
  // outputPath.
  WriteResult WriteRepairedDatabase(const std::u16string& outputPath, const SaveRequest& request);

  // The CREATE TABLE statement for a table and its fields, every name bracketed.
  static std::u16string BuildCreateTableSql(const std::u16string& tableName, const std::vector<WriterField>& fields);
  // The engine's type word for a stored column type, as the reader's table of
  // column types gives it for the file.
  std::u16string DdlTypeName(std::uint8_t type) const;
  // How the values of a stored column type are handed to the engine.
  FieldStorage StorageOf(std::uint8_t type) const;
  // The saved query stored in place of one whose statement the engine refuses:
  // a query that names the table "correct it" and holds the statement whole in a
  // quoted literal (its single quotes doubled).
  static std::u16string PlaceholderQuerySql(const std::u16string& sql);

  // The tables of the last run and their fields.
  const NameMap& Names() const { return m_names; }

  // The most log lines about refused values and rows of one table; the rest are
  // counted in one line.
  static constexpr int kRefusalLinesPerTable = 20;

 private:
  bool CreateOutputDatabase(std::u16string& path, WriteResult& result);
  void WriteTables(const std::vector<catalog::TableEntry>& tables, WriteResult& result);
  // False when the table was not written.
  bool WriteTable(const catalog::TableEntry& entry, WriteResult& result);
  // The fields of the table whose definition the reader has loaded.
  std::vector<WriterField> DecideFields(const std::u16string& tableName);
  // Creates the table, renaming it when its name is refused; the name it got,
  // or nothing when it was not created.
  std::optional<std::u16string> CreateTable(const std::u16string& sourceName, std::u16string name,
                                            const std::vector<WriterField>& fields);
  // Logs, for each Currency and Decimal field of the table, how many of its
  // values the recordset kept as their exact text.
  void NoteExactTextValues(const WrittenTable& table);
  void InsertTableRows(const WrittenTable& table, std::uint64_t rows, WriteResult& result);
  // Each of these returns how many objects it wrote.
  std::int32_t WriteIndexes(const std::vector<catalog::TableEntry>& checked);
  bool WriteIndex(const reader::IndexInfo& index, WrittenTable& table, const std::u16string& name);
  std::int32_t WriteSavedQueries();
  bool WriteSavedQuery(const catalog::RebuiltQuery& query);
  std::int32_t WriteRelationships();
  // One relationship: its records, one per column pair, under name.
  bool WriteRelationship(std::vector<const catalog::RelationshipRecord*> pairs, const std::u16string& name);
  void FinishOutputDatabase(WriteResult& result);
  // After a failure, from what the closed file holds: the checked tables it
  // holds in part (with their rows) and those the failure kept out of it.
  void CountKeptTables(const std::vector<catalog::TableEntry>& checked, WriteResult& result) const;

  void Log(const std::u16string& line);
  // A log line about an object left out or changed.
  void Note(const std::u16string& line);

  reader::MdbParent& m_reader;
  WriterFrame& m_frame;
  // The request of the run under way.
  const SaveRequest* m_request = nullptr;
  CDaoDatabase* m_database = nullptr;
  CDaoRecordset* m_recordset = nullptr;
  NameMap m_names;
  std::int32_t m_renameCounter = 0;
  std::int32_t m_notes = 0;
  // Set when a stop request left something out.
  bool m_stopSeen = false;
  // Set when closing a table's recordset, which commits its last rows, failed.
  bool m_closeFailed = false;
  // Each checked table the run created: its place in the request, the name it
  // was created under, the rows the engine took for it and whether its writing
  // ended.
  struct TableProgress {
    std::size_t checked = 0;
    std::u16string name;
    std::uint64_t rowsStored = 0;
    bool ended = false;
  };
  std::vector<TableProgress> m_progress;
  // The place in the request of the table being written when a failure ended
  // the run; the number of checked tables when none was.
  std::size_t m_failedTable = 0;
};

}  // namespace writer
