#pragma once
// Pages read from the source in blocks of many pages at once, into a few buffers
// that are kept and reused. Where each read is a system call (a file), one read
// of a block costs little more than one of a page, and the pages a reader wants
// next (the census's next page, a table's next data page, the long values of the
// rows just read) mostly lie in a block it holds already. The reader takes a
// page where it lies in its block, without copying it.
//
// Block b holds pages b x P to (b + 1) x P - 1, P pages to a block. A block is read
// whole when a page of it is first wanted; what the source does not give of it
// (past the end of the file) is zeros, and each page knows how many of its bytes
// the source gave; a block whose read fails holds nothing. The memory is bounded:
// kBlocks blocks, the one used longest ago read over when another is wanted (the
// page the reader holds lies in the one used last, so it is never read over
// while held).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "reader/ByteSource.h"

namespace reader {

class PageBlocks {
 public:
  static constexpr std::size_t kBlocks = 4;

  // Pages of pageSize bytes, blockBytes to a block; blocks of fewer than two
  // pages are not worth keeping, and none are used.
  void SetUp(std::size_t pageSize, std::size_t blockBytes);
  bool Enabled() const { return m_pagesPerBlock > 1; }

  // Holds no block (the source, or where its pages start, has changed).
  void Forget();

  // A page as its block holds it.
  struct Held {
    std::uint8_t* bytes = nullptr;  // pageSize bytes
    std::size_t got = 0;            // how many of them the source gave
    bool* prepared = nullptr;       // whether the reader has taken the page before
  };
  // Page `page` (whole pages of the source from baseOffset on), its block read
  // from source unless a block holds it already. Nothing (bytes null) when the
  // read failed.
  Held Page(const ByteSource& source, std::uint64_t baseOffset, std::uint64_t page);

  // Lets go of every block holding bytes at or past length: the source has been
  // cut short since they were read, and their pages are to be read again.
  void DropPast(std::uint64_t length);

  // How many blocks have been read (for tests of the reading itself).
  std::uint64_t BlocksRead() const { return m_blocksRead; }

 private:
  struct Block {
    // Made when the block is first read into (not filled with zeros first: the read fills
    // it), so that a reader that reads little touches little memory.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::unique_ptr<bool[]> prepared;  // by page of the block
    std::uint64_t first = 0;           // first page
    std::uint64_t offset = 0;          // where the block starts in the source
    std::size_t got = 0;               // bytes the source gave
    std::uint64_t used = 0;            // when it was last used
    bool holds = false;
  };

  std::size_t m_pageSize = 0;
  std::size_t m_pagesPerBlock = 0;
  std::size_t m_blockBytes = 0;
  std::array<Block, kBlocks> m_blocks;
  std::uint64_t m_clock = 0;
  std::uint64_t m_blocksRead = 0;
  std::size_t m_last = 0;  // the block used last: looked at first
};

}  // namespace reader
