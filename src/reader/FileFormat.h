#pragma once
// The file format as this reader reads it: every offset, size, flag and code that
// the reader takes from the bytes on disk, in one place. docs/file-format.md sets
// the same facts out as tables and names the files that read them.
//
// All numbers on disk are little-endian. Offsets are from the start of the page,
// the row, the record or the assembled table definition they belong to, as each
// group says. Facts that differ between the two generations are members of
// OlderLayout (2048-byte pages) and NewerLayout (4096-byte pages).

#include <cstdint>

#include "reader/Bytes.h"

namespace reader {

// ---------------------------------------------------------------------------
// File header: the first page, read as stored (it is never deciphered).

inline constexpr std::int64_t kHeaderProbeLength = 1024;    // bytes the page census reads
inline constexpr std::int64_t kHeaderSignatureOffset = 17;  // "DB" of the signature text
inline constexpr std::uint16_t kHeaderSignature = 0x4244;
inline constexpr std::int64_t kHeaderVersionOffset = 20;  // 0 older generation, 1 and up newer
// The two generations: 3 the older (2048-byte pages), 4 the newer (4096-byte pages).
inline constexpr int kOlderGeneration = 3;
inline constexpr int kNewerGeneration = 4;
// The format's name, with its terminating zero, from offset 4: "Standard Jet DB" or, in files
// of the newer generation with version byte 2 and up, "Standard ACE DB".
inline constexpr std::int64_t kHeaderFormatNameAt = 4;
inline constexpr char kJetFormatName[] = "Standard Jet DB";
inline constexpr char kAceFormatName[] = "Standard ACE DB";
inline constexpr std::int64_t kHeaderMagicOffset = 24;
inline constexpr std::uint16_t kHeaderMagic = 0x6EB5;
inline constexpr std::int64_t kDatabaseKeyOffset = 62;
inline constexpr std::int64_t kDatabaseKeySize = 4;
// The bytes a header must have for its database key to be read.
inline constexpr std::int64_t kDatabaseKeyEnd = kDatabaseKeyOffset + kDatabaseKeySize;

// The database key as stored in the file's first bytes; 0 when they are too few
// to hold it.
inline std::uint32_t ReadDatabaseKey(ByteView header) { return u32le(header, kDatabaseKeyOffset); }

// The largest file the format can address: the engine that writes these files
// addresses them with signed 32-bit offsets, so no page starts at 2 GiB or beyond
// (2^20 pages of 2048 bytes, 2^19 of 4096). A longer file is read up to there.
inline constexpr std::uint64_t kMaxFileLength = std::uint64_t{1} << 31;

// ---------------------------------------------------------------------------
// Page encoding. An encoded file enciphers each page but the header with RC4
// under a 4-byte key: database key ^ first mask ^ page (first attempt), or
// database key ^ first mask ^ second mask ^ page (second attempt). A file that is
// not encoded stores exactly the first mask as its key.

inline constexpr std::uint32_t kFirstPageKeyMask = 0x4EBC8AFBu;
inline constexpr std::uint32_t kSecondPageKeyMask = 0x2F6A1D35u;

// ---------------------------------------------------------------------------
// Page header, the same for every kind of page.

inline constexpr std::int64_t kPageTypeAt = 0;    // PageType
inline constexpr std::int64_t kPageMarkerAt = 1;  // 1 on every page in use
inline constexpr std::uint8_t kPageMarker = 1;
inline constexpr std::int64_t kFreeSpaceAt = 2;  // uint16 (older definition pages: "VC")
// uint32: the owning table-definition page (data and index pages), the next page
// of a definition (definition pages).
inline constexpr std::int64_t kPageOwnerAt = 4;
inline constexpr std::int64_t kNextDefinitionPageAt = 4;
// Older definition pages carry these two letters at kFreeSpaceAt.
inline constexpr std::uint8_t kOlderDefinitionTag[2] = {'V', 'C'};
// The body of a table definition starts here on each of its pages.
inline constexpr std::int64_t kDefinitionBodyAt = 8;

// The first byte of a page.
enum class PageType : std::uint8_t {
  Data = 1,
  TableDefinition = 2,
  IndexNode = 3,
  IndexLeaf = 4,
  UsageMap = 5,
};
// The byte a page of that type holds at kPageTypeAt.
constexpr std::uint8_t PageTypeByte(PageType type) { return static_cast<std::uint8_t>(type); }

// Page types the format uses: the five above, and 8 and 9, kinds the reader does
// not look into (9 holds pages a table has given back, in newer files). Byte 0 of
// a page never written is 0, like all of its bytes.
inline bool IsKnownPageType(std::uint8_t type) {
  return (type >= PageTypeByte(PageType::Data) && type <= PageTypeByte(PageType::UsageMap)) || type == 8 || type == 9;
}

// ---------------------------------------------------------------------------
// Data pages: the row count, then the row-offset table (one uint16 per row).
// Rows are stored from the page end down: row 0 ends at the page's last byte,
// row i one byte before the start of row i - 1.

// Row-offset entry flags. An update that moves a row to another page leaves a
// stub flagged 0x4000 whose first 4 bytes point to the moved row; the moved row
// carries 0x8000 at its new place. A deleted row carries both.
inline constexpr std::uint16_t kRowMovedStub = 0x4000;
inline constexpr std::uint16_t kRowMovedHere = 0x8000;
inline constexpr std::uint16_t kRowDeleted = kRowMovedStub | kRowMovedHere;
// Older generation: the bits between the start offset (11 bits) and the flags
// above also mark a row deleted.
inline constexpr std::uint16_t kOlderDeletedBits = 0x3800;
// Whether an entry is the stub a moved row left behind, or marks its row deleted.
inline bool IsMovedRowStub(std::uint16_t entry) { return (entry & kRowDeleted) == kRowMovedStub; }
inline bool IsDeletedRow(std::uint16_t entry, bool olderGeneration) {
  return (entry & kRowDeleted) == kRowDeleted || (olderGeneration && (entry & kOlderDeletedBits) != 0);
}
// The low 13 bits of an entry: an offset up to the page end of either generation.
// A record whose space was given back points at the page end (older 0xC800,
// newer 0xD000), so that it is empty.
inline constexpr std::uint16_t kRecordOffsetBits = 0x1FFF;

// ---------------------------------------------------------------------------
// Table definitions. Offsets marked "def" are offsets in the assembled definition:
// its first page whole, then bytes 8 to the end of each following page. The
// table header is copied from def offset 8 (kDefinitionBodyAt); its fields are
// also given as offsets in that copy ("header").

// The table type byte of a definition's header: a user table or a system table.
inline constexpr std::uint8_t kUserTableType = 0x4E;    // 'N'
inline constexpr std::uint8_t kSystemTableType = 0x53;  // 'S'
// The definition's length (def offset 8), which its first page alone holds.
inline constexpr std::int64_t kDefinitionLengthAt = 8;
// The most indexes of either kind a definition may declare; more is damage.
inline constexpr std::int64_t kMaxIndexes = 255;

// A physical index entry of the newer generation starts with this number.
inline constexpr std::int32_t kPhysicalIndexMarker = 1923;
// Column entries of one physical index, 3 bytes each (int16 column number, -1
// for none, and a sort order byte).
inline constexpr int kIndexColumns = 10;
inline constexpr std::int64_t kIndexColumnSize = 3;
// Logical index kinds (its indexType byte).
inline constexpr std::uint8_t kPrimaryKeyIndex = 0x01;
inline constexpr std::uint8_t kForeignKeyIndex = 0x02;
// Physical index flag byte: unique.
inline constexpr std::uint8_t kUniqueIndex = 0x01;
// Column descriptor flags: fixed length.
inline constexpr std::uint8_t kFixedLengthColumn = 0x01;
// The most columns a table has (a row's null mask and variable count are sized by
// it), and the variable index of a variable column without a place in the
// variable-offset table.
inline constexpr std::int64_t kMaxColumns = 255;
inline constexpr std::uint16_t kNoVariableIndex = 255;

// The type byte of a column descriptor. Any other value is kept as stored. What
// each type is and how its values are read and kept: ColumnTypes.h.
enum class ColumnType : std::uint8_t {
  Boolean = 1,
  Byte = 2,
  Integer = 3,
  LongInteger = 4,
  Currency = 5,
  Single = 6,
  Double = 7,
  DateTime = 8,
  Binary = 9,
  Text = 10,
  OleObject = 11,
  Memo = 12,
  Guid = 15,
  Numeric = 16,
  Attachment = 18,
};

// The type codes a column descriptor of a sound definition holds lie from 1 to
// this (the codes above, 17 in the engine's own tables, and the few the later
// versions of the engine added); anything else marks bytes that are no descriptor.
inline constexpr std::uint8_t kHighestColumnTypeCode = 20;

// Stored sizes of values.
inline constexpr std::int64_t kGuidSize = 16;
inline constexpr std::int64_t kNumericSize = 17;  // sign byte, four uint32 words, most significant first

// The usage maps of a table: its owned-pages map and its free-space map are
// records on data pages, named by a 4-byte reference in the table header: the
// low byte is the record's row, the high 24 bits its page.
inline std::int32_t ReferencePage(std::uint32_t ref) { return static_cast<std::int32_t>(ref >> 8); }
inline std::int32_t ReferenceRow(std::uint32_t ref) { return static_cast<std::int32_t>(ref & 0xFF); }

// A usage-map record: its first byte is the map's kind.
//   kind 0: uint32 first page at 1, then a bitmap from 5: bit i (bit i % 8 of
//           byte i / 8) set names page first + i;
//   kind 1: uint32 page numbers from 1, each a usage-map page (PageType 5) or 0;
//           the bitmap of the k-th page (from its offset 4) names pages
//           k x (page size - 4) x 8 + i.
inline constexpr std::uint8_t kInlineUsageMap = 0;
inline constexpr std::uint8_t kPageListUsageMap = 1;
inline constexpr std::int64_t kUsageMapKindAt = 0;
inline constexpr std::int64_t kUsageMapFirstPageAt = 1;
inline constexpr std::int64_t kUsageMapBitmapAt = 5;
inline constexpr std::int64_t kUsageMapPageListAt = 1;
inline constexpr std::int64_t kUsageMapPageBitmapAt = 4;

// ---------------------------------------------------------------------------
// Memo and OLE values held outside their row. The column stores a 12-byte
// reference: uint32 length in its low 30 bits (its bytes 2 and 3 are also the
// flags word), uint8 row and uint24 page of the first record, 4 bytes unused.

inline constexpr std::int64_t kLongValueRefSize = 12;
inline constexpr std::uint32_t kLongValueLengthBits = 0x3FFFFFFFu;
inline constexpr std::int64_t kLongValueFlagsAt = 2;
inline constexpr std::int64_t kLongValueRowAt = 4;
inline constexpr std::int64_t kLongValuePageAt = 5;
// Flags word: the value follows right after the reference (with page 0), or it
// is one record; anything else is a chain of records.
inline constexpr std::uint16_t kInlineValueFlags = 0x8000;
inline constexpr std::uint16_t kSingleRecordFlags = 0x4000;
// The owner field of a long-value page: the bytes "LVAL".
inline constexpr std::uint32_t kLongValuePageOwner = 0x4C41564C;
// A chain record begins with a link to the next one: page << 8 | row (0 ends it).
inline constexpr std::int64_t kLongValueLinkSize = 4;

// ---------------------------------------------------------------------------
// Text values: compressed text (and older text written by a newer engine)
// begins with this marker.

inline constexpr std::uint8_t kCompressedTextMarker[2] = {0xFF, 0xFE};

// ---------------------------------------------------------------------------
// The facts of each generation.

struct OlderLayout {
  static constexpr int kGeneration = 3;
  static constexpr std::int32_t kPageSize = 2048;

