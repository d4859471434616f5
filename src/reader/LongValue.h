#pragma once
// Memo and OLE values held outside their row: the 12-byte reference a memo or OLE
// column stores in the row, and the records of long-value pages (data pages owned
// by "LVAL") that hold the values, found through the row-offset table like rows.
// docs/file-format.md lays the reference and the records out; the constants are
// in FileFormat.h.

#include <cstdint>
#include <optional>

#include "reader/Bytes.h"
#include "reader/FileFormat.h"
#include "reader/PageRecord.h"

namespace reader {

struct LongValueRef {
  enum class Kind { Inline, SingleRecord, Chain };

  Kind kind = Kind::Inline;
  std::uint32_t length = 0;  // bytes
  std::uint16_t flags = 0;   // the flags word as stored (bytes 2 and 3)
  std::uint8_t row = 0;
  std::uint32_t page = 0;
};

// The reference at the start of a memo or OLE cell's bytes; nothing when they
// are fewer than 12. A reference is inline only when its page is 0.
std::optional<LongValueRef> ParseLongValueRef(ByteView cellBytes);

// Where a record lies in its page: the bytes [start, end).
using LongValueRecordSpan = PageRecordSpan;

// Record `row` of a long-value page: a data page owned by "LVAL" that has such a
// row, found as FindPageRecord finds it.
std::optional<LongValueRecordSpan> FindLongValueRecord(ByteView page, std::int64_t rowCountOffset, std::int32_t row);

// The next record a chain record names, from its first four bytes (page 0: the
// chain ends). A record shorter than its link names none.
struct LongValueLink {
  std::uint32_t page = 0;
  std::uint8_t row = 0;
};
LongValueLink RecordLink(ByteView page, const LongValueRecordSpan& record);

}  // namespace reader
