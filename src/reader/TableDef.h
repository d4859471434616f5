#pragma once
// Record types of a table definition: the stored header and column descriptors
// kept byte for byte, the column names, and the index records.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/Bytes.h"
#include "reader/FileFormat.h"

namespace reader {

// The fields of a column descriptor that the reader reads, for making descriptors
// (the built-in catalog layout, synthetic images). Fields a generation does not
// store (sortIndex, precision and scale in the older one) are left out there.
struct ColumnFields {
  std::uint8_t type = 0;
  std::uint16_t columnNumber = 0;
  std::uint16_t variableIndex = 0;
  std::uint16_t sortIndex = 0;
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  std::uint8_t flags = 0;
  std::uint16_t fixedOffset = 0;
  std::uint16_t length = 0;
  bool operator==(const ColumnFields&) const = default;
};

// The table header of a definition, copied as stored from definition offset 8:
// 55 bytes in the newer generation, 35 in the older.
template <class Layout>
struct TableHeaderOf {
  std::array<std::uint8_t, Layout::kTableHeaderSize> bytes{};

  std::uint32_t rowCount() const { return u32le(bytes, Layout::kHeaderRowCountAt); }
  std::uint16_t columnCount() const { return u16le(bytes, Layout::kHeaderColumnCountAt); }
  void setColumnCount(std::uint16_t n) { put16le(bytes, Layout::kHeaderColumnCountAt, n); }
  std::int32_t indexCount() const { return i32le(bytes, Layout::kHeaderIndexCountAt); }
  std::int32_t realIndexCount() const { return i32le(bytes, Layout::kHeaderRealIndexCountAt); }
  // The reference (row in the low byte, page above) of the table's owned-pages map.
  std::uint32_t usageMap() const { return u32le(bytes, Layout::kHeaderUsageMapAt); }
};

using TableDefHeader = TableHeaderOf<NewerLayout>;
using TableDefHeader3 = TableHeaderOf<OlderLayout>;

// Newer-generation column descriptor, 25 bytes as stored.
struct ColumnDescriptor {
  using L = NewerLayout;
  std::array<std::uint8_t, L::kDescriptorSize> bytes{};

  std::uint8_t type() const { return bytes[L::kColumnTypeAt]; }
  std::uint16_t columnNumber() const { return u16le(bytes, L::kColumnNumberAt); }
  std::uint16_t variableIndex() const { return u16le(bytes, L::kVariableIndexAt); }
  std::uint16_t sortIndex() const { return u16le(bytes, L::kSortIndexAt); }
  std::uint8_t precision() const { return bytes[L::kPrecisionAt]; }
  std::uint8_t scale() const { return bytes[L::kScaleAt]; }
  std::uint8_t flags() const { return bytes[L::kColumnFlagsAt]; }
  std::uint16_t fixedOffset() const { return u16le(bytes, L::kFixedOffsetAt); }
  std::uint16_t length() const { return u16le(bytes, L::kColumnLengthAt); }
  bool isFixed() const { return (flags() & kFixedLengthColumn) != 0; }

  static ColumnDescriptor From(const ColumnFields& f) {
    ColumnDescriptor d;
    d.bytes[L::kColumnTypeAt] = f.type;
    put16le(d.bytes, L::kColumnNumberAt, f.columnNumber);
    put16le(d.bytes, L::kVariableIndexAt, f.variableIndex);
    put16le(d.bytes, L::kSortIndexAt, f.sortIndex);
    d.bytes[L::kPrecisionAt] = f.precision;
    d.bytes[L::kScaleAt] = f.scale;
    d.bytes[L::kColumnFlagsAt] = f.flags;
    put16le(d.bytes, L::kFixedOffsetAt, f.fixedOffset);
    put16le(d.bytes, L::kColumnLengthAt, f.length);
    return d;
  }
};

// Older-generation column descriptor, 18 bytes as stored.
struct ColumnDescriptor3 {
  using L = OlderLayout;
  std::array<std::uint8_t, L::kDescriptorSize> bytes{};

