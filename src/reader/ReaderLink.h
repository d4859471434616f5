#pragma once
// The reader's link to the window that drives it: a stop request it polls and a
// progress control it reports to. Both are optional; without them a reader never
// stops early and reports no progress.

#include <cstdint>

namespace reader {

class ReaderFrame {
 public:
  virtual ~ReaderFrame() = default;
  // Polled once per page or row by the reader's loops; may be set from another thread.
  virtual bool StopRequested() const = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SendProgressRange(std::uint32_t low, std::uint32_t high) = 0;
  virtual void SendProgressPos(std::uint32_t pos) = 0;
};

}  // namespace reader
