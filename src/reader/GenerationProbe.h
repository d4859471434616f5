#pragma once
// Which generation a file's pages belong to, told from the pages themselves, for a
// file whose header page no longer reads as a header (zeroed, overwritten, or
// junk in front of the file).
//
// Each generation's reader takes the page census of the file; a generation fits
// when data pages name table-definition pages of the same census as their owner
// (under the wrong page size the owner numbers point at pages of another kind).
// The generation under which more data pages are owned that way wins.

#include <cstdint>
#include <optional>

#include <memory>

#include "reader/ByteSource.h"

struct GenerationGuess {
  int generation = 0;             // 3 older (2048-byte pages), 4 newer (4096-byte pages)
  std::int64_t baseOffset = 0;    // where page 0 starts in the file
  std::uint32_t databaseKey = 0;  // the 4 bytes 62 bytes after the base offset
};

// The source is lent to each census and given back; nothing when neither
// generation has a data page owned by one of its table-definition pages, or both
// have the same number.
std::optional<GenerationGuess> GenerationFromPages(std::unique_ptr<ByteSource>& source);

// The 4-byte database key stored 62 bytes after the header's start.
std::uint32_t StoredDatabaseKey(const ByteSource& source, std::int64_t baseOffset);
