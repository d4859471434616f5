/*
 * Measures whether a file's structures name pages past its last whole page, as evidence it was cut
 * short. Construct it from a reader whose census has run, feed it references with Note and
 * NoteDefinitions, then ask Verdict. Note keeps only pages between the page count and the
 * addressable limit and hands them to Count. Count adds them to a running total, tracks the
 * highest page named, and flags a reference to the partial page the file ends in.
 */
#include "reader/FileReach.h"

#include <algorithm>

#include "reader/DefinitionPages.h"
#include "reader/FileFormat.h"
#include "reader/MdbParent.h"
#include "reader/UsageMap.h"

namespace reader {

namespace {

// Whether the file's bytes from its first page on end in the middle of a page.
bool EndsInAPage(const MdbParent& reader) {
  const std::uint64_t length = reader.SourceLength();
  // A negative base offset counts as 0, so the remainder is taken from the file's start.
  const auto base = static_cast<std::uint64_t>(std::max<std::int64_t>(reader.BaseOffset(), 0));
  const auto pageSize = static_cast<std::uint64_t>(reader.PageSize());
  // For example, 4096-byte pages, base 0 and length 10000 leave 1808 bytes over, so the file ends
  // inside a page.
  return length > base && length < kMaxFileLength && (length - base) % pageSize != 0;
}

}  // namespace

FileReach::FileReach(const MdbParent& reader)
    : m_pageCount(reader.PageCount()),
      m_addressable(reader.AddressablePageCount()),
      m_endsInAPage(EndsInAPage(reader)) {}

void FileReach::Count(std::uint64_t references, std::int64_t lowest, std::int64_t highest) {
  if (references == 0) return;
  m_references += references;
  m_highest = std::max(m_highest, highest);
  // Naming the partial page is enough for a verdict on its own, whatever the reference count.
  if (m_endsInAPage && lowest == static_cast<std::int64_t>(m_pageCount)) m_namesPartPage = true;
}

void FileReach::Note(std::int64_t page) {
  if (page < 0) return;
  const auto at = static_cast<std::uint64_t>(page);
  if (at >= m_pageCount && at < m_addressable) Count(1, page, page);
}

void FileReach::NoteDefinitions(MdbParent& reader, const std::vector<std::int32_t>& definitions) {
  // Where the usage-map record sits in a definition's first page depends on the generation's
  // layout.
  const std::int64_t mapAt =
      DefinitionOffset(reader.Generation() == 3 ? OlderLayout::kHeaderUsageMapAt : NewerLayout::kHeaderUsageMapAt);
  for (const std::int32_t page : definitions) {
    // A stop ends the walk early; what was counted so far stands.
    if (reader.StopRequested()) return;
    if (!reader.ReadPage(page) || !ReadsAsDefinitionStart(reader.Page(), reader.Generation())) continue;
    const std::uint32_t next = u32le(reader.Page(), kNextDefinitionPageAt);
    const std::uint32_t map = u32le(reader.Page(), mapAt);
    if (next != 0) Note(next);
    if (map == 0) continue;
    const std::int32_t mapPage = ReferencePage(map);
    // A map record lying past the end is counted as one reference, and its bytes are not read.
    if (static_cast<std::uint64_t>(mapPage) >= m_pageCount) {
      Note(mapPage);
      continue;
    }
    const std::optional<UsageMapReach> reach = ReadUsageMapReach(reader, map, page);
    if (!reach || reach->pastTheEnd == 0) continue;
    // Only a map shown to be its table's own counts every page it names past the end; any other
    // map counts once, at its lowest page.
    if (reach->namesOwnedPage) {
      Count(reach->pastTheEnd, reach->lowest, reach->highest);
    } else {
      Count(1, reach->lowest, reach->lowest);
    }
  }
}

std::optional<CutShort> FileReach::Verdict() const {
  // One stray reference proves nothing, and an empty file has no last page.
  if ((m_references < 2 && !m_namesPartPage) || m_pageCount == 0) return std::nullopt;
  CutShort cut;
  cut.lastPage = static_cast<std::int64_t>(m_pageCount) - 1;
  cut.highestNamed = m_highest;
  cut.references = m_references;
  return cut;
}

}  // namespace reader
