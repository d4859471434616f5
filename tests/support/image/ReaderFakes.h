#pragma once
// Stand-ins for the window a reader reports to: a stop request that can be set at
// once or after a number of polls, and a progress control that records every call.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/ReaderLink.h"
#include "support/Layers.h"

class FakeReaderFrame : public ReaderFrame {
 public:
  // Stop is requested from the (n+1)-th poll on; -1 never.
  explicit FakeReaderFrame(long stopAfterPolls = -1) : m_stopAfter(stopAfterPolls) {}
  bool StopRequested() const override {
    const long polls = m_polls.fetch_add(1);
    return m_stop.load() || (m_stopAfter >= 0 && polls >= m_stopAfter);
  }
  void RequestStop() { m_stop.store(true); }
  // Clears any request and counts polls afresh; -1 never stops.
  void Reset(long stopAfterPolls = -1) {
    m_stop.store(false);
    m_polls.store(0);
    m_stopAfter = stopAfterPolls;
  }
  long Polls() const { return m_polls.load(); }

 private:
  long m_stopAfter;
  mutable std::atomic<long> m_polls{0};
  std::atomic<bool> m_stop{false};
};

class RecordingProgress : public ProgressSink {
 public:
  void SendProgressRange(std::uint32_t low, std::uint32_t high) override {
    calls.push_back("range " + std::to_string(low) + " " + std::to_string(high));
  }
  void SendProgressPos(std::uint32_t pos) override { calls.push_back("pos " + std::to_string(pos)); }
  std::vector<std::string> calls;
};
