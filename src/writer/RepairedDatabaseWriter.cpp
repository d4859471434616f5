// The run of the writer: creating the database with its rename rule, the order
// of the phases, the stop test and the finish.

#include "writer/RepairedDatabaseWriter.h"

#include <algorithm>

#include "base/Utf.h"
#include "platform/dao/Dao.h"
#include "reader/MdbParent.h"
#include "writer/EngineCall.h"
#include "writer/OutputPaths.h"
#include "writer/WriterText.h"

namespace {

// The reader's state the run changes, put back when it ends: its stop request
// becomes the writer's frame.
class ReaderStateGuard {
 public:
  ReaderStateGuard(MdbParent& reader, ReaderFrame& frame) : m_reader(reader), m_frame(reader.Frame()) {
    reader.SetFrame(&frame);
  }
  ~ReaderStateGuard() { m_reader.SetFrame(m_frame); }
  ReaderStateGuard(const ReaderStateGuard&) = delete;
  ReaderStateGuard& operator=(const ReaderStateGuard&) = delete;

 private:
  MdbParent& m_reader;
  ReaderFrame* m_frame;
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

// The version option of the database, from the damaged file's generation.
int VersionOption(int generation) {
  switch (generation) {
    case 2:
      return dbVersion20;
    case 3:
      return dbVersion30;
    default:
      return dbVersion40;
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

RepairedDatabaseWriter::RepairedDatabaseWriter(MdbParent& reader, WriterFrame& frame)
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
  m_stopSeen = false;
  m_closeFailed = false;
  const ReaderStateGuard readerState(m_reader, m_frame);
  m_request = &request;
  const EngineSession engine;
  CDaoDatabase database;
  CDaoRecordset recordset(&database);
  m_database = &database;
  m_recordset = &recordset;

  std::u16string path = outputPath;
  if (!CreateOutputDatabase(path, result)) {
    m_database = nullptr;
    m_recordset = nullptr;
    m_request = nullptr;
    return result;
  }
  result.databasePath = path;

  const std::vector<TableEntry>& checked = request.tables;

  if (m_frame.StopRequested()) {
    // Stopped before anything was written: the empty database is closed and the
    // tree was never disabled.
    m_stopSeen = true;
    FinishOutputDatabase(result);
  } else {
    const TreeDisabled tree(m_frame);
    try {
      WriteTables(checked, result);
      WriteIndexes(checked);
      WriteSavedQueries();
      WriteRelationships();
    } catch (const RunFailure& failure) {
      result.outcome = WriteOutcome::Failed;
      result.closeFailed = m_closeFailed;
      result.errorCode = failure.Error().code;
      result.errorDescription = failure.Error().description;
    } catch (const std::exception& e) {
      result.outcome = WriteOutcome::Failed;
      result.errorCode = 0;
      result.errorDescription = base::Utf8ToUtf16(e.what());
    }
    FinishOutputDatabase(result);
  }
  result.stopped = m_stopSeen;
  if (result.outcome != WriteOutcome::Failed) {
    result.outcome = m_stopSeen ? WriteOutcome::Stopped : WriteOutcome::Completed;
  }
  result.notesLogged = m_notes;
  m_database = nullptr;
  m_recordset = nullptr;
  m_request = nullptr;
  return result;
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
