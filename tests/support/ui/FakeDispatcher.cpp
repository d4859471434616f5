/*
 * Queues calls from any thread and runs them only when the constructing thread drains the queue;
 * Send blocks its caller until its call has run there.
 */
#include "support/ui/FakeDispatcher.h"

#include <utility>
#include "support/Layers.h"

FakeDispatcher::FakeDispatcher() : m_uiThread(std::this_thread::get_id()) {}

void FakeDispatcher::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(call));
  }
  m_queued.notify_all();
}

void FakeDispatcher::Send(const std::function<void()>& call) {
  // On the user-interface thread the call runs at once, because queuing it would wait forever when
  // only this thread pumps.
  if (OnUiThread()) {
    call();
    return;
  }
  // The posted lambda captures these stack locals by reference, which holds because this frame
  // does not return until done is set.
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  Post([&] {
    call();
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneSignal.notify_all();
  });
  std::unique_lock<std::mutex> lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

bool FakeDispatcher::OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }

std::size_t FakeDispatcher::ProcessEvents() {
  std::size_t count = 0;
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_queue.empty()) return count;
      // Each call is moved out and run outside the lock, so a call may post more work, and this
      // loop then runs that too.
      call = std::move(m_queue.front());
      m_queue.pop_front();
    }
    call();
    ++count;
  }
}

bool FakeDispatcher::PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    ProcessEvents();
    if (done()) return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Sleeps until work is queued or the deadline passes; on timeout, done() is checked one last
    // time.
    if (!m_queued.wait_until(lock, deadline, [&] { return !m_queue.empty(); })) return done();
  }
}
