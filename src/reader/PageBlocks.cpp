/*
 * Caches source pages in a few multi-page blocks and hands out pointers into them without copying.
 * SetUp fixes the block geometry and clears every block. Page checks the last-used block first,
 * then scans for the page's block, and otherwise reads over an empty or least recently used block.
 * Forget and DropPast mark blocks as holding nothing, so their pages are read again.
 */
#include "reader/PageBlocks.h"

#include <algorithm>
#include <cstring>

namespace reader {

void PageBlocks::SetUp(std::size_t pageSize, std::size_t blockBytes) {
  m_pageSize = pageSize;
  // Blocks round down to whole pages: 4096-byte pages with 10000 block bytes give 2 pages, 8192
  // bytes.
  m_pagesPerBlock = pageSize > 0 ? blockBytes / pageSize : 0;
  m_blockBytes = m_pagesPerBlock * m_pageSize;
  for (Block& block : m_blocks) block = Block{};
  m_last = 0;
}

void PageBlocks::Forget() {
  for (Block& block : m_blocks) block.holds = false;
}

PageBlocks::Held PageBlocks::Page(const ByteSource& source, std::uint64_t baseOffset, std::uint64_t page) {
  // Enabled also guarantees a nonzero m_pagesPerBlock for the modulo below.
  if (!Enabled()) return {};
  const std::uint64_t first = page - page % m_pagesPerBlock;
  std::size_t at = m_last;
  if (!m_blocks[at].holds || m_blocks[at].first != first) {
    // The block that holds the page, else the one used longest ago (or one that holds none).
    std::size_t oldest = 0;
    at = m_blocks.size();
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
      const Block& block = m_blocks[i];
      if (block.holds && block.first == first) {
        at = i;
        break;
      }
      // An empty block wins over any held one; among held blocks, the smallest use stamp wins.
      if (!block.holds || (m_blocks[oldest].holds && block.used < m_blocks[oldest].used)) oldest = i;
    }
    if (at == m_blocks.size()) {
      at = oldest;
      Block& block = m_blocks[at];
      // Cleared before the read, so a failed read leaves the block holding nothing.
      block.holds = false;
      const std::uint64_t offset = baseOffset + first * m_pageSize;
      // An offset that wraps past the 64-bit range yields nothing.
      if (offset < baseOffset) return {};
      if (!block.bytes) {
        block.bytes.reset(new std::uint8_t[m_blockBytes]);
        block.prepared = std::make_unique<bool[]>(m_pagesPerBlock);
      }
      const std::int64_t n = source.ReadAt(offset, std::span<std::uint8_t>(block.bytes.get(), m_blockBytes));
      ++m_blocksRead;
      if (n < 0) return {};
      block.got = static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(m_blockBytes)));
      // The part past a short read is zeroed, and got records how much is real.
      std::memset(block.bytes.get() + block.got, 0, m_blockBytes - block.got);
      std::fill(block.prepared.get(), block.prepared.get() + m_pagesPerBlock, false);
      block.first = first;
      block.offset = offset;
      block.holds = true;
    }
  }
  m_last = at;
  Block& block = m_blocks[at];
  block.used = ++m_clock;
  const auto index = static_cast<std::size_t>(page - first);
  const std::size_t from = index * m_pageSize;
  Held held;
  held.bytes = block.bytes.get() + from;
  // With a block got of 10000 and 4096-byte pages, page index 2 gets 1808 and index 3 gets 0.
  held.got = block.got > from ? std::min(block.got - from, m_pageSize) : 0;
  held.prepared = &block.prepared[index];
  return held;
}

void PageBlocks::DropPast(std::uint64_t length) {
  for (Block& block : m_blocks) {
    if (block.holds && block.offset + block.got > length) block.holds = false;
  }
}

}  // namespace reader
