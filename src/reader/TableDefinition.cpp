// Table definitions: the chain of definition pages, the table header, the column
// descriptors and names, the index sections, and the lookups of columns by name.
//
// Every count and offset comes from a page that may be damaged. Arithmetic is in
// 64 bits, each count is bounded by the room the assembled definition has for its
// entries, and every read past the definition's end reads as 0.

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/NumberText.h"
#include "reader/CodePage.h"
#include "reader/MdbParent.h"

namespace reader {

// The reader's members that reading a definition fills, shared by both
// generations (a friend of MdbParent).
struct DefinitionState {
  static std::vector<RealIndexEntry>& RealIndexes(MdbParent& r) { return r.m_realIndexes; }
  static std::vector<std::u16string>& IndexNames(MdbParent& r) { return r.m_indexNames; }
  static std::vector<IndexInfo>& IndexInfos(MdbParent& r) { return r.m_indexInfos; }
  static bool CollectingIndexes(const MdbParent& r) { return r.m_collectIndexes != 0; }
  static void SetPageRowCount(MdbParent& r, std::uint16_t n) { r.m_pageRowCount = n; }
  static void SetLostIndexes(MdbParent& r, std::int64_t n) { r.m_lostIndexes = n; }
};

// Where the two generations lay a definition out differently: the layout facts of
// FileFormat.h, and the reader's members that hold each generation's definition.
struct OlderFormat : OlderLayout, DefinitionState {
  using Column = ColumnDef3;
  using Descriptor = ColumnDescriptor3;
  using LogicalEntry = LogicalIndexEntry3;
  static constexpr bool kWideText = false;
  static constexpr bool kTrimIndexNames = false;
  static constexpr bool kKeepUnnamedIndexes = true;
  static constexpr int kCatalogColumns = 8;

  static TableDefHeader3& Header(MdbParent& r) { return r.m_tableDef3; }
  static const TableDefHeader3& Header(const MdbParent& r) { return r.m_tableDef3; }
  static std::vector<ColumnDef3>& Columns(MdbParent& r) { return r.m_columns3; }
  static const std::vector<ColumnDef3>& Columns(const MdbParent& r) { return r.m_columns3; }
  static std::vector<LogicalIndexEntry3>& Logical(MdbParent& r) { return r.m_logicalIndexes3; }
};

struct NewerFormat : NewerLayout, DefinitionState {
  using Column = ColumnDef;
  using Descriptor = ColumnDescriptor;
  using LogicalEntry = LogicalIndexEntry;
  static constexpr bool kWideText = true;
  static constexpr bool kTrimIndexNames = true;
  static constexpr bool kKeepUnnamedIndexes = false;
  static constexpr int kCatalogColumns = 4;

