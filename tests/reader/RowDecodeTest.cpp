// Row decoding on synthetic rows of both generations: finding a row through the
// row-offset table and its flags, the null mask, fixed and variable values, the
// older generation's jump bytes, and rows that are cut short or damaged.

#include <gtest/gtest.h>

#include <functional>

#include "RowTestSupport.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "support/Layers.h"

namespace {

class Rows : public ::testing::TestWithParam<int> {
 protected:
  int Generation() const { return GetParam(); }
  // Text as the generation stores it.
  Bytes Text(const std::string& s) const {
    return Generation() == 3 ? AsciiBytes(s) : Utf16Bytes(std::u16string(s.begin(), s.end()));
  }
  // A long, a yes/no, and two texts.
  SyntheticTable Table() const {
    return SyntheticTable(Generation(), {{4, true, 4}, {1, true, 0}, {10, false, 100}, {10, false, 100}});
  }
  std::vector<CellValue> Values(std::int32_t id, const std::string& a, const std::string& b) const {
    return {I32Bytes(id), Bytes{}, Text(a), Text(b)};
  }
};

TEST_P(Rows, DecodesFixedAndVariableValues) {
  const SyntheticTable table = Table();
  auto f = OpenRows(table, {{table.Row(Values(7, "first", "second"))},
                            {table.Row({I32Bytes(-1), std::nullopt, std::nullopt, Text("x")})}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->size(), 4u);
  EXPECT_EQ(CellBytes((*row)[0]), I32Bytes(7));
  EXPECT_EQ((*row)[0].isFixed, 1);
  EXPECT_EQ((*row)[1].isNull, 0);  // yes/no: true
  EXPECT_EQ(CellBytes((*row)[2]), Text("first"));
  EXPECT_EQ(CellBytes((*row)[3]), Text("second"));
  for (std::size_t i = 0; i < row->size(); ++i) EXPECT_EQ((*row)[i].columnIndex, static_cast<std::int16_t>(i));

  row = f->reader->ReadRow(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellBytes((*row)[0]), I32Bytes(-1));
  EXPECT_EQ((*row)[1].isNull, 1);  // yes/no: false
  EXPECT_EQ((*row)[2].isNull, 1);
  EXPECT_FALSE((*row)[2].HasData());
  EXPECT_EQ(CellBytes((*row)[3]), Text("x"));

  // Values are followed by zero bytes, so text readers may look one unit past them.
  const RowCell& text = (*row)[3];
  ASSERT_GE(text.data.size(), static_cast<std::size_t>(text.length) + 2);
  EXPECT_EQ(text.data[static_cast<std::size_t>(text.length)], 0);
  EXPECT_EQ(text.data[static_cast<std::size_t>(text.length) + 1], 0);
}

TEST_P(Rows, PageOffsetsNameWhereTheValuesLie) {
  const SyntheticTable table = Table();
  const Bytes stored = table.Row(Values(7, "ab", "cd"));
  auto f = OpenRows(table, {{stored}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  const std::int64_t rowStart = f->reader->PageSize() - static_cast<std::int64_t>(stored.size());
  // Fixed values: older generation after the one-byte column count; newer at the
  // fixed offset from the row start (the bytes themselves begin 2 further).
  EXPECT_EQ((*row)[0].pageOffset, rowStart + (Generation() == 3 ? 1 : 0));
  const std::int64_t firstVariable = rowStart + (Generation() == 3 ? 1 : 2) + table.FixedAreaSize();
  EXPECT_EQ((*row)[2].pageOffset, firstVariable);
  EXPECT_EQ((*row)[3].pageOffset, firstVariable + static_cast<std::int64_t>(Text("ab").size()));
}

// Row-offset entries: where the row starts, and whether it is live, deleted, or
// the stub a moved row leaves behind.
struct EntryCase {
  int generation;
  std::uint16_t flags;
  bool read;     // a row comes back
  bool deleted;  // marked deleted in cell 0
};

TEST(RowEntries, FlagsOfBothGenerations) {
  const std::vector<EntryCase> cases = {
      {4, 0x0000, true, false},  {4, 0x8000, true, false},  // a row moved here by an update: live
      {4, 0x4000, false, false},                            // the stub it left behind: no row
      {4, 0xC000, true, true},                              // deleted
      {3, 0x0000, true, false},  {3, 0x8000, true, false}, {3, 0x4000, false, false},
      {3, 0xC000, true, true},   {3, 0x0800, true, true},  // the other high bits of an older entry mark it deleted
      {3, 0x2000, true, true},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("generation " + std::to_string(c.generation) + " flags " + std::to_string(c.flags));
    const SyntheticTable table(c.generation, {{4, true, 4}});
    auto f = OpenRows(table, {{table.Row({I32Bytes(1)})}, {table.Row({I32Bytes(2)}), c.flags}});
    RowPtr row = f->reader->ReadRow(1);
    ASSERT_EQ(row != nullptr, c.read);
    if (!row) continue;
    EXPECT_EQ((*row)[0].rowDeleted, c.deleted ? 1 : 0);
    // A deleted row decodes exactly like a live one.
    EXPECT_EQ(CellBytes((*row)[0]), I32Bytes(2));
  }
}

TEST_P(Rows, RowZeroEndsAtThePageEndWhateverTheRowCountSays) {
  const SyntheticTable table(Generation(), {{4, true, 4}});
  // The row count, which sits just before entry 0, says nonsense.
  ImageBuilder image(Generation());
  const int t = image.AddTableDefPage();
  const int page = image.AddDataPage(static_cast<std::uint32_t>(t), {{table.Row({I32Bytes(42)})}});
  Put16(image.PageBytes(page), Generation() == 3 ? 8 : 12, 0x0FFF);
  OpenedImage g(image);
  ASSERT_NE(g.reader->ScanPages(), nullptr);
  table.Install(*g.reader);
  ASSERT_TRUE(g.reader->SelectDataPage(t, 1));
  RowPtr row = g.reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellBytes((*row)[0]), I32Bytes(42));
}

TEST_P(Rows, DeletedRowWhoseSpaceWasTakenBackHasNoValues) {
  // The engine gives a deleted row's bytes back and points its entry at the next
  // row's start: an empty extent. The row is there, marked deleted, without values.
  const SyntheticTable table = Table();
  const Bytes first = table.Row(Values(1, "a", "b"));
  ImageBuilder image(Generation());
  const int t = image.AddTableDefPage();
  const int page = image.AddDataPage(static_cast<std::uint32_t>(t), {{first}, {table.Row(Values(3, "c", "d"))}});
  Bytes& p = image.PageBytes(page);
  const std::size_t table0 = Generation() == 3 ? 10 : 14;
  const std::uint16_t firstStart = static_cast<std::uint16_t>(p.size() - first.size());
  // Entries: row 0, the deleted row (empty), then row 1 moved to slot 2.
  Put16(p, Generation() == 3 ? 8 : 12, 3);
  const std::uint16_t secondEntry = static_cast<std::uint16_t>(p[table0 + 2] | (p[table0 + 3] << 8));
  Put16(p, table0 + 2, static_cast<std::uint16_t>(firstStart | 0xC000));
  Put16(p, table0 + 4, secondEntry);
  OpenedImage g(image);
  ASSERT_NE(g.reader->ScanPages(), nullptr);
  table.Install(*g.reader);
  ASSERT_TRUE(g.reader->SelectDataPage(t, 1));
  EXPECT_EQ(g.reader->CurrentPageRowCount(), 3);

  RowPtr deleted = g.reader->ReadRow(1);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ((*deleted)[0].rowDeleted, 1);
  for (const RowCell& cell : *deleted) {
    EXPECT_FALSE(cell.HasData());
    EXPECT_EQ(cell.isNull, 1);
  }
  RowPtr live = g.reader->ReadRow(2);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ((*live)[0].rowDeleted, 0);
  EXPECT_EQ(CellBytes((*live)[2]), Text("c"));
}

TEST(RowEntries, IndexOutOfTheTable) {
  for (const int generation : {3, 4}) {
    const SyntheticTable table(generation, {{4, true, 4}});
    auto f = OpenRows(table, {{table.Row({I32Bytes(1)})}});
    EXPECT_EQ(f->reader->ReadRow(-1), nullptr);
    // The last entry that fits the page: older 1018, newer 2040; beyond is refused.
    EXPECT_EQ(f->reader->ReadRow(generation == 3 ? 1019 : 2041), nullptr);
    // An entry inside the page whose row would start before the entry table ends.
    EXPECT_EQ(f->reader->ReadRow(generation == 3 ? 1018 : 2040), nullptr);
  }
}

TEST_P(Rows, YesNoValuesAreTheirMaskBits) {
  // Nine yes/no columns: the mask takes two bytes.
  std::vector<RowColumn> columns(9, RowColumn{1, true, 0});
  const SyntheticTable table(Generation(), columns);
  std::vector<CellValue> values(9);
  for (std::size_t i = 0; i < values.size(); i += 2) values[i] = Bytes{};
  auto f = OpenRows(table, {{table.Row(values)}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ((*row)[i].isNull, values[i] ? 0 : 1) << "column " << i;
    EXPECT_FALSE((*row)[i].HasData());
  }
}

TEST_P(Rows, MaskBitsBeyondTheRowsMaskAreNull) {
  // The row stores 8 columns (a one-byte mask); the definition knows 10. Column
  // numbers 8 and 9 point past the mask.
  std::vector<RowColumn> columns(10, RowColumn{1, true, 0});
  const SyntheticTable table(Generation(), columns);
  std::vector<CellValue> values(10, Bytes{});
  auto f = OpenRows(table, {{table.Row(values, 8)}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ((*row)[i].isNull, 0) << i;
  EXPECT_EQ((*row)[8].isNull, 1);
  EXPECT_EQ((*row)[9].isNull, 1);
}

TEST_P(Rows, VariableColumnsTheRowDoesNotStoreAreNull) {
  // Three variable columns; the row was written when the table had two.
  const SyntheticTable table(Generation(), {{10, false, 50}, {10, false, 50}, {10, false, 50}});
  auto f = OpenRows(table, {{table.Row({Text("a"), Text("b"), Text("c")}, std::nullopt, 2)}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellBytes((*row)[0]), Text("a"));
  EXPECT_EQ(CellBytes((*row)[1]), Text("b"));
  EXPECT_FALSE((*row)[2].HasData());
  EXPECT_EQ((*row)[2].length, 0);
  EXPECT_EQ((*row)[2].isNull, 1);
}

TEST(RowsNewer, FixedColumnsTheRowDoesNotStoreAreNull) {
  // Two fixed columns and one variable; the row's column count covers the first
  // fixed column and the variable one only.
  const SyntheticTable table(4, {{4, true, 4}, {10, false, 50}, {4, true, 4}});
  auto f = OpenRows(table, {{table.Row({I32Bytes(5), Utf16Bytes(u"v"), I32Bytes(6)}, 2)}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellBytes((*row)[0]), I32Bytes(5));
  EXPECT_EQ(CellBytes((*row)[1]), Utf16Bytes(u"v"));
  EXPECT_FALSE((*row)[2].HasData());
  EXPECT_EQ((*row)[2].isNull, 1);
}

TEST(RowsNewer, VariableIndexWithoutPlaceGetsNoValue) {
  // A variable column whose index is 255 has no entry in the offset table; it does
  // not take one of the row's values either.
  const SyntheticTable table(4, {{10, false, 50}, {10, false, 50}});
  auto f = OpenRows(table, {{table.Row({Utf16Bytes(u"a"), Utf16Bytes(u"b")})}});
  std::vector<ColumnLayout> columns = CurrentColumns(*f->reader);
  columns[0].fields.variableIndex = 255;
  columns[1].fields.variableIndex = 0;
  f->reader->UseColumns(columns);
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE((*row)[0].HasData());
  EXPECT_EQ(CellBytes((*row)[1]), Utf16Bytes(u"a"));
}

TEST_P(Rows, RowGetsTheSmallerOfDefinitionAndListCounts) {
  const SyntheticTable table = Table();
  auto f = OpenRows(table, {{table.Row(Values(1, "a", "b"))}});
  MdbParent& reader = *f->reader;
  const auto setCount = [&](std::uint16_t n) { reader.SetDeclaredColumnCount(n); };
  setCount(2);
  RowPtr row = reader.ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->size(), 2u);
  setCount(9);  // more than the list holds
  row = reader.ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->size(), 4u);
  setCount(0);
  EXPECT_EQ(reader.ReadRow(0), nullptr);
  // A damaged definition that declares more than 255 columns still gives its
  // rows (the writer keeps a table's first 255 columns), bounded by the list.
  setCount(256);
  row = reader.ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->size(), 4u);
}

// Rows cut short or overwritten: every value copied lies inside the row, and what
// cannot be placed is left out.
TEST_P(Rows, DamagedRowsKeepEveryReadInsideTheRow) {
  const SyntheticTable table = Table();
  const Bytes sound = table.Row(Values(7, "first", "second"));
  struct Damage {
    const char* what;
    std::size_t keep;  // bytes kept from the row's end (the row's start moves up)
    std::function<void(Bytes&)> patch;
  };
  const std::vector<Damage> damages = {
      {"cut to its last byte", 1, nullptr},
      {"cut to its last 3 bytes", 3, nullptr},
      {"cut in the middle of its values", sound.size() - 6, nullptr},
      {"variable count too large", sound.size(),
       [&](Bytes& r) { r[r.size() - 1 - (Generation() == 3 ? 1 : 2)] = 0xF0; }},
      {"offsets beyond the row", sound.size(),
       [&](Bytes& r) {
         for (std::size_t i = r.size() - 12; i < r.size() - 4; ++i) r[i] = 0xFF;
       }},
      {"column count 0xFFFF", sound.size(),
       [&](Bytes& r) {
         r[0] = 0xFF;
         if (Generation() == 4) r[1] = 0xFF;
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes stored(sound.end() - static_cast<std::ptrdiff_t>(d.keep), sound.end());
    if (d.patch) d.patch(stored);
    auto f = OpenRows(table, {{stored}});
    RowPtr row = f->reader->ReadRow(0);
    if (!row) continue;  // no row at all is a sound answer
    const std::int64_t rowStart = f->reader->PageSize() - static_cast<std::int64_t>(stored.size());
    for (const RowCell& cell : *row) {
      if (!cell.HasData()) continue;
      EXPECT_GE(cell.pageOffset, rowStart);
      EXPECT_LE(cell.pageOffset + cell.length, f->reader->PageSize());
      EXPECT_GE(cell.data.size(), static_cast<std::size_t>(cell.length));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, Rows, ::testing::Values(3, 4),
                         [](const auto& info) { return info.param == 3 ? "Older" : "Newer"; });

// Older generation: rows longer than 256 bytes, whose one-byte offsets wrap and
// which carry jump bytes, with the fixed part and the variable values placed so
// that the 256-byte boundaries fall in different places.
struct LongRowCase {
  std::uint16_t fixedLength;            // one fixed binary column of this length (0: none)
  std::vector<std::size_t> valueSizes;  // one variable text column per value
};

TEST(RowsOlder, LongRowsWithJumpBytes) {
  const std::vector<LongRowCase> cases = {
      {10, {100, 100, 60}},         // ends just past 256
      {10, {200, 200, 200}},        // crosses 256 and 512
      {300, {20, 30}},              // the fixed part reaches beyond 256
      {300, {200, 200}},            // ... and the values beyond 512
      {0, {250, 5, 250}},           // a short value between long ones
      {240, {10, 10, 10}},          // values start before 256 and cross it
      {10, {230, 12}},              // the end of the data at 255: the jump byte is a filler
      {10, {100, 100, 40}},         // the row ends within the trailer's reach of 256
      {500, {255, 255, 255, 255}},  // crosses 768 and 1024
      {254, {20, 20}},              // the first value starts at 255: its offset byte is 0xFF
      {255, {20, 20}},              // the first value starts at 256: its offset byte is 0
      {10, {245, 20}},              // the second value starts at 256
      {10, {244, 20}},              // the second value starts at 255
      {510, {20}},                  // the first value starts at 511
      {511, {20}},                  // the first value starts at 512
      {100, {0, 200, 0, 100}},      // empty values around the 256 boundary
  };
  for (const LongRowCase& c : cases) {
    std::vector<RowColumn> columns;
    if (c.fixedLength) columns.push_back({9, true, c.fixedLength});
    for (std::size_t i = 0; i < c.valueSizes.size(); ++i) columns.push_back({10, false, 255});
    const SyntheticTable table(3, columns);
    std::vector<CellValue> values;
    if (c.fixedLength) values.push_back(Bytes(c.fixedLength, 0xAB));
    for (std::size_t i = 0; i < c.valueSizes.size(); ++i) {
      values.push_back(Bytes(c.valueSizes[i], static_cast<std::uint8_t>('a' + i)));
    }
    const Bytes stored = table.Row(values);
    SCOPED_TRACE("fixed " + std::to_string(c.fixedLength) + ", row of " + std::to_string(stored.size()) + " bytes");
    auto f = OpenRows(table, {{stored}});
    RowPtr row = f->reader->ReadRow(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(CellBytes((*row)[i]), *values[i]) << "column " << i;
    }
  }
}

TEST(RowsOlder, RowOfATableWithoutVariableColumnsEndsWithItsFixedValues) {
  // No variable count and no offset table: the byte before the mask is the last
  // fixed value's, whatever it holds.
  const SyntheticTable table(3, {{4, true, 4}, {6, true, 4}});
  const Bytes stored = table.Row({I32Bytes(10248), F32Bytes(0.15f)});
  EXPECT_EQ(stored.size(), 1u + 8u + 1u);
  auto f = OpenRows(table, {{stored}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellBytes((*row)[0]), I32Bytes(10248));
  EXPECT_EQ(CellBytes((*row)[1]), F32Bytes(0.15f));
}

TEST(RowsOlder, ColumnCountZeroGivesNoRow) {
  const SyntheticTable table(3, {{4, true, 4}});
  Bytes stored = table.Row({I32Bytes(1)});
  stored[0] = 0;
  auto f = OpenRows(table, {{stored}});
  EXPECT_EQ(f->reader->ReadRow(0), nullptr);
}

TEST(RowsOlder, NullFixedColumnsAreNotCopied) {
  const SyntheticTable table(3, {{4, true, 4}, {4, true, 4}});
  auto f = OpenRows(table, {{table.Row({std::nullopt, I32Bytes(9)})}});
  RowPtr row = f->reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE((*row)[0].HasData());
  EXPECT_EQ((*row)[0].length, 4);  // a fixed column keeps its length
  EXPECT_EQ(CellBytes((*row)[1]), I32Bytes(9));
}

// Giving rows back through the reader.
TEST(RowRelease, FreeBufferTakesCellsAndRows) {
  Mdb_Info reader;
  RowCell cell;
  EXPECT_FALSE(reader.FreeBuffer(cell));
  cell.data = {1, 2, 0, 0};
  EXPECT_TRUE(reader.FreeBuffer(cell));
  EXPECT_FALSE(cell.HasData());

  RowPtr row = std::make_unique<Row>(2);
  (*row)[1].data = {7, 0, 0};
  EXPECT_TRUE(reader.FreeBuffer(row));
  EXPECT_EQ(row, nullptr);
  EXPECT_FALSE(reader.FreeBuffer(row));
}

// The wide-text test (no caller in the system): zeros at the odd positions.
TEST(WideText, ZerosAtOddPositions) {
  Mdb_Info newer;
  Mdb3_Info older;
  struct Case {
    Bytes bytes;
    std::int32_t length;
    bool wide;
  };
  const std::vector<Case> cases = {
      {{'A', 0, 'B', 0}, 4, true},
      {{'A', 0, 'B', 4}, 4, false},
      {{'A'}, 1, true},  // shorter than two bytes
      {{}, 0, true},
      {{}, 4, false},  // no bytes but a length
      {{'A', 0, 'B'}, 3, true},
  };
  for (const Case& c : cases) {
    Row row(1);
    row[0].data = c.bytes;
    if (!row[0].data.empty()) row[0].data.resize(row[0].data.size() + 2);
    row[0].length = c.length;
    EXPECT_EQ(newer.IsWideTextCell(0, &row), c.wide) << c.length;
    EXPECT_FALSE(older.IsWideTextCell(0, &row));
  }
  EXPECT_FALSE(newer.IsWideTextCell(1, nullptr));
}

}  // namespace
