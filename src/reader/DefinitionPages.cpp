#include "reader/DefinitionPages.h"

#include "reader/FileFormat.h"

std::unordered_set<std::int32_t> ContinuationPages(MdbParent& reader, const std::vector<std::int32_t>& definitionPages) {
  std::unordered_set<std::int32_t> continuations;
  for (const std::int32_t page : definitionPages) {
    if (!reader.ReadPage(page) || reader.Page()[0] != TableDefinitionPage) continue;
    const std::uint32_t next = u32le(reader.Page(), kNextDefinitionPageAt);
    if (next == 0 || next > 0x7FFFFFFFu || static_cast<std::int32_t>(next) == page) continue;
    continuations.insert(static_cast<std::int32_t>(next));
  }
  return continuations;
}