  static TableDefHeader& Header(MdbParent& r) { return r.m_tableDef; }
  static const TableDefHeader& Header(const MdbParent& r) { return r.m_tableDef; }
  static std::vector<ColumnDef>& Columns(MdbParent& r) { return r.m_columns; }
  static const std::vector<ColumnDef>& Columns(const MdbParent& r) { return r.m_columns; }
  static std::vector<LogicalIndexEntry>& Logical(MdbParent& r) { return r.m_logicalIndexes; }
};

namespace {

// The most pages one definition may take, its first page included. The largest
// definition the format allows (255 columns with names of 64 characters and 32
// indexes) fills about 13 pages of either generation; a longer chain is damage.
constexpr int kMaxDefinitionPages = 64;

// The catalog's columns as the engine lays them out, for a catalog whose own
// definition cannot be read. The newer generation takes the first four.
struct BuiltInColumn {
  const char16_t* name;
  std::uint16_t nameLength;
  ColumnFields fields;
};

constexpr BuiltInColumn kCatalogLayout[] = {
    {u"Id", 2, {.type = 4, .columnNumber = 0, .variableIndex = 0, .flags = 0x13, .fixedOffset = 0, .length = 4}},
    {u"ParentId", 8, {.type = 4, .columnNumber = 1, .variableIndex = 0, .flags = 0x13, .fixedOffset = 4, .length = 4}},
    {u"Name",
     4,
     {.type = 10, .columnNumber = 2, .variableIndex = 0, .flags = 0x12, .fixedOffset = 0xADF0, .length = 255}},
    {u"Type", 4, {.type = 3, .columnNumber = 3, .variableIndex = 1, .flags = 0x13, .fixedOffset = 8, .length = 2}},
    {u"DateCreate",
     10,
     {.type = 8, .columnNumber = 4, .variableIndex = 1, .flags = 0x13, .fixedOffset = 10, .length = 8}},
    {u"DateUpdate",
     10,
     {.type = 8, .columnNumber = 5, .variableIndex = 1, .flags = 0x13, .fixedOffset = 18, .length = 8}},
    {u"Owner",
     5,
     {.type = 9, .columnNumber = 6, .variableIndex = 1, .flags = 0x32, .fixedOffset = 0xADF0, .length = 255}},
    {u"Flags", 5, {.type = 4, .columnNumber = 7, .variableIndex = 2, .flags = 0x13, .fixedOffset = 26, .length = 4}},
};

// The saved queries' system table as the engine lays it out in newer files, in
// the order of the engine's column list.
constexpr BuiltInColumn kQueriesLayout[] = {
    {u"Attribute",
     18,
     {.type = 2, .columnNumber = 1, .variableIndex = 0, .flags = 0x13, .fixedOffset = 4, .length = 1}},
    {u"Expression",
     20,
     {.type = 12, .columnNumber = 5, .variableIndex = 3, .flags = 0x12, .fixedOffset = 1024, .length = 0}},
    {u"Flag", 8, {.type = 3, .columnNumber = 6, .variableIndex = 4, .flags = 0x13, .fixedOffset = 5, .length = 2}},
    {u"LvExtra", 14, {.type = 4, .columnNumber = 7, .variableIndex = 4, .flags = 0x13, .fixedOffset = 7, .length = 4}},
    {u"Name1",
     10,
     {.type = 10, .columnNumber = 3, .variableIndex = 1, .flags = 0x12, .fixedOffset = 0xFE00, .length = 510}},
    {u"Name2",
     10,
     {.type = 10, .columnNumber = 4, .variableIndex = 2, .flags = 0x12, .fixedOffset = 0xFE00, .length = 510}},
    {u"ObjectId", 16, {.type = 4, .columnNumber = 0, .variableIndex = 0, .flags = 0x13, .fixedOffset = 0, .length = 4}},
    {u"Order",
     10,
     {.type = 9, .columnNumber = 2, .variableIndex = 0, .flags = 0x12, .fixedOffset = 0xFE00, .length = 510}},
};

bool IsBlank(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

std::u16string TrimBlanks(const std::u16string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// The name that stands for column ordinal (counted from 1 in stored order).
std::u16string PlaceholderName(std::int64_t ordinal) { return u"Column_" + base::NumberText(ordinal); }

// The len bytes at pos, which the caller has found to lie within the definition.
ByteView Slice(ByteView def, std::int64_t pos, std::int64_t len) {
  return def.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(len));
}

// Stored text, ending early at a 0 character. Wide text is UTF-16LE; an odd
// length leaves a last character made of the last byte alone.
std::u16string StoredText(ByteView bytes, bool wide) {
  std::u16string text;
  if (wide) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      const std::uint8_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
      const auto c = static_cast<char16_t>(bytes[i] | (high << 8));
      if (c == 0) break;
      text.push_back(c);
    }
  } else {
    for (std::uint8_t b : bytes) {
      if (b == 0) break;
      text.push_back(Windows1252Char(b));
    }
  }
  return text;
}

std::int64_t StoredLength(ByteView def, std::int64_t pos, std::int64_t lengthSize) {
  return lengthSize == 1 ? u8at(def, pos) : u16le(def, pos);
}

// How many entries of entrySize bytes fit between pos and the definition's end,
// and no more than declared (a negative count declares none).
std::int64_t Bounded(std::int64_t declared, ByteView def, std::int64_t pos, std::int64_t entrySize) {
  const auto size = static_cast<std::int64_t>(def.size());
  if (declared <= 0 || pos < 0 || pos >= size) return 0;
  return std::min(declared, (size - pos) / entrySize);
}

// Reads the first page of a definition and the continuation pages chained to it.
// A page is taken while its own continuation number has not been met before in
// this walk, so a chain that loops ends; a chain longer than any definition ends
// at kMaxDefinitionPages. False when the first page cannot be read.
bool AssembleDefinition(MdbParent& r, std::int32_t page, std::vector<std::uint8_t>& def) {
  if (!r.ReadPage(page)) return false;
  def.assign(r.Page().begin(), r.Page().end());
  std::unordered_set<std::uint32_t> met;
  std::uint32_t next = u32le(r.Page(), kNextDefinitionPageAt);
  for (int taken = 1; next != 0 && taken < kMaxDefinitionPages; ++taken) {
    if (!r.ReadPage(static_cast<std::int32_t>(next))) break;
    const std::uint32_t following = u32le(r.Page(), kNextDefinitionPageAt);
    if (!met.insert(following).second) break;
    def.insert(def.end(), r.Page().begin() + kDefinitionBodyAt, r.Page().end());
    next = following;
  }
  return true;
}

// Whether a character may stand in a column name: no control character, no half
// of a surrogate pair without its other half, no noncharacter. A name holding
// another one was not written as a name: its bytes are damaged.
bool NameCharacter(const std::u16string& text, std::size_t i) {
  const char16_t c = text[i];
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  if (c >= 0xD800 && c <= 0xDBFF) return i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
  if (c >= 0xDC00 && c <= 0xDFFF) return i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
  return true;
}

// A column's name as the definition gives it.
struct ColumnNameRead {
  // The name, cleaned; empty when it cannot serve as a name.
  std::u16string name;
  // Set when it could not be read at all: its length is 0 or beyond a name's, its
  // bytes run past the end of the definition, or they hold no name (nothing but
  // blanks and characters a name cannot hold, or characters no name holds). A name
  // that reads whole but is not plain ASCII cannot serve either, but was read.
  bool unreadable = false;
};

template <class F>
ColumnNameRead ReadColumnName(MdbParent& r, ByteView def, std::int64_t pos, std::int64_t len) {
  ColumnNameRead read;
  if (len == 0 || len > F::kMaxNameLength || !InRange(def, pos + F::kNameLengthSize, len)) {
    read.unreadable = true;
    return read;
  }
  const std::u16string stored = StoredText(Slice(def, pos + F::kNameLengthSize, len), F::kWideText);
  const std::u16string cleaned = TrimBlanks(r.CleanObjectName(stored));
  read.name = MdbParent::AsciiOnly(cleaned, static_cast<std::int32_t>(len));
  if (!read.name.empty()) return read;
  // Not plain ASCII, or nothing left: read, unless nothing of a name is left or it holds
  // what no name holds.
  read.unreadable = cleaned.empty();
  for (std::size_t i = 0; i < stored.size() && !read.unreadable; ++i) read.unreadable = !NameCharacter(stored, i);
  return read;
}

// The columns of index, "a , b " by the descriptors' column numbers (the stored
// order has gaps where columns were deleted, so positions would name others).
template <class F>
std::u16string IndexColumnList(const std::vector<typename F::Column>& columns, const RealIndexEntry& index) {
  std::u16string list;
  for (const IndexColumn& entry : index.columns) {
    if (entry.columnNumber == -1) break;
    const auto it = std::find_if(columns.begin(), columns.end(), [&](const typename F::Column& c) {
      return static_cast<std::int32_t>(c.descriptor.columnNumber()) == entry.columnNumber;
    });
    if (it == columns.end()) continue;
    list += it->name.name + u" " + u", ";
  }
  if (list.size() >= 2) list.resize(list.size() - 2);
  return list;
}

// Index names, one per logical index. A name that is empty keeps its place (as
// empty text), so that the later names stay with their indexes; a length that
// cannot be a name's, or a name cut by the end of the definition, ends the
// section, and the indexes from there on have no name.
template <class F>
std::vector<std::u16string> ReadIndexNames(ByteView def, std::int64_t& pos, std::size_t count) {
  std::vector<std::u16string> names;
  const auto size = static_cast<std::int64_t>(def.size());
  for (std::size_t n = 0; n < count && pos < size; ++n) {
    const std::int64_t len = F::kIndexNameLengthSize == 1 ? static_cast<std::int64_t>(u8at(def, pos))
                                                          : static_cast<std::int64_t>(i16le(def, pos));
    if (len < 0 || len > F::kMaxIndexNameLength || !InRange(def, pos + F::kIndexNameLengthSize, len)) break;
    const std::u16string name = StoredText(Slice(def, pos + F::kIndexNameLengthSize, len), F::kWideText);
    pos += F::kIndexNameLengthSize + len;
    names.push_back(F::kTrimIndexNames ? TrimBlanks(name) : name);
  }
  return names;
}

// The index sections from pos on: physical indexes, logical indexes, index names;
// then one IndexInfo per logical index, appended to m_indexInfos while indexes are
// collected. Gives the number of indexes read (those appended, or that would be).
template <class F>
std::int64_t CollectIndexes(MdbParent& r, ByteView def, std::int64_t pos, std::int64_t realCount, std::int32_t page) {
  const auto& header = F::Header(r);
  const auto& columns = F::Columns(r);

  auto& realIndexes = F::RealIndexes(r);
  realIndexes.clear();
  const std::int64_t physicalCount = Bounded(realCount, def, pos, F::kPhysicalEntrySize);
  for (std::int64_t k = 0; k < physicalCount; ++k) {
    const std::int64_t start = pos;
    if (F::kPhysicalMarker && i32le(def, start) != kPhysicalIndexMarker) break;
    RealIndexEntry entry;
    for (int c = 0; c < kIndexColumns; ++c) {
      const std::int64_t at = start + F::kPhysicalColumnsAt + kIndexColumnSize * c;
      entry.columns.push_back({i16le(def, at), u8at(def, at + 2)});
    }
    entry.flags = u8at(def, start + F::kPhysicalFlagsAt);
    realIndexes.push_back(std::move(entry));
    pos = start + F::kPhysicalEntrySize;
  }

  auto& logical = F::Logical(r);
  logical.clear();
  const std::int64_t logicalCount = Bounded(header.indexCount(), def, pos, F::kLogicalEntrySize);
  for (std::int64_t k = 0; k < logicalCount; ++k) {
    typename F::LogicalEntry entry;
    std::copy_n(def.begin() + pos, entry.bytes.size(), entry.bytes.begin());
    logical.push_back(entry);
    pos += F::kLogicalEntrySize;
  }

  auto& indexNames = F::IndexNames(r);
  indexNames = ReadIndexNames<F>(def, pos, logical.size());

  std::int64_t read = 0;
  for (std::size_t n = 0; n < logical.size(); ++n) {
    IndexInfo info;
    const std::uint8_t type = logical[n].indexType();
    const std::int64_t real = logical[n].realIndex();
    if (type & kPrimaryKeyIndex) info.isPrimary = info.isUnique = 1;
    if (type & kForeignKeyIndex) info.isForeignKey = 1;
    if (real >= 0 && real < static_cast<std::int64_t>(logical.size()) && n < indexNames.size()) {
      info.name = indexNames[n];
    }
    if (real >= 0 && real < static_cast<std::int64_t>(realIndexes.size())) {
      const RealIndexEntry& physical = realIndexes[static_cast<std::size_t>(real)];
      if (physical.isUnique()) info.isUnique = 1;
      info.columnList = IndexColumnList<F>(columns, physical);
      for (const IndexColumn& entry : physical.columns) {
        if (entry.columnNumber == -1) break;
        info.columnNumbers.push_back(entry.columnNumber);
      }
      info.tableDefPage = page;
    }
    if (info.name.empty() && !F::kKeepUnnamedIndexes) continue;
    ++read;
    if (F::CollectingIndexes(r)) F::IndexInfos(r).push_back(std::move(info));
  }
  return read;
}

// The indexes the header declares that the index sections do not give: entries
// beyond the end of the definition, or whose name or columns cannot be read (the
// newer generation drops an index without a name). A count beyond the most a
// definition may declare is itself damaged and says nothing of how many there were.
std::int64_t LostIndexes(std::int64_t declared, std::int64_t read) {
  if (declared <= 0 || declared > kMaxIndexes) return 0;
  return std::max<std::int64_t>(declared - read, 0);
}

template <class F>
bool LoadDefinition(MdbParent& r, std::int32_t page) {
  auto& columns = F::Columns(r);
  columns.clear();
  F::SetLostIndexes(r, 0);
  if (page < 0 || static_cast<std::uint64_t>(page) > r.PageCount()) return false;

  std::vector<std::uint8_t> assembled;
  if (!AssembleDefinition(r, page, assembled)) return false;
  const ByteView def(assembled);

  auto& header = F::Header(r);
  std::copy_n(def.begin() + kDefinitionBodyAt, header.bytes.size(), header.bytes.begin());
  const std::int64_t realCount = std::max<std::int64_t>(header.realIndexCount(), 0);
  const std::int64_t descStart = kDefinitionBodyAt + F::kTableHeaderSize + F::kRealIndexPrefix * realCount;
  const std::int64_t declared = header.columnCount();
  if (declared == 0 || descStart > r.PageSize() || descStart <= 0) return false;

  // Each column takes a descriptor and at least a name's length field.
  const std::int64_t count = Bounded(declared, def, descStart, F::kDescriptorSize + F::kNameLengthSize);
  columns.reserve(static_cast<std::size_t>(count));
  std::int64_t namePos = descStart + count * F::kDescriptorSize;
  for (std::int64_t i = 0; i < count; ++i) {
    typename F::Column column;
    std::copy_n(def.begin() + descStart + i * F::kDescriptorSize, F::kDescriptorSize, column.descriptor.bytes.begin());
    const std::int64_t len = StoredLength(def, namePos, F::kNameLengthSize);
    ColumnNameRead read = ReadColumnName<F>(r, def, namePos, len);
    if (read.name.empty()) {
      read.name = PlaceholderName(i + 1);
      column.name.nameLength = static_cast<std::uint16_t>(read.name.size());
      column.name.unreadable = read.unreadable;
    } else {
      column.name.nameLength = static_cast<std::uint16_t>(len);
    }
    column.name.name = std::move(read.name);
    columns.push_back(std::move(column));
    namePos += F::kNameLengthSize + len;  // a placeholder still counts with its stored length
  }

  // The index sections are read whether or not indexes are collected, so that the
  // indexes that cannot be read are known with every load.
  const std::int64_t indexesRead = CollectIndexes<F>(r, def, namePos, realCount, page);
  F::SetLostIndexes(r, LostIndexes(header.indexCount(), indexesRead));

  if (columns.empty()) return false;
  // Consumers take the column count from the header: it names only columns the
  // list holds.
  if (count != declared) header.setColumnCount(static_cast<std::uint16_t>(count));
  if (declared < kMaxColumns) r.SortColumns();
  F::SetPageRowCount(r, static_cast<std::uint16_t>(header.rowCount()));
  return true;
}

// Selection sort of the first n columns by their sort key, as unsigned 16-bit
// values; a later column replaces the minimum only when its key is smaller.
template <class Column>
void SortByKey(std::vector<Column>& columns, std::size_t declared) {
  const std::size_t n = std::min(declared, columns.size());
  for (std::size_t i = 0; i + 1 < n; ++i) {
    std::size_t least = i;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (columns[j].descriptor.sortIndex() < columns[least].descriptor.sortIndex()) least = j;
    }
    if (least != i) std::swap(columns[i], columns[least]);
  }
}

