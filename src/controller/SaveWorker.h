#pragma once

class RecoveryFrame;

// The save worker: the checked tables, saved queries (their statements rebuilt) and
// relationships handed over, the writer run into m_outputDatabasePath, and its outcome logged
// and shown: "Saving process completed." only when the save really completed.
class SaveWorker {
 public:
  explicit SaveWorker(RecoveryFrame& frame) : m_frame(frame) {}
  void Run();

  // Whether the tree holds a checked table, saved query or relationship item
  // (read on the user-interface thread before a save starts).
  static bool AnythingChecked(RecoveryFrame& frame);

 private:
  // Collects the checked objects; returns how many checked saved queries are
  // left out (each logged with its reason).
  int CollectCheckedObjects();

  RecoveryFrame& m_frame;
};
