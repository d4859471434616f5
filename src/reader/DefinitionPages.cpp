/*
 * Tells which table-definition pages open a table. HeaderReadsAsFirst checks a page's header
 * fields and ColumnsReadAsFirst the column descriptors and names after them, each in the older
 * layout for generation 3 and the newer otherwise. ContinuationPages reads each listed page
 * through the reader and gathers those that are no start or that another page links to.
 */
#include "reader/DefinitionPages.h"

#include <algorithm>

#include "reader/FileFormat.h"

namespace reader {

namespace {

// The most pages one definition may take (TableDefinition.cpp ends a chain there).
constexpr std::int64_t kMaxDefinitionPages = 64;

// The size check up front puts every header field this reads inside the page, and DefinitionOffset
// shifts header offsets by the 8 bytes the header starts at.
template <class Layout>
bool HeaderReadsAsFirst(ByteView page) {
  const auto size = static_cast<std::int64_t>(page.size());
  if (size < kDefinitionBodyAt + Layout::kTableHeaderSize || page[kPageMarkerAt] != kPageMarker) return false;
  const std::uint8_t type = u8at(page, DefinitionOffset(Layout::kHeaderTableTypeAt));
  if (type != kUserTableType && type != kSystemTableType) return false;
  const std::int64_t columns = u16le(page, DefinitionOffset(Layout::kHeaderColumnCountAt));
  const std::int64_t maxColumn = u16le(page, DefinitionOffset(Layout::kHeaderMaxColumnAt));
  if (columns < 1 || columns > kMaxColumns || columns > maxColumn) return false;
  const std::int64_t indexes = i32le(page, DefinitionOffset(Layout::kHeaderIndexCountAt));
  const std::int64_t realIndexes = i32le(page, DefinitionOffset(Layout::kHeaderRealIndexCountAt));
  if (indexes < 0 || indexes > kMaxIndexes || realIndexes < 0 || realIndexes > kMaxIndexes) return false;
  const std::int64_t length = u32le(page, kDefinitionLengthAt);
  // For the newer layout this admits 55 to 262143 bytes (64 × 4096 is 262144).
  return length >= Layout::kTableHeaderSize && length < kMaxDefinitionPages * Layout::kPageSize;
}

// The column descriptors and names that lie on the first page read as a
// definition's: each descriptor's type is a column type and its column number no
// more than the header's highest one; each name's length is one the format
// allows (whole UTF-16 characters in the newer generation). At least one
// descriptor lies on the page.
template <class Layout>
bool ColumnsReadAsFirst(ByteView page) {
  const auto size = static_cast<std::int64_t>(page.size());
  const std::int64_t columns = u16le(page, DefinitionOffset(Layout::kHeaderColumnCountAt));
  const std::int64_t maxColumn = u16le(page, DefinitionOffset(Layout::kHeaderMaxColumnAt));
  const std::int64_t realIndexes = i32le(page, DefinitionOffset(Layout::kHeaderRealIndexCountAt));
  // Descriptors follow the header and one prefix per physical index: newer layout with 2 of them,
  // 8 + 55 + 24 = 87.
  const std::int64_t descriptors =
      kDefinitionBodyAt + Layout::kTableHeaderSize + Layout::kRealIndexPrefix * realIndexes;
  // At least one whole descriptor must lie on the page, so a header alone never passes.
  if (descriptors + Layout::kDescriptorSize > size) return false;
  for (std::int64_t i = 0; i < columns; ++i) {
    const std::int64_t at = descriptors + i * Layout::kDescriptorSize;
    // Once a descriptor runs off the page the check passes at once, and no name is looked at.
    if (at + Layout::kDescriptorSize > size) return true;  // the rest lie on the next pages
    const std::uint8_t type = u8at(page, at + Layout::kColumnTypeAt);
    if (type < 1 || type > kHighestColumnTypeCode) return false;
    if (u16le(page, at + Layout::kColumnNumberAt) > maxColumn) return false;
  }
  std::int64_t name = descriptors + columns * Layout::kDescriptorSize;
  // Names follow all descriptors; the loop stops at the first length field that does not fit on
  // the page, leaving later names unchecked.
  for (std::int64_t i = 0; i < columns && InRange(page, name, Layout::kNameLengthSize); ++i) {
    const std::int64_t length =
        Layout::kNameLengthSize == 1 ? u8at(page, name) : static_cast<std::int64_t>(u16le(page, name));
    if (length < 1 || length > Layout::kMaxNameLength) return false;
    // Newer lengths count bytes of UTF-16, so an odd one is damage.
    if (Layout::kNameLengthSize == 2 && length % 2 != 0) return false;
    name += Layout::kNameLengthSize + length;
  }
  return true;
}

}  // namespace

bool ReadsAsDefinitionFirstPage(ByteView page, int generation) {
  if (!ReadsAsDefinitionStart(page, generation)) return false;
  return generation == 3 ? ColumnsReadAsFirst<OlderLayout>(page) : ColumnsReadAsFirst<NewerLayout>(page);
}

bool ReadsAsDefinitionStart(ByteView page, int generation) {
  return generation == 3 ? HeaderReadsAsFirst<OlderLayout>(page) : HeaderReadsAsFirst<NewerLayout>(page);
}

std::unordered_set<std::int32_t> ContinuationPages(MdbParent& reader,
                                                   const std::vector<std::int32_t>& definitionPages) {
  std::unordered_set<std::int32_t> continuations;
  // A sorted copy lets each link be looked up by binary search while the loop keeps the list's
  // order.
  std::vector<std::int32_t> sorted = definitionPages;
  std::sort(sorted.begin(), sorted.end());
  for (const std::int32_t page : definitionPages) {
    if (!reader.ReadPage(page)) continue;
    if (!ReadsAsDefinitionStart(reader.Page(), reader.Generation())) continuations.insert(page);
    // Only pages typed as table definitions have their link followed; a page taken in by its
    // fields alone is still tested as a start above.
    if (reader.Page()[kPageTypeAt] != PageTypeByte(PageType::TableDefinition)) continue;
    const std::uint32_t next = u32le(reader.Page(), kNextDefinitionPageAt);
    // Zero ends a chain, a value above the int32 range is no page number, and a self-link is
    // ignored so that no page marks itself a continuation.
    if (next == 0 || next > 0x7FFFFFFFu || static_cast<std::int32_t>(next) == page) continue;
    if (std::binary_search(sorted.begin(), sorted.end(), static_cast<std::int32_t>(next))) {
      continuations.insert(static_cast<std::int32_t>(next));
    }
  }
  return continuations;
}

}  // namespace reader