template <class Column>
std::u16string NameAt(const std::vector<Column>& columns, std::int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= columns.size()) return {};
  return columns[static_cast<std::size_t>(i)].name.name;
}

template <class F>
void UseBuiltInColumns(MdbParent& r) {
  F::Header(r).setColumnCount(F::kCatalogColumns);
  auto& columns = F::Columns(r);
  columns.clear();
  for (int k = 0; k < F::kCatalogColumns; ++k) {
    typename F::Column column;
    column.descriptor = F::Descriptor::From(kCatalogLayout[k].fields);
    column.name = {kCatalogLayout[k].nameLength, kCatalogLayout[k].name};
    columns.push_back(std::move(column));
  }
}

template <class Column>
ColumnFields FieldsAt(const std::vector<Column>& columns, std::int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= columns.size()) return {};
  const auto& d = columns[static_cast<std::size_t>(i)].descriptor;
  return {.type = d.type(),
          .columnNumber = d.columnNumber(),
          .variableIndex = d.variableIndex(),
          .sortIndex = d.sortIndex(),
          .precision = d.precision(),
          .scale = d.scale(),
          .flags = d.flags(),
          .fixedOffset = d.fixedOffset(),
          .length = d.length()};
}

template <class F>
void UseColumnLayouts(MdbParent& r, const std::vector<ColumnLayout>& layouts) {
  auto& columns = F::Columns(r);
  columns.clear();
  for (const ColumnLayout& layout : layouts) columns.push_back({F::Descriptor::From(layout.fields), layout.name});
  F::Header(r).setColumnCount(static_cast<std::uint16_t>(columns.size()));
}

