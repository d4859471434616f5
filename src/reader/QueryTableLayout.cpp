/*
 * Generation 3 lacks LvExtra and skips on Flag; others map fields straight to columns.
 */
#include "reader/QueryTableLayout.h"

#include "reader/MdbParent.h"

namespace reader {

QueryTableLayout BuiltInQueryLayout(const MdbParent& reader) {
  if (reader.Generation() == 3) return QueryTableLayout{{1, 5, 6, -1, 3, 4, 0, 2}, 2};
  return QueryTableLayout{{0, 1, 2, 3, 4, 5, 6, 7}, 0};
}

}  // namespace reader
