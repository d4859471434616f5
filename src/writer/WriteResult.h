#pragma once
// What a save did, as the writer reports it to the save worker, and the texts
// the worker shows and logs for it.

#include <cstdint>
#include <string>

enum class WriteOutcome {
  // Every phase ran to its end and the database was closed without error (some
  // objects may have been left out; each is logged with its reason).
  Completed,
  // A stop request ended the run early; what was written before it is in the
  // closed database.
  Stopped,
  // No database file was created; nothing was written.
  NotCreated,
  // The database was created, but a failure of the file itself (disk full, an
  // input/output error, a commit or the final close that failed) ended the run:
  // rows written since the last commit may be lost.
  Failed,
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::NotCreated;
  // The database file made (after any rename); empty when none was made.
  std::u16string databasePath;
  // The engine error that ended the run, or that refused the creation: its number
  // (0 for a failure without one) and the engine's description.
  long errorCode = 0;
  std::u16string errorDescription;
  // True when the run ended with a close failing: the one that commits a table's
  // last rows, or the database's own at the end.
  bool closeFailed = false;
  // True when a stop request was seen, whatever the outcome.
  bool stopped = false;

  std::int32_t tablesSaved = 0;
  std::uint64_t rowsSaved = 0;
  // Tables, rows, values, indexes, keys, relationships and saved queries left out
  // or kept in another form; each has a log line saying why.
  std::int32_t notesLogged = 0;

  bool Completed() const { return outcome == WriteOutcome::Completed; }
};

// The line the save worker logs when the writer has returned, and the text of its
// closing message box: "Saving process completed." only for a completed run;
// otherwise what went wrong, with the engine's description.
std::u16string SaveOutcomeText(const WriteResult& result);
