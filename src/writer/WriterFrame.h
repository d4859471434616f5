#pragma once
// What the repaired-database writer needs of the window that drives it: the stop
// request and the progress control (as the reader has them), the two option
// copies, the log list, the object tree's enabling and message boxes. The controller's frame implements it; the
// writer's tests use an in-memory fake (tests/support/writer). Qt-free.
//
// Threads: the writer runs on the save worker and calls these from there; each
// call must be safe from that thread.

#include <string>
#include <vector>

#include "platform/ui/Prompts.h"
#include "reader/ReaderLink.h"

namespace writer {

// ReaderFrame::StopRequested is polled before every table, row and field, before
// every index, saved query and relationship, and while an index is built; while
// the writer runs it is also the stop request of the reader it reads through. ProgressSink receives each table's
// progress: the range 0 .. rows + 1, then positions as its data pages are read.
class WriterFrame : public reader::ReaderFrame, public reader::ProgressSink {
 public:
  // The format generation of the damaged file (3 older, 4 newer), which decides
  // the version recorded in the repaired database.
  virtual int FormatGeneration() const = 0;
  // Whether rows marked deleted are saved too.
  virtual bool ShowDeletedRecords() const = 0;

  // Inserts a line directly after the last line of the log list.
  virtual void InsertLogLine(const std::u16string& line) = 0;
  // Disables the object tree while the database is written, and enables it again.
  virtual void EnableObjectTree(bool enabled) = 0;
  // A modal message box with an OK button and no icon, captioned with the product
  // title; owner: the main frame, or no owner window. Returns when it is closed.
  virtual void ShowWriterMessage(const std::u16string& text, ui::MessageOwner owner) = 0;
};

}  // namespace writer
