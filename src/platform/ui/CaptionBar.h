#pragma once

#include <string>

namespace ui {

// The caption bar under the ribbon that shows the status text, left-aligned. Safe from any
// thread; it never makes the caller wait (the last text set is the one shown).
class CaptionBar {
 public:
  virtual ~CaptionBar() = default;

  virtual void SetText(const std::u16string& text) = 0;
  virtual std::u16string Text() const = 0;
};

}  // namespace ui
