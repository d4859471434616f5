#include "reader/DefinitionPages.h"

#include <algorithm>

#include "reader/FileFormat.h"

namespace reader {

namespace {

// The most pages one definition may take (TableDefinition.cpp ends a chain there).
constexpr std::int64_t kMaxDefinitionPages = 64;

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
  return length >= Layout::kTableHeaderSize && length < kMaxDefinitionPages * Layout::kPageSize;
}

}  // namespace

bool ReadsAsDefinitionStart(ByteView page, int generation) {
  return generation == 3 ? HeaderReadsAsFirst<OlderLayout>(page) : HeaderReadsAsFirst<NewerLayout>(page);
}

std::unordered_set<std::int32_t> ContinuationPages(MdbParent& reader,
                                                   const std::vector<std::int32_t>& definitionPages) {
  std::unordered_set<std::int32_t> continuations;
  std::vector<std::int32_t> sorted = definitionPages;
  std::sort(sorted.begin(), sorted.end());
  for (const std::int32_t page : definitionPages) {
    if (!reader.ReadPage(page)) continue;
    if (!ReadsAsDefinitionStart(reader.Page(), reader.Generation())) continuations.insert(page);
    if (reader.Page()[kPageTypeAt] != PageTypeByte(PageType::TableDefinition)) continue;
    const std::uint32_t next = u32le(reader.Page(), kNextDefinitionPageAt);
    if (next == 0 || next > 0x7FFFFFFFu || static_cast<std::int32_t>(next) == page) continue;
    if (std::binary_search(sorted.begin(), sorted.end(), static_cast<std::int32_t>(next))) {
      continuations.insert(static_cast<std::int32_t>(next));
    }
  }
  return continuations;
}

}  // namespace reader
