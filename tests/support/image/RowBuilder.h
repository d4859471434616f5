#pragma once
// Synthetic tables for row tests: a column list that can be put straight into a
// reader (as a loaded table definition would leave it), and rows laid out as each
// generation stores them: the column count, the fixed area, the variable values,
// the variable-offset table (older generation: one-byte offsets and the jump bytes
// of rows longer than 256 bytes), the variable count and the null mask.

#include <cstdint>
#include <optional>
#include <vector>

#include "reader/TableDef.h"
#include "support/Layers.h"
#include "support/image/ImageBuilder.h"

namespace reader {
class MdbParent;
}  // namespace reader

struct RowColumn {
  std::uint8_t type = 10;
  bool fixed = false;
  std::uint16_t length = 0;  // declared length in bytes
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
};

// A value of a row: no value means null (for a yes/no column: false); a yes/no
// column with any value is true.
using CellValue = std::optional<Bytes>;

class SyntheticTable {
 public:
  // Columns in stored order: column numbers count up from 0, fixed columns take
  // their offsets one after the other and variable ones their index, in order.
  SyntheticTable(int generation, std::vector<RowColumn> columns);

  int Generation() const { return m_generation; }
  std::size_t ColumnCount() const { return m_columns.size(); }
  // Size of the fixed area in bytes.
  std::uint16_t FixedAreaSize() const;

  // Replaces the reader's column list and the header copy's column count.
  void Install(MdbParent& reader) const;

  // The stored bytes of a row with one value per column; storedColumns is the
  // row's column count (by default the table's), storedVariables the number of
  // variable columns the row stores (by default all of them).
  Bytes Row(const std::vector<CellValue>& values, std::optional<int> storedColumns = std::nullopt,
            std::optional<int> storedVariables = std::nullopt) const;

  std::uint16_t ColumnNumber(std::size_t i) const { return m_numbers[i]; }
  std::uint16_t VariableIndex(std::size_t i) const { return m_varIndexes[i]; }
  std::uint16_t FixedOffset(std::size_t i) const { return m_fixedOffsets[i]; }

 private:
  int m_generation;
  std::vector<RowColumn> m_columns;
  std::vector<std::uint16_t> m_numbers;
  std::vector<std::uint16_t> m_varIndexes;
  std::vector<std::uint16_t> m_fixedOffsets;
};

// The reader's current column list, to be changed and given back through
// UseColumns.
std::vector<ColumnLayout> CurrentColumns(MdbParent& reader);

// Value bytes of the common column types, little-endian as stored.
Bytes I16Bytes(std::int16_t v);
Bytes I32Bytes(std::int32_t v);
Bytes I64Bytes(std::int64_t v);
Bytes F32Bytes(float v);
Bytes F64Bytes(double v);
// Text as stored: UTF-16LE (newer generation) or single bytes (older).
Bytes Utf16Bytes(const std::u16string& text);
Bytes AsciiBytes(const std::string& text);
