#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// Where a listed row lies in the damaged file: its data page and its row slot there, and
// whether it is marked deleted.
struct RowPlace {
  std::int32_t page = 0;
  std::int32_t slot = 0;
  bool deleted = false;
};

// Makes the texts of a listed row again from its place, so that a grid may keep the places of
// its rows rather than their texts. Its users call it from one thread at a time.
class RowTextSource {
 public:
  virtual ~RowTextSource() = default;
  // The row's cells from the grid's column 0 on, exactly as the listing made them; empty texts
  // where the row can no longer be read.
  virtual std::vector<std::u16string> RowCells(const RowPlace& place) = 0;
};

}  // namespace ui
