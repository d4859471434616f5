#pragma once
// Records of a data page found through its row-offset table: rows, long-value
// records and usage-map records alike.

#include <cstdint>
#include <optional>

#include "reader/Bytes.h"

namespace reader {

// Where a record lies in its page: the bytes [start, end).
struct PageRecordSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Record `row` of a data page: a page of type 1 that has such a row, whose record
// lies between the page's row-offset table and the page end. Offsets are the
// entry's low 13 bits, so that a record whose space was given back (its entry
// points at the page end) is empty and the record after it ends at the page end.
// rowCountOffset is where the page keeps its row count.
std::optional<PageRecordSpan> FindPageRecord(ByteView page, std::int64_t rowCountOffset, std::int32_t row);

}  // namespace reader
