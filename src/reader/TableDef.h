#pragma once
// Record types of a table definition: the stored header and column descriptors
// kept byte for byte, the column names, and the index records.

#include <array>
#include <cstdint>

#include "reader/Bytes.h"
#include <string>
#include <vector>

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
};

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

struct IndexColumn {
  std::int16_t columnNumber = 0;
  std::uint8_t order = 0;
};

struct RealIndexEntry {
  std::vector<IndexColumn> columns;
};

struct LogicalIndexEntry {
  std::array<std::uint8_t, 28> bytes{};
};

struct LogicalIndexEntry3 {
  std::array<std::uint8_t, 20> bytes{};
};

struct IndexInfo {
  std::u16string name;
  std::int32_t tableDefPage = 0;
  std::u16string columnList;
  std::uint8_t isPrimary = 0;
  std::uint8_t isForeignKey = 0;
  std::uint8_t isUnique = 0;
};