template <class Column>
std::uint16_t NameLengthAt(const std::vector<Column>& columns, std::int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= columns.size()) return 0;
  return columns[static_cast<std::size_t>(i)].name.nameLength;
}

// Loads the definition at page and gives the position of the first column named
// exactly name, or -1.
std::int32_t FindColumn(MdbParent& r, std::int32_t page, const std::u16string& name) {
  if (!r.LoadTableDef(page)) return -1;
  const std::int32_t count = r.DeclaredColumnCount();
  for (std::int32_t i = 0; i < count; ++i) {
    if (r.ColumnName(i) == name) return i;
  }
  return -1;
}

}  // namespace

bool MdbParent::LoadTableDef(std::int32_t page) {
  return Generation() == 3 ? LoadDefinition<OlderFormat>(*this, page) : LoadDefinition<NewerFormat>(*this, page);
}

void MdbParent::SortColumns() {
  if (Generation() == 3) {
    SortByKey(m_columns3, m_tableDef3.columnCount());
  } else {
    SortByKey(m_columns, m_tableDef.columnCount());
  }
}

std::u16string MdbParent::ColumnName(std::int32_t i) {
  return Generation() == 3 ? NameAt(m_columns3, i) : NameAt(m_columns, i);
}

std::int32_t MdbParent::UseBuiltInCatalogColumns() {
  if (Generation() == 3) {
    UseBuiltInColumns<OlderFormat>(*this);
  } else {
    UseBuiltInColumns<NewerFormat>(*this);
  }
  return 1;
}

