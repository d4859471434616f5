#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// A gate a worker waits at until the test opens it.
class Latch {
 public:
  // Marks the arrival, runs onArrival (for instance a call posted to the user-interface thread,
  // so that a test pumping its events sees the arrival), then waits until the gate opens.
  void Wait(const std::function<void()>& onArrival = {}) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_reached = true;
      m_changed.notify_all();
    }
    if (onArrival) onArrival();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_open; });
  }
  void AwaitArrival() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_reached; });
  }
  bool Reached() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reached;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_reached = false;
  bool m_open = false;
};