  // Data pages.
  static constexpr std::int64_t kRowCountAt = 8;  // uint16, the row-offset table follows
  static constexpr std::uint16_t kRowStartBits = 0x7FF;

  // Table header (35 bytes from def offset 8), offsets in the header.
  static constexpr std::int64_t kTableHeaderSize = 35;
  static constexpr std::int64_t kHeaderRowCountAt = 4;         // uint32
  static constexpr std::int64_t kHeaderTableTypeAt = 12;       // uint8
  static constexpr std::int64_t kHeaderMaxColumnAt = 13;       // uint16, highest column number
  static constexpr std::int64_t kHeaderColumnCountAt = 17;     // uint16
  static constexpr std::int64_t kHeaderIndexCountAt = 19;      // int32, logical indexes
  static constexpr std::int64_t kHeaderRealIndexCountAt = 23;  // int32, physical indexes
  static constexpr std::int64_t kHeaderUsageMapAt = 27;        // owned-pages map reference
  static constexpr std::int64_t kHeaderFreeMapAt = 31;         // free-space map reference

  // Sections after the header.
  static constexpr std::int64_t kRealIndexPrefix = 8;  // per physical index, before the descriptors
  static constexpr std::int64_t kDescriptorSize = 18;
  static constexpr std::int64_t kNameLengthSize = 1;  // uint8, then single-byte text
  static constexpr std::int64_t kMaxNameLength = 255;
  static constexpr std::int64_t kPhysicalEntrySize = 39;
  static constexpr bool kPhysicalMarker = false;
  static constexpr std::int64_t kPhysicalColumnsAt = 0;
  // After the 10 column entries: the index's usage map and first page, then its
  // flag byte.
  static constexpr std::int64_t kPhysicalFlagsAt = 38;
  static constexpr std::int64_t kLogicalEntrySize = 20;
  static constexpr std::int64_t kLogicalRealIndexAt = 4;  // int32
  static constexpr std::int64_t kLogicalIndexTypeAt = 19;
  static constexpr std::int64_t kIndexNameLengthSize = 1;  // uint8
  static constexpr std::int64_t kMaxIndexNameLength = 255;

