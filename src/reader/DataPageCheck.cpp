/*
 * Tells a data page by its fields alone: DataPageFieldsSound walks the row-offset table from the
 * page end down and asks RowColumnCountSound of each live row with bytes.
 */
#include "reader/DataPageCheck.h"

#include "reader/FileFormat.h"

namespace reader {

bool RowColumnCountSound(ByteView page, std::int64_t start, bool olderGeneration) {
  if (!InRange(page, start, olderGeneration ? 1 : 2)) return false;
  const std::int64_t columns = olderGeneration ? u8at(page, start) : u16le(page, start);
  return columns >= 1 && columns <= kMaxColumns;
}

bool DataPageFieldsSound(ByteView page, std::int64_t rowCountAt) {
  const auto size = static_cast<std::int64_t>(page.size());
  if (size <= rowCountAt + 2 || page[kPageMarkerAt] != kPageMarker) return false;
  const std::int64_t rows = u16le(page, rowCountAt);
  // First byte past the row-offset table; with rowCountAt 12 and 3 rows it is 12 + 2 + 6 = 20.
  const std::int64_t tableEnd = rowCountAt + 2 + 2 * rows;
  if (rows < 1 || tableEnd > size) return false;
  const bool older = rowCountAt == OlderLayout::kRowCountAt;

  bool anyBytes = false;
  std::int64_t live = 0;
  std::int64_t sound = 0;
  std::int64_t previous = size;  // where the row before ends: row 0 ends at the page end
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::uint16_t entry = u16le(page, rowCountAt + 2 + 2 * i);
    const std::int64_t start = entry & kRecordOffsetBits;
    // Starts may not rise; a start equal to the previous one is a row with no bytes, which is
    // passed over.
    if (start < tableEnd || start > previous) return false;
    if (start < previous) {
      anyBytes = true;
      if (!IsMovedRowStub(entry) && !IsDeletedRow(entry, older)) {
        ++live;
        if (RowColumnCountSound(page, start, older)) ++sound;
      }
    }
    previous = start;
  }
  // With 3 live rows, 2 sound ones pass and 1 does not.
  return anyBytes && (live == 0 || 2 * sound > live);
}

}  // namespace reader
