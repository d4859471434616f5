/*
 * Composes a table-definition body from the columns, physical indexes and logical indexes queued
 * by the chaining setters, using the older layout when the generation is 3 and the newer layout
 * otherwise. Compose writes the header, a zeroed block per physical index, column descriptors,
 * column names, physical and logical index entries and index names in that order, and records
 * where each section starts. Header counts come from the lists unless a Declare call overrides
 * them, and a stored name entry replaces the composed one when given.
 */
#include "support/image/DefinitionBuilder.h"

#include <algorithm>

#include "reader/ColumnTypes.h"
#include "support/Layers.h"

namespace {

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Low byte first: 0x1234 becomes 34 12.
void Append16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 becomes 44 33 22 11.
void Append32(Bytes& out, std::uint32_t v) {
  Append16(out, static_cast<std::uint16_t>(v));
  Append16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

DefinitionBuilder::DefinitionBuilder(int generation) : m_generation(generation) {}

DefinitionBuilder& DefinitionBuilder::RowCount(std::uint32_t rows) {
  m_rowCount = rows;
  return *this;
}

DefinitionBuilder& DefinitionBuilder::Column(const ColumnSpec& column) {
  m_columns.push_back(column);
  return *this;
}

// The type's shape comes from ColumnTypeOf for this generation; bit 0x01 of flags is what marks a
// column as fixed-length, both here and in the loop below.
DefinitionBuilder& DefinitionBuilder::Column(const std::u16string& name, std::uint8_t type) {
  const auto number = static_cast<std::uint16_t>(m_columns.size());
  const ColumnTypeInfo& shape = ColumnTypeOf(type, m_generation);
  ColumnFields f;
  f.type = type;
  f.columnNumber = number;
  f.sortIndex = number;
  f.flags = shape.fixed ? 0x13 : 0x12;
  f.length = shape.length;
  std::uint16_t fixedOffset = 0;
  std::uint16_t variables = 0;
  // Placement follows every column already queued, including whole ColumnSpecs, by their flags
  // rather than their types. With fixed columns at offset 0 length 4 and offset 4 length 8, a new
  // fixed column gets offset 12; after two variable columns, a new variable column gets index 2.
  for (const ColumnSpec& c : m_columns) {
    if (c.fields.flags & 0x01) {
      fixedOffset = static_cast<std::uint16_t>(std::max<int>(fixedOffset, c.fields.fixedOffset + c.fields.length));
    } else {
      ++variables;
    }
  }
  f.fixedOffset = shape.fixed ? fixedOffset : 0;
  f.variableIndex = shape.fixed ? 0 : variables;
  return Column(ColumnSpec{f, name, std::nullopt});
}

DefinitionBuilder& DefinitionBuilder::PhysicalIndex(const PhysicalIndexSpec& index) {
  m_physical.push_back(index);
  return *this;
}

DefinitionBuilder& DefinitionBuilder::LogicalIndex(const LogicalIndexSpec& index) {
  m_logical.push_back(index);
  return *this;
}

DefinitionBuilder& DefinitionBuilder::DeclareColumnCount(std::uint16_t count) {
  m_columnCount = count;
  return *this;
}

DefinitionBuilder& DefinitionBuilder::DeclareIndexCount(std::int32_t count) {
  m_indexCount = count;
  return *this;
}

DefinitionBuilder& DefinitionBuilder::DeclareRealIndexCount(std::int32_t count) {
  m_realIndexCount = count;
  return *this;
}

// Offsets 17, 19 and 23 in the older layout and 37, 39 and 43 in the newer, each inside the 35- or
// 55-byte header Compose starts with.
std::size_t DefinitionBuilder::ColumnCountAt() const { return m_generation == 3 ? 17 : 37; }
std::size_t DefinitionBuilder::IndexCountAt() const { return m_generation == 3 ? 19 : 39; }
std::size_t DefinitionBuilder::RealIndexCountAt() const { return m_generation == 3 ? 23 : 43; }

Bytes DefinitionBuilder::NameEntry(std::uint16_t length, const Bytes& bytes) const {
  Bytes entry;
  // The older length field is one byte, so a length above 255 keeps only its low byte; the newer
  // one is two bytes, low first.
  if (m_generation == 3) {
    entry.push_back(static_cast<std::uint8_t>(length));
  } else {
    Append16(entry, length);
  }
  Append(entry, bytes);
  return entry;
}

Bytes DefinitionBuilder::NameEntry(const std::u16string& text) const {
  Bytes bytes;
  // Older names keep one byte per character and turn characters above 0xFF into '?'; newer names
  // are UTF-16LE, so "Ab" becomes length 4, then 41 00 62 00.
  for (char16_t c : text) {
    if (m_generation == 3) {
      bytes.push_back(c < 0x100 ? static_cast<std::uint8_t>(c) : '?');
    } else {
      Append16(bytes, c);
    }
  }
  return NameEntry(static_cast<std::uint16_t>(bytes.size()), bytes);
}

// Body and Sections run the same composition; Sections keeps only the offsets.
Bytes DefinitionBuilder::Body() const { return Compose(nullptr); }

DefinitionSections DefinitionBuilder::Sections() const {
  DefinitionSections sections;
  Compose(&sections);
  return sections;
}

Bytes DefinitionBuilder::Compose(DefinitionSections* sections) const {
  const bool older = m_generation == 3;
  DefinitionSections at;
  Bytes body(older ? 35 : 55, 0);
  Put32(body, older ? 4 : 8, m_rowCount);
  const std::uint16_t columnCount = m_columnCount.value_or(static_cast<std::uint16_t>(m_columns.size()));
  // A user table's type byte, and the highest column number, as the engine writes them.
  body[older ? 12 : 32] = 0x4E;
  // The larger of the declared count and the list size, so a declared count of 2 with 5 queued
  // columns still stores 5 here.
  Put16(body, older ? 13 : 33, std::max<std::uint16_t>(columnCount, static_cast<std::uint16_t>(m_columns.size())));
  Put16(body, ColumnCountAt(), columnCount);
  Put32(body, IndexCountAt(),
        static_cast<std::uint32_t>(m_indexCount.value_or(static_cast<std::int32_t>(m_logical.size()))));
  Put32(body, RealIndexCountAt(),
        static_cast<std::uint32_t>(m_realIndexCount.value_or(static_cast<std::int32_t>(m_physical.size()))));

  // One entry per physical index before the descriptors (as many as the lists hold).
  body.resize(body.size() + m_physical.size() * (older ? 8 : 12), 0);

  at.descriptors = body.size();
  for (const ColumnSpec& c : m_columns) {
    if (older) {
      const ColumnDescriptor3 d = ColumnDescriptor3::From(c.fields);
      body.insert(body.end(), d.bytes.begin(), d.bytes.end());
    } else {
      const ColumnDescriptor d = ColumnDescriptor::From(c.fields);
      body.insert(body.end(), d.bytes.begin(), d.bytes.end());
    }
  }
  at.names = body.size();
  for (const ColumnSpec& c : m_columns) Append(body, c.storedEntry ? *c.storedEntry : NameEntry(c.name));

  at.physicalIndexes = body.size();
  for (const PhysicalIndexSpec& p : m_physical) {
    Bytes entry;
    if (!older) Append32(entry, p.marker);
    // Ten slots of a two-byte column number and a used byte: numbers past the tenth are dropped,
    // and empty slots hold -1 with used byte 0. The 30 slot bytes (34 with the newer marker) are
    // padded to 39 or 52, with the flags byte at 38 or 46.
    for (std::size_t k = 0; k < 10; ++k) {
      const std::int16_t number = k < p.columnNumbers.size() ? p.columnNumbers[k] : -1;
      Append16(entry, static_cast<std::uint16_t>(number));
      entry.push_back(number == -1 ? 0 : 1);
    }
    entry.resize(older ? 39 : 52, 0);
    entry[older ? 38 : 46] = p.flags;
    Append(body, entry);
  }

  at.logicalIndexes = body.size();
  for (std::size_t n = 0; n < m_logical.size(); ++n) {
    const LogicalIndexSpec& l = m_logical[n];
    // Each entry stores its position in the list as its number, then the physical index it maps
    // to, with the type byte at 19 or 23.
    Bytes entry(older ? 20 : 28, 0);
    Put32(entry, older ? 0 : 4, static_cast<std::uint32_t>(n));
    Put32(entry, older ? 4 : 8, static_cast<std::uint32_t>(l.realIndex));
    entry[older ? 19 : 23] = l.indexType;
    Append(body, entry);
  }

  at.indexNames = body.size();
  for (const LogicalIndexSpec& l : m_logical) Append(body, l.storedNameEntry ? *l.storedNameEntry : NameEntry(l.name));
  at.end = body.size();

  // Written last because the size is known only now; the 8 counts the page bytes before the body,
  // so a 100-byte body stores 108.
  Put32(body, 0, static_cast<std::uint32_t>(body.size() + 8));  // the definition's length
  if (sections) *sections = at;
  return body;
}
