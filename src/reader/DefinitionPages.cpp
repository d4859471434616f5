#include "reader/DefinitionPages.h"

namespace {

// A definition page names the page that continues it in its 4 bytes at offset 4; 0 for none.
constexpr std::int64_t kNextDefinitionPageOffset = 4;

}  // namespace

std::unordered_set<std::int32_t> ContinuationPages(MdbParent& reader, const std::vector<std::int32_t>& definitionPages) {
  std::unordered_set<std::int32_t> continuations;
  for (const std::int32_t page : definitionPages) {
    if (!reader.ReadPage(page) || reader.Page()[0] != TableDefinitionPage) continue;
    const std::uint32_t next = u32le(reader.Page(), kNextDefinitionPageOffset);
    if (next == 0 || next > 0x7FFFFFFFu || static_cast<std::int32_t>(next) == page) continue;
    continuations.insert(static_cast<std::int32_t>(next));
  }
  return continuations;
}
