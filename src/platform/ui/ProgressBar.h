#pragma once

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

}  // namespace ui
