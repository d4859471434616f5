#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/Dispatcher.h"

namespace controller {

// Runs the one worker thread of the frame. A worker "exists" from Start until the
// user-interface thread has handled its end: the thread posts its end as its very last act, and
// the posted call joins it (the thread has nothing left to do by then), marks it gone and runs
// onEnded. Nothing on the user-interface thread waits for a worker that is still working.
// Start and Exists are called on the user-interface thread only.
class WorkerHost {
 public:
  explicit WorkerHost(ui::Dispatcher& dispatcher);
  // Joins a thread that still runs; only for teardown, when the worker can end without the
  // user-interface thread.
  ~WorkerHost();

  WorkerHost(const WorkerHost&) = delete;
  WorkerHost& operator=(const WorkerHost&) = delete;

  bool Exists() const;
  // Starts body on a new thread; false, and nothing started, while a worker exists.
  bool Start(std::function<void()> body, std::function<void()> onEnded);

 private:
  struct State {
    std::thread thread;
    bool exists = false;
  };
  ui::Dispatcher& m_dispatcher;
  std::shared_ptr<State> m_state;
};

}  // namespace controller
