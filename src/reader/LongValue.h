#pragma once
// Memo and OLE values held outside their row.
//
// A memo or OLE column stores a 12-byte reference in the row (little-endian):
//   0  uint32  the value's length in bytes in its low 30 bits; the high bits,
//              read with the byte at 3 as the flags word at 2:
//              0x8000 the value follows right after the reference (inline),
//              0x4000 the value is one record of a long-value page,
//              anything else a chain of records
//   4  uint8   row of the (first) record on its long-value page
//   5  uint24  page of the (first) record
//   8  uint32  not used
// A long-value page is a data page whose owner field holds "LVAL". Its records
// are found through the row-offset table like rows. A record of a chain begins
// with a 4-byte link to the next record (page << 8 | row; 0 ends the chain),
// followed by its share of the value; a single record holds the value alone.

#include <cstdint>
#include <optional>

#include "reader/Bytes.h"

inline constexpr std::int64_t kLongValueRefSize = 12;
inline constexpr std::uint16_t kInlineValueFlags = 0x8000;
inline constexpr std::uint16_t kSingleRecordFlags = 0x4000;
// The owner field (offset 4) of a long-value page: the bytes "LVAL".
inline constexpr std::uint32_t kLongValuePageOwner = 0x4C41564C;
// Size of a chain record's link.
inline constexpr std::int64_t kLongValueLinkSize = 4;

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
struct LongValueRecordSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Record `row` of a long-value page: a data page owned by "LVAL" that has such a
// row, whose record lies between the page's row-offset table and the page end.
// Offsets are the entry's low 13 bits, so that a record whose space was taken
// back (its entry points at the page end) is empty and the record after it ends
// at the page end. rowCountOffset is where the page keeps its row count.
std::optional<LongValueRecordSpan> FindLongValueRecord(ByteView page, std::int64_t rowCountOffset,
                                                       std::int32_t row);

// The next record a chain record names, from its first four bytes (page 0: the
// chain ends). A record shorter than its link names none.
struct LongValueLink {
  std::uint32_t page = 0;
  std::uint8_t row = 0;
};
LongValueLink RecordLink(ByteView page, const LongValueRecordSpan& record);
