#pragma once
// What a save did, as the writer reports it to the save worker, and the texts
// the worker shows and logs for it.

#include <cstdint>
#include <string>
#include <vector>

namespace writer {

enum class WriteOutcome {
  // Every phase ran to its end and the database was closed without error and
  // given its final name (some objects may have been left out; each is logged
  // with its reason).
  Completed,
  // A stop request ended the run early; what was written before it is in the
  // closed database, under its final name.
  Stopped,
  // No database file was created; nothing was written.
  NotCreated,
  // The database was created, but a failure of the file itself (disk full, an
  // input/output error, a commit or the final close that failed) ended the run:
  // the file keeps its temporary name, which says it is incomplete.
  Failed,
  // Every phase ran, but the damaged file changed while it was read (its
  // length, identity or time of change differ from the scan's) or some of its
  // pages could not be read whole: what was saved may be cut short or mixed, so
  // the file keeps its temporary name.
  Incomplete,
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::NotCreated;
  // The database file: its final name once it has it, else the temporary one
  // it keeps; empty when none was made.
  std::u16string databasePath;
  // The engine error that ended the run, or that refused the creation: its number
  // (0 for a failure without one) and the engine's description.
  long errorCode = 0;
  std::u16string errorDescription;
  // True when the run ended with a close failing: the one that commits a table's
  // last rows, or the database's own at the end.
  bool closeFailed = false;
  // True when every phase had run (or a stop ended them) and the database was
  // closed, but it could not be given its final name.
  bool namingFailed = false;
  // With namingFailed: the file holds all the run meant it to hold (what came
  // before a stop, when stopped), and only its name is temporary, because a
  // file appeared at the final name meanwhile.
  bool keptWhole = false;
  // What another program did to the file while it was written (replaced it,
  // moved it away, deleted it): no file of the run is kept, and databasePath is
  // empty.
  std::u16string fileLost;
  // True when a stop request was seen, whatever the outcome.
  bool stopped = false;
  // Why the damaged file is not the one that was scanned (Incomplete).
  std::u16string sourceChange;

  std::int32_t tablesChecked = 0;
  std::int32_t tablesSaved = 0;
  std::uint64_t rowsSaved = 0;
  // Of rowsSaved, the rows marked deleted in the damaged file (listed in
  // MSysDeletedRows).
  std::uint64_t deletedRowsSaved = 0;
  std::int32_t indexesSaved = 0;
  std::int32_t queriesSaved = 0;
  std::int32_t relationshipsSaved = 0;
  // Tables, rows, values, indexes, keys, relationships and saved queries left out
  // or kept in another form; each has a log line saying why.
  std::int32_t notesLogged = 0;
  // After a failure that kept the file: the checked tables the file does not
  // hold at all, those it holds only in part with the rows it holds of each
  // (the rows committed before the failure), and the phases the failure ended or
  // kept from running.
  std::vector<std::u16string> tablesNotWritten;
  struct TablePart {
    std::u16string name;
    std::uint64_t rowsKept = 0;
    bool operator==(const TablePart&) const = default;
  };
  std::vector<TablePart> tablesInPart;
  std::vector<std::u16string> phasesNotRun;

  bool Completed() const { return outcome == WriteOutcome::Completed; }
};

// The line the save worker logs when the writer has returned, and the text of its
// closing message box: "Saving process completed." followed by the database's
// path and what it holds, only for a completed run; otherwise what went wrong,
// with the engine's description, what was not written and where the file is.
std::u16string SaveOutcomeText(const WriteResult& result);

}  // namespace writer
