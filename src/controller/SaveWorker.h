#pragma once

#include <string>

namespace controller {

class RecoveryFrame;

// The save worker: the save request made from the tree's checked items (the tables, the
// indexes the scan read, the saved queries with their statements rebuilt and the
// relationships), the writer run with it into the repaired database's path, and its outcome
// logged and shown: "Saving process completed." (with the file and what it holds) only when
// the save really completed.
class SaveWorker {
 public:
  explicit SaveWorker(RecoveryFrame& frame) : m_frame(frame) {}
  void Run(const std::u16string& outputDatabasePath);

 private:
  RecoveryFrame& m_frame;
};

}  // namespace controller
