#pragma once
// What the catalog layer reports through while it reads: the stop request, which ends every
// loop early as if the rows had run out, the progress of the current listing, and the log.
// The controller's scan hands in its frame's; tests and the fuzz target hand in their own.

#include <cstdint>
#include <string>

namespace catalog {

class CatalogLink {
 public:
  virtual ~CatalogLink() = default;
  virtual bool StopRequested() const = 0;
  // The progress control: its position, and its range.
  virtual void SetProgressPos(std::uint32_t pos) = 0;
  virtual void SetProgressRange(std::uint32_t low, std::uint32_t high) = 0;
  // Appends a line to the log, in order with every other line.
  virtual void LogLine(const std::u16string& line) = 0;
};

}  // namespace catalog
