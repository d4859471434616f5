#pragma once
// Record types of a table definition: the stored header and column descriptors
// kept byte for byte, the column names, and the index records.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/Bytes.h"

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
};

// Header of a newer-generation definition: 55 bytes copied as stored from
// definition offset 8.
struct TableDefHeader {
  std::array<std::uint8_t, 55> bytes{};

  std::uint32_t rowCount() const { return u32le(bytes, 8); }
  std::uint16_t columnCount() const { return u16le(bytes, 37); }
  void setColumnCount(std::uint16_t n) { put16le(bytes, 37, n); }
  std::int32_t indexCount() const { return i32le(bytes, 39); }
  std::int32_t realIndexCount() const { return i32le(bytes, 43); }
};

// Header of an older-generation definition: 35 bytes from definition offset 8.
struct TableDefHeader3 {
  std::array<std::uint8_t, 35> bytes{};

  std::uint32_t rowCount() const { return u32le(bytes, 4); }
  std::uint16_t columnCount() const { return u16le(bytes, 17); }
  void setColumnCount(std::uint16_t n) { put16le(bytes, 17, n); }
  std::int32_t indexCount() const { return i32le(bytes, 19); }
  std::int32_t realIndexCount() const { return i32le(bytes, 23); }
};

// Newer-generation column descriptor, 25 bytes as stored.
struct ColumnDescriptor {
  std::array<std::uint8_t, 25> bytes{};

  std::uint8_t type() const { return bytes[0]; }
  std::uint16_t columnNumber() const { return u16le(bytes, 5); }
  std::uint16_t variableIndex() const { return u16le(bytes, 7); }
  std::uint16_t sortIndex() const { return u16le(bytes, 9); }
  std::uint8_t precision() const { return bytes[11]; }
  std::uint8_t scale() const { return bytes[12]; }
  std::uint8_t flags() const { return bytes[15]; }
  std::uint16_t fixedOffset() const { return u16le(bytes, 21); }
  std::uint16_t length() const { return u16le(bytes, 23); }
  bool isFixed() const { return (flags() & 0x01) != 0; }

  static ColumnDescriptor From(const ColumnFields& f) {
    ColumnDescriptor d;
    d.bytes[0] = f.type;
    put16le(d.bytes, 5, f.columnNumber);
    put16le(d.bytes, 7, f.variableIndex);
    put16le(d.bytes, 9, f.sortIndex);
    d.bytes[11] = f.precision;
    d.bytes[12] = f.scale;
    d.bytes[15] = f.flags;
    put16le(d.bytes, 21, f.fixedOffset);
    put16le(d.bytes, 23, f.length);
    return d;
  }
};

// Older-generation column descriptor, 18 bytes as stored.
struct ColumnDescriptor3 {
  std::array<std::uint8_t, 18> bytes{};

  std::uint8_t type() const { return bytes[0]; }
  std::uint16_t columnNumber() const { return u16le(bytes, 1); }
  std::uint16_t variableIndex() const { return u16le(bytes, 3); }
  std::uint16_t sortIndex() const { return columnNumber(); }
  std::uint8_t precision() const { return 0; }
  std::uint8_t scale() const { return 0; }
  std::uint8_t flags() const { return bytes[13]; }
  std::uint16_t fixedOffset() const { return u16le(bytes, 14); }
  std::uint16_t length() const { return u16le(bytes, 16); }
  bool isFixed() const { return (flags() & 0x01) != 0; }

  static ColumnDescriptor3 From(const ColumnFields& f) {
    ColumnDescriptor3 d;
    d.bytes[0] = f.type;
    put16le(d.bytes, 1, f.columnNumber);
    put16le(d.bytes, 3, f.variableIndex);
    d.bytes[13] = f.flags;
    put16le(d.bytes, 14, f.fixedOffset);
    put16le(d.bytes, 16, f.length);
    return d;
  }
};

// A column name as the definition stores it, or the "Column_" name that stands
// for one that cannot be used.
struct StoredName {
  std::uint16_t nameLength = 0;  // stored length in bytes, or the characters of a placeholder name
  std::u16string name;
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

  bool isUnique() const { return (flags & 0x01) != 0; }
};

// A logical index, newer generation, 28 bytes as stored: which physical index it
// uses and its kind (bit 0x01 primary key, 0x02 foreign key).
struct LogicalIndexEntry {
  std::array<std::uint8_t, 28> bytes{};

  std::int32_t realIndex() const { return i32le(bytes, 8); }
  std::uint8_t indexType() const { return bytes[23]; }
};

// A logical index, older generation, 20 bytes as stored.
struct LogicalIndexEntry3 {
  std::array<std::uint8_t, 20> bytes{};

  std::int32_t realIndex() const { return i32le(bytes, 4); }
  std::uint8_t indexType() const { return bytes[19]; }
};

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
