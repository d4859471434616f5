// Feeds arbitrary bytes to both readers as a database file: the page census, the
// definition of every table the census finds (with its indexes and the lookups by
// name), a walk over each table's data pages, and every row of every table decoded
// into cell text in all three modes, every memo and OLE value read whole. The
// first data pages' rows are also decoded under a column list of every type, so
// that row decoding meets arbitrary row bytes whether or not a definition could
// be read. Then each reader reads a copy whose data pages have lost their type
// byte, so that the census tells them by their other fields and the walks read
// the rows of the pages it finds that way. The bytes are read from memory.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "reader/ByteSource.h"
#include "reader/Bytes.h"
#include "reader/ColumnTypes.h"
#include "reader/FileFormat.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/RowCursor.h"
#include "reader/UsageMap.h"
#include "support/Layers.h"

namespace {

// A code no generation knows: its values are kept as their bytes.
constexpr std::uint8_t kUnknownCode = 13;

// A column list of every type the format knows, laid out as the table of column
// types gives them, and one of a code it does not know; their fixed values overlap.
void InstallEveryType(MdbParent& reader) {
  std::vector<ColumnTypeInfo> types(KnownColumnTypes().begin(), KnownColumnTypes().end());
  types.push_back(ColumnTypeOf(kUnknownCode, reader.Generation()));
  types.back().code = kUnknownCode;
  std::vector<ColumnLayout> columns;
  std::uint16_t fixedOffset = 0;
  std::uint16_t varIndex = 0;
  std::uint16_t number = 0;
  for (const ColumnTypeInfo& c : types) {
    const std::uint16_t offset = c.fixed ? fixedOffset : 0;
    const std::uint16_t index = c.fixed ? 0 : varIndex++;
    if (c.fixed) fixedOffset = static_cast<std::uint16_t>(fixedOffset + c.length / 2);
    ColumnFields fields;
    fields.type = c.code;
    fields.columnNumber = number;
    fields.variableIndex = index;
    fields.sortIndex = number;
    fields.scale = static_cast<std::uint8_t>(number % 30);
    fields.flags = c.fixed ? 0x13 : 0x12;
    fields.fixedOffset = offset;
    fields.length = c.length;
    columns.push_back({fields, {}});
    ++number;
  }
  reader.UseColumns(columns);
}

bool IsOleColumn(const MdbParent& reader, std::int32_t i) {
  return reader.TypeInfo(reader.ColumnAt(i).type).form == CellForm::OleObject;
}

// Every cell of a row formatted in one of the modes.
void FormatRow(MdbParent& reader, RowPtr& row, std::int32_t page, std::int32_t slot) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(row->size()); ++i) {
    // Every OLE value is read whole (Writer mode loads it); memos are read in
    // every mode.
    const auto mode = IsOleColumn(reader, i) ? CellTextMode::Writer : static_cast<CellTextMode>((i + slot) % 3);
    reader.CellText(i, row.get(), page, mode);
  }
  reader.IsWideTextCell(0, row.get());
  reader.FreeBuffer(row);
}

// The first of the stored rows of the current page. Row numbers whose entries
// cannot lie in the page are left to the unit tests: a damaged row count would
// make most of the run read nothing.
void DecodePageRows(MdbParent& reader, std::int32_t storedRows, std::int32_t maxRows) {
  const std::int32_t page = reader.CurrentPage();
  const std::int32_t rows =
      std::min<std::int32_t>({storedRows, maxRows, (reader.PageSize() - reader.RowCountOffset()) / 2});
  for (std::int32_t j = 0; j < rows; ++j) {
    RowPtr row = reader.ReadRow(j);
    if (row) FormatRow(reader, row, page, j);
  }
}

void Exercise(MdbParent& reader, ByteView input) {
  reader.SetDatabaseKey(ReadDatabaseKey(input));
  if (!reader.OpenSource(std::make_unique<MemorySource>(std::vector<std::uint8_t>(input.begin(), input.end())))) return;
  TableDefPageList tables = reader.ScanPages();
  if (!tables) return;
  for (std::int32_t table : *tables) {
    reader.NameColumnIndex(table);  // a lookup loads the definition too
    reader.ReadIndexes(table);
    reader.TableRowCount(table);
    if (!reader.LoadTableDef(table)) continue;
    reader.ColumnName(0);
    // What the definition and the usage map record that cannot be had.
    reader.DefinitionFacts();
    UnusableMappedPages(reader, table);
    for (RowCursor rows(reader, table); rows.Next();) FormatRow(reader, rows.CurrentRow(), rows.Page(), rows.Slot());
    // The long value of the first rows' columns, through the table's n-th row.
    for (std::int64_t ordinal = 0; ordinal < 2; ++ordinal) {
      for (std::int32_t column = 0; column < reader.RowColumnCount() && column < 4; ++column) {
        reader.LongTextAt(table, ordinal, column);
        reader.LongBinaryAt(table, ordinal, column, u"");
      }
    }
  }
  // The first rows of the first data pages of any owner, under a column list of
  // every type.
  InstallEveryType(reader);
  std::size_t decodedPages = 0;
  for (std::size_t page = 1; page < reader.PageOwners().size() && decodedPages < 16; ++page) {
    const std::int32_t owner = reader.PageOwners()[page];
    if (owner == 0) continue;
    ++decodedPages;
    reader.SetCurrentPage(static_cast<std::int32_t>(page));
    const auto storedRows = static_cast<std::uint16_t>(reader.PageRowCount(reader.CurrentPage()));
    DecodePageRows(reader, storedRows, 64);
  }
  reader.UseBuiltInCatalogColumns();
}

// The input with the type byte of every page that starts like a data page of the
// reader's generation turned into a byte no page type has, read by the census and
// walked table by table.
void ExerciseDamagedTypes(MdbParent& reader, ByteView input) {
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  const auto pageSize = static_cast<std::size_t>(reader.PageSize());
  std::size_t damaged = 0;
  for (std::size_t at = pageSize; at < copy.size(); at += pageSize) {
    if (copy[at] != PageTypeByte(PageType::Data)) continue;
    copy[at] = static_cast<std::uint8_t>(0xE0 | (damaged++ & 0x0F));
  }
  if (damaged == 0) return;
  reader.SetDatabaseKey(ReadDatabaseKey(copy));
  if (!reader.OpenSource(std::make_unique<MemorySource>(std::move(copy)))) return;
  TableDefPageList tables = reader.ScanPages();
  if (!tables) return;
  for (std::int32_t table : *tables) {
    reader.TableRowCount(table);
    if (!reader.LoadTableDef(table)) continue;
    for (RowCursor rows(reader, table); rows.Next();) {
      Row& row = rows.Cells();
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(row.size()); ++i) {
        reader.CellText(i, &row, rows.Page(), CellTextMode::Display);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  {
    Mdb3_Info older;
    Exercise(older, input);
  }
  {
    Mdb_Info newer;
    Exercise(newer, input);
  }
  {
    Mdb3_Info older;
    ExerciseDamagedTypes(older, input);
  }
  {
    Mdb_Info newer;
    ExerciseDamagedTypes(newer, input);
  }
  return 0;
}
