#pragma once
// Composes the bytes of a table definition of either generation for synthetic
// images: the table header, the per-index entries before the descriptors, the
// column descriptors and names, the physical and logical index sections and the
// index names. Everything a definition stores can be set, also to values a sound
// file never holds (counts that disagree with the lists, stored name entries of
// any bytes, broken index markers), and the result can be patched further.
//
// Offsets named "body" are offsets in Body(), which is what a definition holds
// from offset 8 of its first page on (the table header first).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/TableDef.h"
#include "support/Layers.h"
#include "support/image/ImageBuilder.h"

struct ColumnSpec {
  ColumnFields fields;
  std::u16string name;
  // The whole stored name entry (length field and bytes) in place of name's own.
  std::optional<Bytes> storedEntry;
};

struct PhysicalIndexSpec {
  std::vector<std::int16_t> columnNumbers;  // the other of the 10 entries are -1
  std::uint8_t flags = 0;                   // 0x01 unique
  std::uint32_t marker = 1923;              // newer generation only
};

struct LogicalIndexSpec {
  std::int32_t realIndex = 0;
  std::uint8_t indexType = 0;  // 0x01 primary key, 0x02 foreign key
  std::u16string name;
  std::optional<Bytes> storedNameEntry;  // length field and bytes, in place of name's own
};

// Where the sections of a built definition start, as offsets in Body().
struct DefinitionSections {
  std::size_t descriptors = 0;
  std::size_t names = 0;
  std::size_t physicalIndexes = 0;
  std::size_t logicalIndexes = 0;
  std::size_t indexNames = 0;
  std::size_t end = 0;
};

class DefinitionBuilder {
 public:
  explicit DefinitionBuilder(int generation);

  int Generation() const { return m_generation; }

  DefinitionBuilder& RowCount(std::uint32_t rows);
  DefinitionBuilder& Column(const ColumnSpec& column);
  // A column of the given type named name, numbered after the columns before it
  // (columnNumber and sortIndex), with the usual length and fixed-length flag of
  // its type.
  DefinitionBuilder& Column(const std::u16string& name, std::uint8_t type);
  DefinitionBuilder& PhysicalIndex(const PhysicalIndexSpec& index);
  DefinitionBuilder& LogicalIndex(const LogicalIndexSpec& index);

  // Header counts that differ from the lists (damage).
  DefinitionBuilder& DeclareColumnCount(std::uint16_t count);
  DefinitionBuilder& DeclareIndexCount(std::int32_t count);
  DefinitionBuilder& DeclareRealIndexCount(std::int32_t count);

  Bytes Body() const;
  DefinitionSections Sections() const;

  // Offsets in Body() of the header's counts.
  std::size_t ColumnCountAt() const;
  std::size_t IndexCountAt() const;
  std::size_t RealIndexCountAt() const;

  // A stored name entry of this generation for text: length field and bytes
  // (UTF-16LE in the newer generation, one byte per character in the older).
  Bytes NameEntry(const std::u16string& text) const;
  // A stored name entry whose length field says length and whose bytes are given.
  Bytes NameEntry(std::uint16_t length, const Bytes& bytes) const;

 private:
  Bytes Compose(DefinitionSections* sections) const;

  int m_generation;
  std::uint32_t m_rowCount = 0;
  std::vector<ColumnSpec> m_columns;
  std::vector<PhysicalIndexSpec> m_physical;
  std::vector<LogicalIndexSpec> m_logical;
  std::optional<std::uint16_t> m_columnCount;
  std::optional<std::int32_t> m_indexCount;
  std::optional<std::int32_t> m_realIndexCount;
};
