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
#include <memory>
#include <optional>
#include <string_view>

#include "reader/ByteSource.h"

namespace reader {

class MdbParent;

struct GenerationGuess {
  int generation = 0;             // 3 older (2048-byte pages), 4 newer (4096-byte pages)
  std::int64_t baseOffset = 0;    // where page 0 starts in the file
  std::uint32_t databaseKey = 0;  // the 4 bytes 62 bytes after the base offset
};

// The source is lent to each census and given back; nothing when neither
// generation has a data page owned by one of its table-definition pages, or both
// have the same number.
std::optional<GenerationGuess> GenerationFromPages(std::unique_ptr<ByteSource>& source);

// The reader of a generation (3 older, anything else the newer one).
std::unique_ptr<MdbParent> NewReader(int generation);

// The generation a header's version byte names: 0 the older, 1 and 2 the newer;
// nothing for a byte no generation stores.
std::optional<int> GenerationOfHeaderVersion(std::uint8_t version);

// The file version a generation stands for, as the file settings name it; empty
// for a number that is no generation.
std::u16string_view FileVersionName(int generation);

// The version of the database engine whose file format a generation is, as
// major * 10 + minor: 30 for the older, 40 for the newer; 20 for 2, the format
// before both, which no reader reads.
int EngineFormatVersion(int generation);

// The 4-byte database key stored 62 bytes after the header's start.
std::uint32_t StoredDatabaseKey(const ByteSource& source, std::int64_t baseOffset);

}  // namespace reader
