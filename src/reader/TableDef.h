#pragma once
// Record types of a table definition: the stored header and column descriptors
// kept byte for byte, the column names, and the index records.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Header of a newer-generation definition: 55 bytes copied as stored from
// definition offset 8.
struct TableDefHeader {
  std::array<std::uint8_t, 55> bytes{};
};

// Header of an older-generation definition: 35 bytes from definition offset 8.
struct TableDefHeader3 {
  std::array<std::uint8_t, 35> bytes{};
};

// Newer-generation column descriptor, 25 bytes as stored.
struct ColumnDescriptor {
  std::array<std::uint8_t, 25> bytes{};
};

// Older-generation column descriptor, 18 bytes as stored.
struct ColumnDescriptor3 {
  std::array<std::uint8_t, 18> bytes{};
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
