#pragma once

#include <string>

namespace catalog {

// A listed table: its table-definition page and the name it is listed under.
struct TableEntry {
  int page = 0;
  std::u16string name;
};

}  // namespace catalog