ColumnFields MdbParent::ColumnAt(std::int32_t i) const {
  return Generation() == 3 ? FieldsAt(m_columns3, i) : FieldsAt(m_columns, i);
}

std::vector<std::int32_t> MdbParent::UnreadableColumnNames() const {
  std::vector<std::int32_t> positions;
  const std::int32_t n = RowColumnCount();
  const auto unreadable = [&](const auto& columns) {
    for (std::int32_t i = 0; i < n; ++i) {
      if (columns[static_cast<std::size_t>(i)].name.unreadable) positions.push_back(i);
    }
  };
  if (Generation() == 3) {
    unreadable(m_columns3);
  } else {
    unreadable(m_columns);
  }
  return positions;
}

TableFacts MdbParent::DefinitionFacts() const {
  TableFacts facts;
  for (const std::int32_t c : UnreadableColumnNames()) {
    facts.unreadableColumnNames.push_back(Generation() == 3 ? NameAt(m_columns3, c) : NameAt(m_columns, c));
  }
  facts.unreadableIndexes = m_lostIndexes;
  facts.recordedRows = DefinitionRowCount();
  return facts;
}

std::uint32_t MdbParent::DefinitionRowCount() const {
  return Generation() == 3 ? m_tableDef3.rowCount() : m_tableDef.rowCount();
}

