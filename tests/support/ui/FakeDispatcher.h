#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/Dispatcher.h"
#include "support/Layers.h"

// A user-interface thread for tests: the thread that constructs the dispatcher is the
// user-interface thread, and what other threads post or send runs only when that thread pumps
// (ProcessEvents, PumpUntil), as a window's message loop would.
class FakeDispatcher : public ui::Dispatcher {
 public:
  FakeDispatcher();

  void Post(std::function<void()> call) override;
  void Send(const std::function<void()>& call) override;
  bool OnUiThread() const override;

  // User-interface thread: runs every queued call, also those queued meanwhile; gives the count.
  std::size_t ProcessEvents();
  // User-interface thread: runs queued calls as they come until done() holds after a call, or
  // until the limit has passed (false). done() is tested after each batch of calls, so it must
  // become true through a posted or sent call (a worker's end is one). The limit only ends a
  // wait for work that hangs: a sanitizer build on a busy machine lists a 100,000-row table in
  // minutes, so it lies well beyond any sound run and below the test runner's own timeout.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(600));

 private:
  std::thread::id m_uiThread;
  mutable std::mutex m_mutex;
  std::condition_variable m_queued;
  std::deque<std::function<void()>> m_queue;
};
