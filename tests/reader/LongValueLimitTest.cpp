// Long values read only up to a limit, as a caller that shows the start of each value asks:
// the memo's text is the start of the whole text, the pages past the limit are not read and
// nothing is reported of what was left unread; an OLE value loaded for the writer is read
// whole all the same.

#include <gtest/gtest.h>

#include "LongValueImage.h"
#include "RowTestSupport.h"
#include "support/Layers.h"
#include "support/image/LongValueBuilder.h"

namespace {

// The value's chain lies on pages 3, 4 and 5, one record filling each.
struct ChainedValue {
  LongValueImage file;
  SyntheticTable table;
  Bytes stored;
  CountingImage* counts = nullptr;
  std::unique_ptr<OpenedImage> opened;
  MdbParent* reader = nullptr;
  DamageTally damage;

  ChainedValue(int generation, ColumnType type)
      : file(generation), table(generation, {RowColumn{TypeCode(type), false, 0}}) {
    const std::size_t room = file.RecordRoom();
    stored = PatternBytes(3 * room);
    // Text of letters, as the generation stores it.
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (generation == 3) {
        stored[i] = static_cast<std::uint8_t>('a' + i % 26);
      } else {
        stored[i] = i % 2 == 0 ? static_cast<std::uint8_t>('a' + (i / 2) % 26) : 0;
      }
    }
    const RecordPlace first = file.pages.AddChain(stored, {{3, room}, {4, room}, {5, room}});
    opened = file.Open(table, {{table.Row({ChainRef(static_cast<std::uint32_t>(stored.size()), first)})}}, &counts);
    reader = opened->reader.get();
    reader->SetDamageSink(&damage);
    counts->reads.clear();
  }
  ~ChainedValue() { reader->SetDamageSink(nullptr); }

  std::u16string Text(CellTextMode mode) {
    RowPtr row = reader->ReadRow(0);
    EXPECT_NE(row, nullptr);
    if (!row) return u"(no row)";
    return reader->CellText(0, row.get(), reader->CurrentPage(), mode);
  }
  std::u16string TextOf(std::size_t bytes) const {
    std::u16string text;
    const std::size_t perCharacter = file.Generation() == 3 ? 1 : 2;
    for (std::size_t i = 0; i < bytes / perCharacter; ++i) text.push_back(static_cast<char16_t>('a' + i % 26));
    return text;
  }
};

class LongValueLimit : public ::testing::TestWithParam<int> {};

TEST_P(LongValueLimit, AMemoIsReadUpToTheLimit) {
  ChainedValue v(GetParam(), ColumnType::Memo);
  v.reader->SetLongValueLimit(100);
  EXPECT_EQ(v.Text(CellTextMode::Display), v.TextOf(100));
  EXPECT_EQ(v.Text(CellTextMode::Writer), v.TextOf(100));
  EXPECT_EQ(v.counts->reads.count(4), 0u);
  EXPECT_EQ(v.counts->reads.count(5), 0u);
  EXPECT_TRUE(v.damage.Totals().empty());

  // A limit past the first record's room reads the second record as far as it goes.
  const auto second = static_cast<std::uint32_t>(v.stored.size() / 3 + 10);
  v.reader->SetLongValueLimit(second);
  EXPECT_EQ(v.Text(CellTextMode::Display), v.TextOf(second));
  EXPECT_EQ(v.counts->reads.count(5), 0u);

  v.reader->SetLongValueLimit(0);
  EXPECT_EQ(v.Text(CellTextMode::Display), v.TextOf(v.stored.size()));
  EXPECT_GT(v.counts->reads.count(5), 0u);
  EXPECT_TRUE(v.damage.Totals().empty());
}

TEST_P(LongValueLimit, AnOleValueShownIsReadUpToTheLimitAndLoadedWhole) {
  ChainedValue v(GetParam(), ColumnType::OleObject);
  v.reader->SetLongValueLimit(100);
  EXPECT_EQ(v.Text(CellTextMode::Display), u"OLE");
  EXPECT_EQ(v.counts->reads.count(4), 0u);
  EXPECT_TRUE(v.damage.Totals().empty());

  RowPtr row = v.reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(v.reader->CellText(0, row.get(), v.reader->CurrentPage(), CellTextMode::Writer), u"OLE");
  EXPECT_EQ(CellBytes(row->front()), v.stored);
  EXPECT_EQ(v.reader->LongValueLimit(), 100u);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, LongValueLimit, ::testing::Values(3, 4));

}  // namespace
