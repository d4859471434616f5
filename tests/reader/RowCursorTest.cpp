// The row cursor: a table's rows over its data pages, slots that hold no row
// passed over, deleted rows marked, and a place of its own that other reader
// calls between two steps do not move.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "RowTestSupport.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"

namespace {

class Cursor : public ::testing::TestWithParam<int> {};

// Two tables interleaved on pages 3..5; the rows hold one Long Integer each.
struct TwoTables {
  explicit TwoTables(int generation)
      : image(generation), table(generation, {RowColumn{TypeCode(ColumnType::LongInteger), true, 4}}) {
    a = image.AddTableDefPage();                                                             // 1
    b = image.AddTableDefPage();                                                             // 2
    image.AddDataPage(a, {{table.Row({I32Bytes(1)})}, {table.Row({I32Bytes(2)}), 0xC000}});  // 3: row 2 deleted
    image.AddDataPage(b, {{table.Row({I32Bytes(100)})}});                                    // 4
    image.AddDataPage(a, {{table.Row({I32Bytes(3)})}, {Bytes{}, 0x4000}, {table.Row({I32Bytes(4)})}});  // 5: a stub
    image.AddBlankPage();                                                                               // 6
    opened = std::make_unique<OpenedImage>(image);
    EXPECT_NE(opened->reader->ScanPages(), nullptr);
    table.Install(*opened->reader);
  }
  std::int32_t Value(RowCursor& rows) { return i32le(rows.Cells()[0].Bytes(4), 0); }

  ImageBuilder image;
  SyntheticTable table;
  int a = 0;
  int b = 0;
  std::unique_ptr<OpenedImage> opened;
};

TEST_P(Cursor, GivesEveryRowOfTheTableWithItsPlace) {
  TwoTables t(GetParam());
  RowCursor rows(*t.opened->reader, t.a);
  struct Seen {
    std::int32_t page, slot, value;
    bool deleted;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  while (rows.Next()) seen.push_back({rows.Page(), rows.Slot(), t.Value(rows), rows.Deleted()});
  // The stub at slot 1 of page 5 holds no row.
  const std::vector<Seen> expected{{3, 0, 1, false}, {3, 1, 2, true}, {5, 0, 3, false}, {5, 2, 4, false}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(rows.Next());
  EXPECT_EQ(rows.Page(), -1);
}

TEST_P(Cursor, KeepsItsPlaceWhileOtherWalksRun) {
  TwoTables t(GetParam());
  MdbParent& reader = *t.opened->reader;
  RowCursor rows(reader, t.a);
  std::vector<std::int32_t> values;
  while (rows.Next()) {
    values.push_back(t.Value(rows));
    // Another table's walk and a page read between two rows.
    EXPECT_EQ(reader.TableRowCount(t.b), 1u);
    RowCursor other(reader, t.b);
    EXPECT_TRUE(other.Next());
    EXPECT_TRUE(reader.ReadPage(1));
  }
  EXPECT_EQ(values, (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// A data page is read from the file once for all its rows, also when a few
// other pages are read between two rows (a row's long value on pages of its
// own); after more than the page buffer keeps it is read again.
TEST_P(Cursor, ADataPageIsReadOnceForAllItsRows) {
  TwoTables t(GetParam());
  auto reader = NewReader(GetParam());
  auto source = std::make_unique<CountingImage>(t.image.Source(), static_cast<std::size_t>(t.image.PageSize()));
  CountingImage& image = *source;
  ASSERT_TRUE(reader->OpenSource(std::move(source)));
  ASSERT_NE(reader->ScanPages(), nullptr);
  t.table.Install(*reader);
  ASSERT_EQ(PageBuffer::kKeptPages, 3u);  // the cases below read up to 4 other pages
  // The table's pages are worked out once, from its definition's usage map,
  // before its first walk; the counts below are of the walks alone.
  reader->TableDataPages(t.a);

  struct Case {
    std::vector<std::int32_t> between;  // pages read between two rows
    int reads;                          // of each of the table's data pages, 3 and 5
  };
  const Case cases[] = {{{}, 1}, {{4}, 1}, {{4, 1, 2}, 1}, {{4, 1, 2, 6}, 2}};
  for (const Case& c : cases) {
    image.reads.clear();
    std::vector<std::int32_t> values;
    for (RowCursor rows(*reader, t.a); rows.Next();) {
      values.push_back(t.Value(rows));
      for (const std::int32_t page : c.between) EXPECT_TRUE(reader->ReadPage(page));
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(image.reads[3], c.reads) << c.between.size() << " pages between rows";
    EXPECT_EQ(image.reads[5], c.reads) << c.between.size() << " pages between rows";
  }
}

TEST_P(Cursor, PageStepsGiveEachPageWithItsStoredRowCount) {
  TwoTables t(GetParam());
  RowCursor rows(*t.opened->reader, t.a);
  ASSERT_TRUE(rows.NextPage());
  EXPECT_EQ(rows.Page(), 3);
  EXPECT_EQ(rows.SlotCount(), 2);
  ASSERT_TRUE(rows.NextPage());  // the rows of page 3 left unread
  EXPECT_EQ(rows.Page(), 5);
  EXPECT_EQ(rows.SlotCount(), 3);
  EXPECT_EQ(rows.PagesWalked(), 2);
  EXPECT_FALSE(rows.NextPage());
  EXPECT_FALSE(rows.NextRow());
}

TEST_P(Cursor, ATableWithoutDataPagesHasNoRows) {
  TwoTables t(GetParam());
  RowCursor none(*t.opened->reader, 0);
  EXPECT_FALSE(none.Next());
  RowCursor empty(*t.opened->reader, 77);
  EXPECT_FALSE(empty.Next());
}

// A data page whose type byte is damaged, with one of its three live rows damaged too (its
// column count 0): the census takes the page, as most of its rows begin soundly; the cursor
// gives the two sound rows, and the damaged one is reported as a row that could not be read.
TEST_P(Cursor, ADamagedRowOfAPageWithADamagedTypeByteIsReportedAndTheOthersRead) {
  const int g = GetParam();
  ImageBuilder image(g);
  const SyntheticTable table(g, {RowColumn{TypeCode(ColumnType::LongInteger), true, 4}});
  const int t = image.AddTableDefPage();  // 1
  const int page = image.AddDataPage(
      t, {{table.Row({I32Bytes(1)})}, {table.Row({I32Bytes(2)}, 0)}, {table.Row({I32Bytes(3)})}});  // 2
  image.PageBytes(page)[0] = 0xEE;
  OpenedImage opened(image);
  MdbParent& reader = *opened.reader;
  ASSERT_NE(reader.ScanPages(), nullptr);
  EXPECT_EQ(reader.PageOwners(), (std::vector<std::int32_t>{0, 0, t}));
  table.Install(reader);
  DamageTally damage;
  reader.SetDamageSink(&damage);
  std::vector<std::int32_t> values;
  for (RowCursor rows(reader, t); rows.Next();) values.push_back(i32le(rows.Cells()[0].Bytes(4), 0));
  reader.SetDamageSink(nullptr);
  EXPECT_EQ(values, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(damage.Total(DamageKind::RowUnreadable), 1);
  EXPECT_EQ(damage.Totals().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, Cursor, ::testing::Values(3, 4));

}  // namespace
