// The run of the writer: creating the database with its rename rule, the order
// of the phases, the stop test and the finish.

#include "writer/RepairedDatabaseWriter.h"

#include <algorithm>

#include "base/Utf.h"
#include "platform/dao/Dao.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"
#include "writer/EngineCall.h"
#include "writer/OutputPaths.h"
#include "writer/WriterText.h"

namespace writer {

namespace {

// The reader's state the run changes, put back when it ends: its stop request
// becomes the writer's frame.
class ReaderStateGuard {
 public:
  ReaderStateGuard(reader::MdbParent& reader, reader::ReaderFrame& frame) : m_reader(reader), m_frame(reader.Frame()) {
    reader.SetFrame(&frame);
  }
  ~ReaderStateGuard() { m_reader.SetFrame(m_frame); }
  ReaderStateGuard(const ReaderStateGuard&) = delete;
  ReaderStateGuard& operator=(const ReaderStateGuard&) = delete;

 private:
  reader::MdbParent& m_reader;
  reader::ReaderFrame* m_frame;
};

// The engine from the start of a run to its end.
class EngineSession {
 public:
  EngineSession() { AfxDaoInit(); }
  ~EngineSession() { AfxDaoTerm(); }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;
};

// The object tree, disabled while the database is written; enabled again on
// every way out.
class TreeDisabled {
 public:
  explicit TreeDisabled(WriterFrame& frame) : m_frame(frame) { m_frame.EnableObjectTree(false); }
  ~TreeDisabled() { m_frame.EnableObjectTree(true); }
  TreeDisabled(const TreeDisabled&) = delete;
  TreeDisabled& operator=(const TreeDisabled&) = delete;

