/*
 * Encodes little-endian values and lays out the rows of a SyntheticTable. The constructor gives
 * each column a number and either a fixed offset or a variable index. Install turns these into the
 * reader's column list, and Row uses them to place values in the fixed area, append the variable
 * values and write the trailer of the table's generation. CurrentColumns reads the list back, so a
 * test can change it and install it again.
 */
#include "support/image/RowBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "reader/MdbParent.h"
#include "support/Layers.h"

namespace {

// The copy keeps host byte order, which is the stored little-endian order on a little-endian
// machine.
template <class T>
Bytes LittleEndian(T v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

}  // namespace

Bytes I16Bytes(std::int16_t v) { return LittleEndian(v); }
Bytes I32Bytes(std::int32_t v) { return LittleEndian(v); }
Bytes I64Bytes(std::int64_t v) { return LittleEndian(v); }
Bytes F32Bytes(float v) { return LittleEndian(v); }
Bytes F64Bytes(double v) { return LittleEndian(v); }

// Each UTF-16 unit is written low byte first, so u"A" becomes 0x41 0x00.
Bytes Utf16Bytes(const std::u16string& text) {
  Bytes b;
  for (const char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

Bytes AsciiBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

SyntheticTable::SyntheticTable(int generation, std::vector<RowColumn> columns)
    : m_generation(generation), m_columns(std::move(columns)) {
  // For example, columns fixed 4, variable, fixed 2 get fixed offsets 0, 0, 4 and variable indexes
  // 0, 0, 0. Only the second column's index is meaningful, and fixed columns get 0 in the other
  // list.
  std::uint16_t fixedOffset = 0;
  std::uint16_t varIndex = 0;
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    m_numbers.push_back(static_cast<std::uint16_t>(i));
    if (m_columns[i].fixed) {
      m_fixedOffsets.push_back(fixedOffset);
      m_varIndexes.push_back(0);
      fixedOffset = static_cast<std::uint16_t>(fixedOffset + m_columns[i].length);
    } else {
      m_fixedOffsets.push_back(0);
      m_varIndexes.push_back(varIndex++);
    }
  }
}

std::uint16_t SyntheticTable::FixedAreaSize() const {
  std::uint16_t size = 0;
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    // The area ends where the furthest fixed column ends; it is 0 when there are no fixed columns.
    if (m_columns[i].fixed) size = std::max<std::uint16_t>(size, m_fixedOffsets[i] + m_columns[i].length);
  }
  return size;
}

void SyntheticTable::Install(MdbParent& reader) const {
  std::vector<ColumnLayout> columns;
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    const RowColumn& c = m_columns[i];
    ColumnFields fields;
    fields.type = c.type;
    fields.columnNumber = m_numbers[i];
    fields.variableIndex = m_varIndexes[i];
    fields.sortIndex = m_numbers[i];
    fields.precision = c.precision;
    fields.scale = c.scale;
    fields.flags = c.fixed ? 0x13 : 0x12;
    fields.fixedOffset = m_fixedOffsets[i];
    fields.length = c.length;
    // Names are "c" plus the last decimal digit of the index, so columns 0 and 10 are both named
    // c0.
    const StoredName name{2, u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10))};
    columns.push_back({fields, name});
  }
  reader.UseColumns(columns);
}

std::vector<ColumnLayout> CurrentColumns(MdbParent& reader) {
  std::vector<ColumnLayout> columns;
  for (std::int32_t i = 0; i < reader.ColumnCount(); ++i) {
    columns.push_back({reader.ColumnAt(i), {reader.ColumnNameLength(i), reader.ColumnName(i)}});
  }
  return columns;
}

