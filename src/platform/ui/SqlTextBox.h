#pragma once

#include <string>

namespace ui {

// The read-only, multi-line SQL text box of the record view. Safe from any thread.
class SqlTextBox {
 public:
  virtual ~SqlTextBox() = default;

  virtual void SetText(const std::u16string& text) = 0;
  virtual std::u16string Text() const = 0;
  virtual void Show(bool shown) = 0;
  virtual bool IsShown() const = 0;
};

}  // namespace ui