  // Column descriptor fields (the older generation stores no sort index,
  // precision or scale: it sorts by column number).
  static constexpr std::int64_t kColumnTypeAt = 0;
  static constexpr std::int64_t kColumnNumberAt = 1;
  static constexpr std::int64_t kVariableIndexAt = 3;
  static constexpr std::int64_t kColumnFlagsAt = 13;
  static constexpr std::int64_t kFixedOffsetAt = 14;
  static constexpr std::int64_t kColumnLengthAt = 16;

  // Rows: a uint8 column count, the fixed area after it. Variable offsets are one
  // byte, so they wrap every 256 bytes of row; one jump byte per 256 bytes of row
  // after the first says where.
  static constexpr std::int64_t kRowColumnCountSize = 1;
  static constexpr std::int64_t kJumpSpan = 256;
  // Longest text or binary value a row holds inline.
  static constexpr std::int32_t kMaxInlineValueLength = 255;
};

struct NewerLayout {
  static constexpr int kGeneration = 4;
  static constexpr std::int32_t kPageSize = 4096;

  static constexpr std::int64_t kRowCountAt = 12;
  static constexpr std::uint16_t kRowStartBits = 0xFFF;

  // Table header (55 bytes from def offset 8), offsets in the header.
  static constexpr std::int64_t kTableHeaderSize = 55;
  static constexpr std::int64_t kHeaderRowCountAt = 8;
  static constexpr std::int64_t kHeaderTableTypeAt = 32;
  static constexpr std::int64_t kHeaderMaxColumnAt = 33;
  static constexpr std::int64_t kHeaderColumnCountAt = 37;
  static constexpr std::int64_t kHeaderIndexCountAt = 39;
  static constexpr std::int64_t kHeaderRealIndexCountAt = 43;
  static constexpr std::int64_t kHeaderUsageMapAt = 47;
  static constexpr std::int64_t kHeaderFreeMapAt = 51;