Bytes SyntheticTable::Row(const std::vector<CellValue>& values, std::optional<int> storedColumns,
                          std::optional<int> storedVariables) const {
  if (values.size() != m_columns.size()) throw std::invalid_argument("one value per column");
  // Generation 3 selects the older layout; any other value selects the newer one.
  const bool older = m_generation == 3;
  const int columns = storedColumns.value_or(static_cast<int>(m_columns.size()));
  const std::size_t countSize = older ? 1 : 2;

  Bytes row(countSize + FixedAreaSize(), 0);
  if (older) {
    row[0] = static_cast<std::uint8_t>(columns);
  } else {
    Put16(row, 0, static_cast<std::uint16_t>(columns));
  }
  // The mask has one bit per stored column, rounded up to whole bytes and at least one byte. For
  // example, 9 columns give 2 bytes and 0 columns give 1.
  const std::size_t maskLen = columns == 0 ? 1 : static_cast<std::size_t>((columns - 1) / 8 + 1);
  Bytes mask(maskLen, 0);
  std::vector<std::size_t> varColumns;
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    const RowColumn& c = m_columns[i];
    const bool present = values[i].has_value();
    // A column whose number lies beyond the stored count gets no mask bit, even when it has a
    // value.
    if (present && m_numbers[i] / 8 < maskLen)
      mask[m_numbers[i] / 8] |= static_cast<std::uint8_t>(1 << (m_numbers[i] % 8));
    if (c.fixed) {
      // A type 1 column keeps its value only in its mask bit, and its fixed bytes stay zero.
      if (present && c.type != 1) {
        const Bytes& v = *values[i];
        // A value longer than the column is cut to the column's length; a shorter one leaves
        // trailing zeros.
        std::copy_n(v.begin(), std::min<std::size_t>(v.size(), c.length), row.begin() + countSize + m_fixedOffsets[i]);
      }
    } else {
      varColumns.push_back(i);
    }
  }
  // Variable values are written in variable-index order, not column order.
  std::sort(varColumns.begin(), varColumns.end(), [&](auto a, auto b) { return m_varIndexes[a] < m_varIndexes[b]; });
  const std::size_t stored = static_cast<std::size_t>(storedVariables.value_or(static_cast<int>(varColumns.size())));

  // Variable values one after the other; offsets from the row start, the last
  // entry being the end of the data.
  std::vector<std::size_t> offsets;
  // A null variable value adds no bytes, so its offset equals the next one.
  for (std::size_t k = 0; k < stored; ++k) {
    offsets.push_back(row.size());
    const CellValue& v = values[varColumns[k]];
    if (v) row.insert(row.end(), v->begin(), v->end());
  }
  offsets.push_back(row.size());

  if (!older) {
    // End of data, the offsets from the highest entry down, the count, the mask.
    Bytes trailer;
    // For example, offsets 10 and 14 with an end of 20 are written as 20, 14, 10, each as two
    // little-endian bytes.
    for (std::size_t k = offsets.size(); k-- > 0;) {
      trailer.push_back(static_cast<std::uint8_t>(offsets[k]));
      trailer.push_back(static_cast<std::uint8_t>(offsets[k] >> 8));
    }
    // The newer generation stores the count in two bytes, low byte first.
    trailer.push_back(static_cast<std::uint8_t>(stored));
    trailer.push_back(static_cast<std::uint8_t>(stored >> 8));
    row.insert(row.end(), trailer.begin(), trailer.end());
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
  }

  // In the older generation, a row with no variable columns has no offsets and no count byte.
  if (varColumns.empty()) {  // a row without variable columns ends with its mask
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
  }
  // Older generation: one-byte offsets, then as many jump bytes as the row's
  // length calls for (one per 256 bytes after the first byte). Jump byte k names
  // the first offset entry at or beyond 256 × (k + 1); 0xFF where there is none.
  const std::size_t fixedPart = row.size() + offsets.size() + 1 + maskLen;
  // Adding jump bytes can push the row over another 256 boundary, so the count is recomputed until
  // it is stable. For example, a fixedPart of 512 needs 1 jump, which makes the row 513 bytes long
  // and needs 2 jumps, and 514 bytes still need 2.
  std::size_t jumps = 0;
  while (true) {
    const std::size_t length = fixedPart + jumps;
    const std::size_t needed = (length - 1) / 256;
    if (needed == jumps) break;
    jumps = needed;
  }
  Bytes trailer;
  for (std::size_t k = offsets.size(); k-- > 0;) trailer.push_back(static_cast<std::uint8_t>(offsets[k]));
  // Jump bytes are written from the highest k down, like the offsets.
  for (std::size_t k = jumps; k-- > 0;) {
    std::uint8_t jump = 0xFF;
    for (std::size_t e = 0; e < offsets.size(); ++e) {
      if (offsets[e] >= 256 * (k + 1)) {
        jump = static_cast<std::uint8_t>(e);
        break;
      }
    }
    trailer.push_back(jump);
  }
  trailer.push_back(static_cast<std::uint8_t>(stored));
  row.insert(row.end(), trailer.begin(), trailer.end());
  row.insert(row.end(), mask.begin(), mask.end());
  return row;
}