std::uint16_t MdbParent::DeclaredColumnCount() const {
  return Generation() == 3 ? m_tableDef3.columnCount() : m_tableDef.columnCount();
}

void MdbParent::SetDeclaredColumnCount(std::uint16_t count) {
  if (Generation() == 3) {
    m_tableDef3.setColumnCount(count);
  } else {
    m_tableDef.setColumnCount(count);
  }
}

std::uint16_t MdbParent::ColumnNameLength(std::int32_t i) const {
  return Generation() == 3 ? NameLengthAt(m_columns3, i) : NameLengthAt(m_columns, i);
}

void MdbParent::UseColumns(const std::vector<ColumnLayout>& columns) {
  if (Generation() == 3) {
    UseColumnLayouts<OlderFormat>(*this, columns);
  } else {
    UseColumnLayouts<NewerFormat>(*this, columns);
  }
}

std::vector<IndexInfo> MdbParent::ReadIndexes(std::int32_t tableDefPage, bool* readable) {
  const std::uint8_t collect = m_collectIndexes;
  std::vector<IndexInfo> kept;
  kept.swap(m_indexInfos);
  m_collectIndexes = 1;
  const bool loaded = LoadTableDef(tableDefPage);
  if (readable != nullptr) *readable = loaded;
  m_collectIndexes = collect;
  std::vector<IndexInfo> indexes;
  indexes.swap(m_indexInfos);
  m_indexInfos.swap(kept);
  return indexes;
}

