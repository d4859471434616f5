// Creating each checked table: its name, its fields, the CREATE TABLE statement
// with one rename when the engine refuses the name, the recordset its rows go
// through, the progress and the table's log line.

#include "base/NumberText.h"
#include "platform/dao/Dao.h"
#include "reader/MdbParent.h"
#include "writer/EngineCall.h"
#include "writer/FieldNames.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/WriterText.h"

namespace writer {

namespace {

// Renames of one table tried before it is given up.
constexpr int kMaxTableRenames = 100;

// The low 32 bits of n, as the progress calls take them. Below, rows + 1 is cut this way.
std::uint32_t Low32(std::uint64_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

// The type code's word for the CREATE TABLE statement, taken from the reader's type table.
std::u16string RepairedDatabaseWriter::DdlTypeName(std::uint8_t type) const { return m_reader.TypeInfo(type).ddlWord; }

// How values of the type are stored. FieldStorage::None marks a column whose values are not
// written with the rows.
FieldStorage RepairedDatabaseWriter::StorageOf(std::uint8_t type) const { return m_reader.TypeInfo(type).storage; }

// Brackets each name and joins fields with commas. Table "T" with fields a TEXT and b LONG gives
// "Create TABLE  [T]([a] TEXT,[b] LONG)". A "]" inside a name ends its bracket early, which
// CreateTable meets as a bad-name error.
std::u16string RepairedDatabaseWriter::BuildCreateTableSql(const std::u16string& tableName,
                                                           const std::vector<WriterField>& fields) {
  std::u16string sql = u"Create TABLE  [" + tableName + u"](";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) sql += u',';
    sql += u"[" + fields[i].name + u"] " + fields[i].typeWord;
  }
  return sql + u")";
}

// Reads the definition loaded last, so LoadTableDef must come first. Columns past kMaxFields by
// position are dropped with a note. names holds one entry per source name in the same order, which
// is why index i matches below.
std::vector<WriterField> RepairedDatabaseWriter::DecideFields(const std::u16string& tableName) {
  std::int32_t count = m_reader.RowColumnCount();
  if (count > static_cast<std::int32_t>(kMaxFields)) {
    Note(u"Table " + Quoted(tableName) + u" has " + base::NumberText(count) + u" columns: only the first " +
         base::NumberText(kMaxFields) + u" are saved.");
    count = static_cast<std::int32_t>(kMaxFields);
  }
  std::vector<std::u16string> sourceNames;
  for (std::int32_t i = 0; i < count; ++i) sourceNames.push_back(m_reader.ColumnName(i));
  std::vector<FieldRename> renames;
  std::vector<std::u16string> names = DecideFieldNames(sourceNames, &renames);
  for (const FieldRename& rename : renames) {
    Note(u"Table " + Quoted(tableName) + u": column " + Quoted(rename.sourceName) + u" is saved as field " +
         Quoted(rename.fieldName) + u" (" + rename.reason + u").");
  }

  std::vector<WriterField> fields;
  fields.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    WriterField field;
    field.position = i;
    const reader::ColumnFields column = m_reader.ColumnAt(i);
    field.columnNumber = column.columnNumber;
    field.type = column.type;
    field.sourceName = sourceNames[static_cast<std::size_t>(i)];
    field.name = std::move(names[static_cast<std::size_t>(i)]);
    field.typeWord = DdlTypeName(field.type);
    field.storage = StorageOf(field.type);
    if (field.storage == FieldStorage::None) {
      Note(u"Table " + Quoted(tableName) + u": the attachments of column " + Quoted(field.sourceName) +
           u" are not saved (they are stored apart from the table's rows).");
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

// Returns the name the table was created under, or nullopt. After a refusal it retries up to
// kMaxTableRenames times. m_renameCounter is shared with saved-query renames, so each number is
// used once per run: with "Orders" taken and the counter at 4, the next try is "Orders5_". A
// bad-name error first tries the cleaned name once, when cleaning changes the name without
// emptying it, and afterwards "RECreatedtable" plus the counter. Any other error is not retried.
std::optional<std::u16string> RepairedDatabaseWriter::CreateTable(const std::u16string& sourceName, std::u16string name,
                                                                  const std::vector<WriterField>& fields) {
  auto execute = [&](const std::u16string& tableName) {
    return Attempt([&] { m_database->Execute(BuildCreateTableSql(tableName, fields), dbFailOnError); });
  };
  std::optional<EngineError> error = execute(name);
  if (!error) return name;
  // base is the name renames build on; after cleaning it is the cleaned name, so later numbered
  // names build on it too.
  std::u16string base = name;
  bool cleaned = false;
  for (int tries = 0; tries < kMaxTableRenames; ++tries) {
    ++m_renameCounter;
    std::u16string reason;
    const bool badName = error->code == DaoErrorCreateTableSyntax || error->code == DaoErrorInvalidName ||
                         error->code == DaoErrorCharactersAfterEnd;
    if (error->code == DaoErrorTableExists) {
      name = base + base::NumberText(m_renameCounter) + u"_";
      reason = u"a table or saved query of its name is already in the repaired database";
    } else if (badName && !cleaned && !CleanedName(base).empty() && CleanedName(base) != base) {
      // A name the statement cannot hold (a "]" ends it early) loses the
      // characters a name cannot hold, as field names do.
      cleaned = true;
      base = CleanedName(base);
      name = base;
      reason = u"its name holds characters a table name cannot hold: " + Because(error->description);
    } else if (badName) {
      name = u"RECreatedtable" + base::NumberText(m_renameCounter);
      reason = u"its name cannot be used: " + Because(error->description);
    } else {
      break;
    }
    error = execute(name);
    if (!error) {
      Note(u"Table " + Quoted(sourceName) + u" is saved as " + Quoted(name) + u" (" + reason + u").");
      return name;
    }
  }
  // error here is the engine's answer to the last name tried.
  Note(u"Table " + Quoted(sourceName) + u" is not saved: " + Because(error->description));
  return std::nullopt;
}

// A stop request is checked between tables only, and the rest are counted as not saved. note adds
// a progress entry only when WriteTable registered a table in m_names. The entry holds the table's
// index, its created name, the rows added for it and whether it ended. On a RunFailure the entry
// is marked unfinished and m_failedTable is set before rethrowing.
void RepairedDatabaseWriter::WriteTables(const std::vector<catalog::TableEntry>& tables, WriteResult& result) {
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (m_frame.StopRequested()) {
      m_stopSeen = true;
      Note(u"The save was stopped: " + base::NumberText(tables.size() - i) + u" of the checked tables were not saved.");
      return;
    }
    const std::size_t created = m_names.Tables().size();
    const std::uint64_t rowsBefore = result.rowsSaved;
    auto note = [&](bool ended) {
      if (m_names.Tables().size() == created) return;
      // Rows of this table alone: with rowsSaved 1000 before and 1250 after, the entry gets 250.
      m_progress.push_back({i, m_names.Tables().back().name, result.rowsSaved - rowsBefore, ended});
    };
    try {
      WriteTable(tables[i], result);
      note(true);
    } catch (const RunFailure&) {
      note(false);
      m_failedTable = i;
      throw;
    }
  }
}

// Only Currency and Numeric fields are asked for their count of values kept as exact text, and
// each field with a count above zero gets a note. WriteTable calls this after the rows and before
// the recordset is closed.
void RepairedDatabaseWriter::NoteExactTextValues(const WrittenTable& table) {
  for (const WriterField& field : table.fields) {
    if (field.type != TypeCode(reader::ColumnType::Currency) && field.type != TypeCode(reader::ColumnType::Numeric))
      continue;
    const std::int64_t kept = m_recordset->ExactTextValues(field.name);
    if (kept <= 0) continue;
    Note(u"Table " + Quoted(table.sourceName) + u": " + base::NumberText(kept) + (kept == 1 ? u" value" : u" values") +
         u" of field " + Quoted(field.name) +
         u" have more digits than a floating-point number holds exactly and are kept as their exact text.");
  }
}

bool RepairedDatabaseWriter::WriteTable(const catalog::TableEntry& entry, WriteResult& result) {
  std::u16string name = entry.name;
  // "MSysObjects" becomes "ST_MSysObjects".
  if (name.starts_with(u"MSys")) name = u"ST_" + name;
  if (!m_reader.LoadTableDef(entry.page)) {
    Note(u"Table " + Quoted(entry.name) + u" is not saved: its definition cannot be read.");
    return false;
  }
  std::vector<WriterField> fields = DecideFields(entry.name);
  const std::optional<std::u16string> created = CreateTable(entry.name, name, fields);
  if (!created) return false;
  // A note is written only when the ST_ name was used unchanged. A further rename was already
  // noted by CreateTable.
  if (*created == name && name != entry.name) {
    Note(u"Table " + Quoted(entry.name) + u" is saved as " + Quoted(name) +
         u" (names beginning with \"MSys\" are the engine's own).");
  }

  const std::u16string open = u"SELECT * FROM [" + *created + u"]";
  // The created table stays and is registered even when its recordset cannot open, and it counts
  // as saved with no rows.
  if (const auto error = Attempt([&] { m_recordset->Open(AFX_DAO_USE_DEFAULT_TYPE, open, 0); })) {
    Note(u"Table " + Quoted(entry.name) + u" is saved without rows: " + Because(error->description));
    m_names.Add({entry.page, entry.name, *created, std::move(fields), false});
    ++result.tablesSaved;
    return true;
  }
  const std::uint64_t rows = m_reader.TableRowCount(entry.page);
  // The range ends at rows + 1, a position set only after the close below, so the bar fills only
  // once the table's last rows are committed.
  m_frame.SendProgressRange(0, Low32(rows + 1));
  m_frame.SendProgressPos(0);
  Log(u"Inserting Data into  Table \" " + *created + u" \" ");

  // Registered before the rows go in, so back() is this table during inserts. A RunFailure while
  // inserting still finds it for WriteTables' progress entry.
  m_names.Add({entry.page, entry.name, *created, std::move(fields), false});
  InsertTableRows(m_names.Tables().back(), rows, result);
  NoteExactTextValues(m_names.Tables().back());
  // Closing commits the table's last rows; when that fails, they are lost.
  try {
    if (const auto error = Attempt([&] { m_recordset->Close(); })) {
      Note(u"Table " + Quoted(entry.name) + u": " + Because(error->description));
    }
  } catch (const RunFailure&) {
    // m_closeFailed records that the run failure came from the close, and the failure is then
    // rethrown.
    m_closeFailed = true;
    throw;
  }
  m_frame.SendProgressPos(Low32(rows + 1));
  ++result.tablesSaved;
  return true;
}

}  // namespace writer