  std::uint8_t type() const { return bytes[L::kColumnTypeAt]; }
  std::uint16_t columnNumber() const { return u16le(bytes, L::kColumnNumberAt); }
  std::uint16_t variableIndex() const { return u16le(bytes, L::kVariableIndexAt); }
  std::uint16_t sortIndex() const { return columnNumber(); }
  std::uint8_t precision() const { return 0; }
  std::uint8_t scale() const { return 0; }
  std::uint8_t flags() const { return bytes[L::kColumnFlagsAt]; }
  std::uint16_t fixedOffset() const { return u16le(bytes, L::kFixedOffsetAt); }
  std::uint16_t length() const { return u16le(bytes, L::kColumnLengthAt); }
  bool isFixed() const { return (flags() & kFixedLengthColumn) != 0; }

  static ColumnDescriptor3 From(const ColumnFields& f) {
    ColumnDescriptor3 d;
    d.bytes[L::kColumnTypeAt] = f.type;
    put16le(d.bytes, L::kColumnNumberAt, f.columnNumber);
    put16le(d.bytes, L::kVariableIndexAt, f.variableIndex);
    d.bytes[L::kColumnFlagsAt] = f.flags;
    put16le(d.bytes, L::kFixedOffsetAt, f.fixedOffset);
    put16le(d.bytes, L::kColumnLengthAt, f.length);
    return d;
  }
};

// A column name as the definition stores it, or the "Column_" name that stands
// for one that cannot be used.
struct StoredName {
  std::uint16_t nameLength = 0;  // stored length in bytes, or the characters of a placeholder name
  std::u16string name;
  // Whether the name is a placeholder standing for one that could not be read (its
  // bytes are missing, cut or hold what no name holds), rather than for a name that
  // is not plain ASCII.
  bool unreadable = false;
};

// A column given by its fields and name, for either generation.
struct ColumnLayout {
  ColumnFields fields;
  StoredName name;
};

struct ColumnDef {
  ColumnDescriptor descriptor;
  StoredName name;
};

struct ColumnDef3 {
  ColumnDescriptor3 descriptor;
  StoredName name;
};

// One column of a physical index: the column's number (the descriptor's
// columnNumber; -1 for an empty entry) and its sort order.
struct IndexColumn {
  std::int16_t columnNumber = 0;
  std::uint8_t order = 0;
};

// A physical index: its columns and its flag byte (bit 0x01: unique).
struct RealIndexEntry {
  std::vector<IndexColumn> columns;
  std::uint8_t flags = 0;

  bool isUnique() const { return (flags & kUniqueIndex) != 0; }
};

// A logical index as stored (28 bytes newer, 20 older): which physical index it
// uses and its kind (bit 0x01 primary key, 0x02 foreign key).
template <class Layout>
struct LogicalIndexOf {
  std::array<std::uint8_t, Layout::kLogicalEntrySize> bytes{};

  std::int32_t realIndex() const { return i32le(bytes, Layout::kLogicalRealIndexAt); }
  std::uint8_t indexType() const { return bytes[Layout::kLogicalIndexTypeAt]; }
};

using LogicalIndexEntry = LogicalIndexOf<NewerLayout>;
using LogicalIndexEntry3 = LogicalIndexOf<OlderLayout>;

// One index of a table as the rest of the system sees it. columnList names the
// columns as "a , b " (each name followed by a blank, ", " between them), for
// showing; columnNumbers holds the key's columns as the physical index stores
// them: each column's descriptor column number, in key order, up to the first
// empty entry, a number that names no column of the table included (such a
// column is left out of columnList).
struct IndexInfo {
  std::u16string name;
  std::int32_t tableDefPage = 0;
  std::u16string columnList;
  std::vector<std::int16_t> columnNumbers;
  std::uint8_t isPrimary = 0;
  std::uint8_t isForeignKey = 0;
  std::uint8_t isUnique = 0;
};

}  // namespace reader
