#pragma once

class RecoveryFrame;

// The save worker: the checked tables, saved queries (their statements rebuilt) and
// relationships handed over, the writer run into m_outputDatabasePath, and its outcome logged
// and shown: "Saving process completed." only when the save really completed.
class SaveWorker {
 public:
  explicit SaveWorker(RecoveryFrame& frame) : m_frame(frame) {}
  void Run();

 private:
  void CollectCheckedObjects();

  RecoveryFrame& m_frame;
};
