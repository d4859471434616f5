#pragma once

#include <string>

namespace catalog {

// A checked saved query on its way to the writer: the item's text and its rebuilt statement.
struct RebuiltQuery {
  std::u16string name;
  std::u16string sql;
};

}  // namespace catalog
