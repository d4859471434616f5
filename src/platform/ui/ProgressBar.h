#pragma once

#include <algorithm>
#include <cstdint>

namespace ui {

// The status bar's progress control (32-bit range). The position always lies within the range:
// a position outside it is moved to the nearer end, and so is the position when a new range
// leaves it outside. Safe from any thread; it never makes the caller wait.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;

  virtual void SetRange(std::uint32_t low, std::uint32_t high) = 0;
  virtual void SetPos(std::uint32_t pos) = 0;
  virtual void Show(bool shown) = 0;

  virtual std::uint32_t Low() const = 0;
  virtual std::uint32_t High() const = 0;
  virtual std::uint32_t Pos() const = 0;
  virtual bool IsShown() const = 0;
};

// The range and position of a progress control with the rule above, for its implementations.
struct ProgressState {
  std::uint32_t low = 0;
  std::uint32_t high = 100;
  std::uint32_t pos = 0;
  bool shown = false;

  void SetRange(std::uint32_t newLow, std::uint32_t newHigh) {
    low = newLow;
    high = newHigh;
    pos = Clamped(pos);
  }
  void SetPos(std::uint32_t newPos) { pos = Clamped(newPos); }
  std::uint32_t Clamped(std::uint32_t value) const { return std::clamp(value, low, std::max(low, high)); }
};

}  // namespace ui
