#pragma once

#include <atomic>

#include "controller/RecoverySettings.h"

namespace controller {

// The application object's part of the recovery state: the process-running flag and the
// settings. The flag is written by commands on the user-interface thread and by workers as
// they end, so it is atomic; the settings are written only on the user-interface thread
// before a worker starts, and read by that worker.
class RecoveryAppState : public RecoverySettings {
 public:
  // 1 while a scan, a record listing, a query display, a save or a log save runs.
  void SetProcessRunning(int value) { m_processRunning.store(value); }
  int IsProcessRunning() const { return m_processRunning.load(); }

 private:
  std::atomic<int> m_processRunning{0};
};

}  // namespace controller
