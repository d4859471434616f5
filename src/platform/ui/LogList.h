#pragma once

#include <string>

namespace ui {

// The log list: one column of plain text lines. Safe from any thread.
class LogList {
 public:
  virtual ~LogList() = default;

  // Inserts the line after the last one; gives its index.
  virtual int Append(const std::u16string& line) = 0;
  virtual void DeleteAll() = 0;
  virtual int Count() const = 0;
  // The line at index; empty when there is none.
  virtual std::u16string Line(int index) const = 0;
};

}  // namespace ui