std::int32_t MdbParent::UseBuiltInQueryColumns() {
  if (Generation() == 3) return 0;
  m_columns.clear();
  for (const BuiltInColumn& column : kQueriesLayout) {
    m_columns.push_back({ColumnDescriptor::From(column.fields), {column.nameLength, column.name}});
  }
  m_tableDef.setColumnCount(static_cast<std::uint16_t>(m_columns.size()));
  return 1;
}

std::u16string MdbParent::CleanObjectName(const std::u16string& name) { return CleanName(name); }

std::u16string MdbParent::CleanName(std::u16string_view name) {
  std::u16string clean;
  clean.reserve(name.size());
  for (char16_t c : name) {
    const bool control = c >= 1 && c <= 31;
    if (control || c == u'.' || c == u'!' || c == u'[' || c == u']' || c == u'`') continue;
    clean.push_back(c);
  }
  return clean;
}

std::u16string MdbParent::AsciiOnly(const std::u16string& s, std::int32_t n) {
  const std::size_t checked = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), s.size());
  for (std::size_t i = 0; i < checked; ++i) {
    if (s[i] >= 0x80) return {};
  }
  return s;
}

std::int32_t MdbParent::NameColumnIndex(std::int32_t tableDefPage) { return FindColumn(*this, tableDefPage, u"Name"); }
std::int32_t MdbParent::IdColumnIndex(std::int32_t tableDefPage) { return FindColumn(*this, tableDefPage, u"Id"); }
std::int32_t MdbParent::FlagsColumnIndex(std::int32_t tableDefPage) {
  return FindColumn(*this, tableDefPage, u"Flags");
}
std::int32_t MdbParent::TypeColumnIndex(std::int32_t tableDefPage) { return FindColumn(*this, tableDefPage, u"Type"); }
std::int32_t MdbParent::ColumnIndexByName(std::int32_t tableDefPage, const std::u16string& name) {
  return FindColumn(*this, tableDefPage, name);
}

}  // namespace reader
