/*
 * Locates a row's byte range on a data page from its row-offset table. It returns nothing for
 * another page type, an out-of-range row or inconsistent offsets.
 */
#include "reader/PageRecord.h"

#include "reader/FileFormat.h"

namespace reader {

std::optional<PageRecordSpan> FindPageRecord(ByteView page, std::int64_t rowCountOffset, std::int32_t row) {
  if (page.empty() || page[kPageTypeAt] != PageTypeByte(PageType::Data)) return std::nullopt;
  const std::int64_t rowCount = u16le(page, rowCountOffset);
  if (row < 0 || row >= rowCount) return std::nullopt;
  const std::int64_t tableEnd = rowCountOffset + 2 + 2 * rowCount;
  const std::int64_t entryAt = rowCountOffset + 2 + 2 * static_cast<std::int64_t>(row);
  const auto pageSize = static_cast<std::int64_t>(page.size());
  if (tableEnd > pageSize) return std::nullopt;
  PageRecordSpan span;
  span.start = u16le(page, entryAt) & kRecordOffsetBits;
  // Row 0's record ends at the page end; each later record ends where the previous entry's record
  // starts.
  span.end = row == 0 ? pageSize : u16le(page, entryAt - 2) & kRecordOffsetBits;
  if (span.start < tableEnd || span.start >= span.end || span.end > pageSize) return std::nullopt;
  return span;
}

}  // namespace reader