 private:
  WriterFrame& m_frame;
};

// The version option of the database: the engine version whose format the
// damaged file's generation is.
int VersionOption(int generation) {
  switch (reader::EngineFormatVersion(generation)) {
    case 20: return dbVersion20;
    case 30: return dbVersion30;
    default: return dbVersion40;
  }
}

// Creates the database; the error when it could not be made.
std::optional<EngineError> Create(CDaoDatabase& database, const std::u16string& path, int option) {
  try {
    database.Create(path, dbLangGeneral, option);
    return std::nullopt;
  } catch (const CDaoException& e) {
    return ErrorOf(e);
  } catch (const std::exception& e) {
    return EngineError{0, base::Utf8ToUtf16(e.what())};
  }
}

}  // namespace

RepairedDatabaseWriter::RepairedDatabaseWriter(reader::MdbParent& reader, WriterFrame& frame)
    : m_reader(reader), m_frame(frame) {}

RepairedDatabaseWriter::~RepairedDatabaseWriter() = default;

void RepairedDatabaseWriter::Log(const std::u16string& line) { m_frame.InsertLogLine(line); }

void RepairedDatabaseWriter::Note(const std::u16string& line) {
  ++m_notes;
  Log(line);
}

WriteResult RepairedDatabaseWriter::WriteRepairedDatabase(const std::u16string& outputPath,
                                                          const SaveRequest& request) {
  WriteResult result;
  m_names = NameMap();
  m_notes = 0;
  m_lost = {};
  m_stopSeen = false;
  m_closeFailed = false;
  m_progress.clear();
  m_failedTable = request.tables.size();
  const ReaderStateGuard readerState(m_reader, m_frame);
  m_request = &request;
  const EngineSession engine;
  CDaoDatabase database;
  CDaoRecordset recordset(&database);
  m_database = &database;
  m_recordset = &recordset;

  const std::vector<catalog::TableEntry>& checked = request.tables;
  result.tablesChecked = static_cast<std::int32_t>(checked.size());

  // The damaged file must still be the one the scan read.
  std::u16string change = m_reader.SourceChange();
  if (!change.empty()) {
    result.outcome = WriteOutcome::NotCreated;
    result.errorDescription = u"The save did not start: " + change + u" Open and scan the file again.";
    m_database = nullptr;
    m_recordset = nullptr;
    m_request = nullptr;
    return result;
  }
  const std::uint64_t shortReadsBefore = m_reader.ShortReads();

  std::u16string path = outputPath;
  if (!CreateOutputDatabase(path, result)) {
    m_database = nullptr;
    m_recordset = nullptr;
    m_request = nullptr;
    return result;
  }
  result.databasePath = database.FilePath();
  // A stop also ends a statement that runs long (the building of an index).
  database.SetInterruptCheck([this] { return m_frame.StopRequested(); });
  LogScanLosses();

  if (m_frame.StopRequested()) {
    // Stopped before anything was written: the empty database is closed and the
    // tree was never disabled.
    m_stopSeen = true;
    FinishOutputDatabase(result);
  } else {
    const TreeDisabled tree(m_frame);
    // The phases not yet ended when a failure ends the run.
    std::vector<std::u16string> phases = {u"the indexes", u"the saved queries", u"the relationships"};
    auto fail = [&](EngineError error) {
      result.outcome = WriteOutcome::Failed;
      result.closeFailed = m_closeFailed;
      result.errorCode = error.code;
      result.errorDescription = std::move(error.description);
      for (const std::u16string& phase : phases) {
        if (phase == u"the saved queries" && request.queries.empty()) continue;
        if (phase == u"the relationships" && request.relationships.empty()) continue;
        result.phasesNotRun.push_back(phase);
      }
    };
    try {
      WriteTables(checked, result);
      result.indexesSaved = WriteIndexes(checked);
      phases.erase(phases.begin());
      result.queriesSaved = WriteSavedQueries();
      phases.erase(phases.begin());
      result.relationshipsSaved = WriteRelationships();
      phases.erase(phases.begin());
    } catch (const RunFailure& failure) {
      fail(failure.Error());
    } catch (const std::exception& e) {
      fail(EngineError{0, base::Utf8ToUtf16(e.what())});
    }
    FinishOutputDatabase(result);
  }
  result.stopped = m_stopSeen;
  if (result.outcome != WriteOutcome::Failed) {
    change = m_reader.SourceChangeSince(shortReadsBefore);
    if (!change.empty()) {
      result.outcome = WriteOutcome::Incomplete;
      result.sourceChange = change;
    } else {
      result.outcome = m_stopSeen ? WriteOutcome::Stopped : WriteOutcome::Completed;
    }
  }
  // Only a database that holds what the run meant it to hold (all of it, or
  // what came before a stop) gets its final name, and only the file the engine
  // wrote.
  if (result.outcome == WriteOutcome::Completed || result.outcome == WriteOutcome::Stopped) {
    if (const auto error = [&]() -> std::optional<EngineError> {
          try {
            database.Publish();
            return std::nullopt;
          } catch (const CDaoException& e) {
            return ErrorOf(e);
          }
        }()) {
      result.outcome = WriteOutcome::Failed;
      result.namingFailed = true;
      result.keptWhole = error->code == DaoErrorDatabaseExists;
      result.errorCode = error->code;
      result.errorDescription = error->description;
      if (error->code == DaoErrorFileReplaced) result.fileLost = error->description;
    }
  } else if (result.outcome != WriteOutcome::NotCreated) {
    // A file kept under its temporary name is named only while it is the one written.
    result.fileLost = database.CheckFile();
  }
  result.databasePath = database.FilePath();
  if (result.outcome == WriteOutcome::Failed && result.fileLost.empty()) CountKeptTables(request.tables, result);
  result.notesLogged = m_notes;
  result.lost = m_lost;
  m_database = nullptr;
  m_recordset = nullptr;
  m_request = nullptr;
  return result;
}

void RepairedDatabaseWriter::LogScanLosses() {
  for (const catalog::CatalogLoss& loss : m_request->scanLosses) {
    const std::u16string why = loss.why.empty() ? u"." : u" (" + loss.why + u").";
    if (loss.kind == catalog::CatalogLoss::Kind::Table) {
      Log(u"Table " + Quoted(loss.name) + u" is not saved: the catalog names it, but its definition could not be read" +
          why);
      ++m_lost.tables;
    } else {
      Log(u"Saved query " + Quoted(loss.name) +
          u" is not saved: the catalog names it, but its statement could not be read" + why);
      ++m_lost.savedQueries;
    }
  }
}

bool RepairedDatabaseWriter::CreateOutputDatabase(std::u16string& path, WriteResult& result) {
  const int option = VersionOption(m_frame.FormatGeneration());
  std::optional<EngineError> error = Create(*m_database, path, option);
  if (!error) return true;
  int retryOption = option;
  if (error->code == DaoErrorDatabaseExists) {
    const std::u16string renamed = RenamedOutputPath(path);
    m_frame.ShowWriterMessage(u" \" " + path + u" \" database already exists. renaming it to \" " + renamed + u" \". ",
                              ui::MessageOwner::Frame);
    path = renamed;
  } else {
    // Another failure: once more with the engine's default version.
    retryOption = 0;
  }
  error = Create(*m_database, path, retryOption);
  if (!error) return true;
  if (error->code == DaoErrorDatabaseExists) {
    m_frame.ShowWriterMessage(u" \" " + path + u" \" database already exists. ", ui::MessageOwner::Frame);
  }
  result.outcome = WriteOutcome::NotCreated;
  result.errorCode = error->code;
  result.errorDescription = error->description;
  return false;
}

void RepairedDatabaseWriter::CountKeptTables(const std::vector<catalog::TableEntry>& checked,
                                             WriteResult& result) const {
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const auto progress = std::find_if(m_progress.begin(), m_progress.end(),
                                       [i](const TableProgress& table) { return table.checked == i; });
    if (progress == m_progress.end()) {
      // Before the failure, a table left out for a reason of its own (logged
      // with it); from the failure on, one it kept from being written.
      if (i >= m_failedTable) result.tablesNotWritten.push_back(checked[i].name);
      continue;
    }
    const std::int64_t kept = m_database->RecordsInFile(progress->name);
    if (kept < 0) {
      result.tablesNotWritten.push_back(checked[i].name);
    } else if (!progress->ended || static_cast<std::uint64_t>(kept) < progress->rowsStored) {
      result.tablesInPart.push_back({checked[i].name, static_cast<std::uint64_t>(kept)});
    }
  }
}

void RepairedDatabaseWriter::FinishOutputDatabase(WriteResult& result) {
  // Each close runs whatever the other did; the first failure is the run's.
  auto close = [&](auto&& call) {
    std::optional<EngineError> error;
    try {
      call();
    } catch (const CDaoException& e) {
      error = ErrorOf(e);
    } catch (const std::exception& e) {
      error = EngineError{0, base::Utf8ToUtf16(e.what())};
    }
    if (!error || result.outcome == WriteOutcome::Failed) return;
    result.outcome = WriteOutcome::Failed;
    result.closeFailed = true;
    result.errorCode = error->code;
    result.errorDescription = error->description;
  };
  close([&] { m_recordset->Close(); });
  close([&] { m_database->Close(); });
}

}  // namespace writer