  static constexpr std::int64_t kRealIndexPrefix = 12;
  static constexpr std::int64_t kDescriptorSize = 25;
  static constexpr std::int64_t kNameLengthSize = 2;  // uint16 byte count, then UTF-16LE
  static constexpr std::int64_t kMaxNameLength = 510;
  static constexpr std::int64_t kPhysicalEntrySize = 52;
  static constexpr bool kPhysicalMarker = true;
  static constexpr std::int64_t kPhysicalColumnsAt = 4;  // after the marker
  // After the column entries: usage map, first page, 4 more bytes, the flag byte.
  static constexpr std::int64_t kPhysicalFlagsAt = 46;
  static constexpr std::int64_t kLogicalEntrySize = 28;
  static constexpr std::int64_t kLogicalRealIndexAt = 8;
  static constexpr std::int64_t kLogicalIndexTypeAt = 23;
  static constexpr std::int64_t kIndexNameLengthSize = 2;  // int16
  static constexpr std::int64_t kMaxIndexNameLength = 511;

  static constexpr std::int64_t kColumnTypeAt = 0;
  static constexpr std::int64_t kColumnNumberAt = 5;
  static constexpr std::int64_t kVariableIndexAt = 7;
  static constexpr std::int64_t kSortIndexAt = 9;
  static constexpr std::int64_t kPrecisionAt = 11;
  static constexpr std::int64_t kScaleAt = 12;
  static constexpr std::int64_t kColumnFlagsAt = 15;
  static constexpr std::int64_t kFixedOffsetAt = 21;
  static constexpr std::int64_t kColumnLengthAt = 23;

  static constexpr std::int64_t kRowColumnCountSize = 2;
  static constexpr std::int32_t kMaxInlineValueLength = 510;
};

// The definition offset of a header field: the header is copied from def offset 8.
inline constexpr std::int64_t DefinitionOffset(std::int64_t headerOffset) { return kDefinitionBodyAt + headerOffset; }

}  // namespace reader
