// The page census and the walk over a table's data pages, on synthetic images.

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "reader/DataPageCheck.h"
#include "support/Layers.h"

namespace {

using Calls = std::vector<std::string>;

// Each test runs once per generation value, 3 and 4, given by the instantiation at the end of the
// suite; GetParam() picks the image layout built and read.
class Census : public ::testing::TestWithParam<int> {};

TEST_P(Census, ClassifiesEveryPage) {
  ImageBuilder image(GetParam());
  const int t1 = image.AddTableDefPage();   // 1
  const int t2 = image.AddTableDefPage();   // 2
  image.AddDataPage(t1, {{Bytes(10, 1)}});  // 3
  image.AddOtherPage(4);                    // 4
  image.AddDataPage(t2, {{Bytes(10, 1)}});  // 5
  image.AddBlankPage();                     // 6
  image.AddDataPage(t1, {{Bytes(10, 1)}});  // 7
  OpenedImage f(image);
  // ScanPages returns the definition pages in file order, or null when there is nothing to census,
  // as the one-page test below shows.
  auto list = f.reader->ScanPages();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(f.reader->DefinitionPageCount(), 2);
  // One entry per page, the header page 0 included: the owning definition page for a data page and
  // 0 for every other page, so pages 3 and 7 map to 1 and page 5 to 2.
  EXPECT_EQ(f.reader->PageOwners(), (std::vector<std::int32_t>{0, 0, 0, 1, 0, 2, 0, 1}));
  EXPECT_EQ(f.reader->PageCount(), 8u);
  // Eight whole pages and no tail bytes, so the length is exactly eight page sizes and the pages
  // start at byte 0.
  EXPECT_EQ(f.reader->FileLength(), 8u * static_cast<std::uint64_t>(image.PageSize()));
  EXPECT_EQ(f.reader->BaseOffset(), 0);
}

TEST_P(Census, ListsMoreDefinitionPagesThanHalfThePageCount) {
  ImageBuilder image(GetParam());
  // Five definition pages in a six-page image are more than half its pages; the list still holds
  // all five.
  for (int i = 0; i < 5; ++i) image.AddTableDefPage();
  OpenedImage f(image);
  auto list = f.reader->ScanPages();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(f.reader->DefinitionPageCount(), 5);
}

TEST_P(Census, ProgressRunsOverThePages) {
  ImageBuilder image(GetParam());
  image.AddTableDefPage();
  image.AddDataPage(1);
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  // The older generation counts pages from 1, the newer from 0; both end on the count.
  const Calls expected = GetParam() == 3 ? Calls{"range 0 3", "pos 1", "pos 2", "pos 3", "pos 3"}
                                         : Calls{"range 0 3", "pos 0", "pos 1", "pos 2", "pos 3"};
  // Three pages give the range 0 to 3, and both sequences have five calls.
  EXPECT_EQ(f.progress.calls, expected);
}

TEST_P(Census, AOnePageFileHasNoList) {
  // Only the header page exists, so no census runs: no list, no owners and no progress calls.
  ImageBuilder image(GetParam());
  OpenedImage f(image);
  EXPECT_EQ(f.reader->ScanPages(), nullptr);
  EXPECT_EQ(f.reader->DefinitionPageCount(), 0);
  EXPECT_TRUE(f.reader->PageOwners().empty());
  EXPECT_TRUE(f.progress.calls.empty());
}

TEST_P(Census, StopEndsTheCensusWithWhatWasClassified) {
  ImageBuilder image(GetParam());
  image.AddTableDefPage();  // 1
  image.AddTableDefPage();  // 2
  image.AddDataPage(1);     // 3
  struct Case {
    long stopAfterPolls;
    std::vector<std::int32_t> tables;
    std::size_t classified;
  };
  // Each case gives the polls allowed before the stop, the definition pages expected and the size
  // of PageOwners; a stop after 2 polls leaves entries for pages 0 and 1 only, so the list holds
  // just page 1.
  for (const Case& c : {Case{0, {}, 0}, Case{2, {1}, 2}, Case{3, {1, 2}, 3}}) {
    // The fourth argument sets after how many polls a stop is requested; the front and tail byte
    // arguments stay empty.
    OpenedImage f(image, {}, {}, c.stopAfterPolls);
    auto list = f.reader->ScanPages();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, c.tables) << "stop after " << c.stopAfterPolls;
    EXPECT_EQ(f.reader->PageOwners().size(), c.classified);
    // The last position is the page count, stopped or not.
    EXPECT_EQ(f.progress.calls.back(), "pos 4");
    // Later walks see only what was classified.
    f.frame.Reset();
    // c.classified never exceeds 3 here, so data page 3 is never classified and every walk finds
    // no page.
    EXPECT_EQ(f.reader->SelectDataPage(1, 1), c.classified > 3);
  }
}

TEST_P(Census, PagesAreCountedFromWhereTheFileLooksSound) {
  const int g = GetParam();
  // The page size of each generation, used to check the file length below.
  const std::int64_t size = g == 3 ? 2048 : 4096;
  {
    // A sound file with a tail shorter than a page: the tail is never a page.
    ImageBuilder image(g);
    for (int i = 0; i < 9; ++i) image.AddTableDefPage();
    OpenedImage f(image, {}, Bytes(100, 0x42));
    auto list = f.reader->ScanPages();
    EXPECT_EQ(f.reader->BaseOffset(), 0);
    // The header and nine definition pages make ten; the 100 tail bytes add to FileLength but not
    // to PageCount.
    EXPECT_EQ(f.reader->PageCount(), 10u);
    EXPECT_EQ(f.reader->FileLength(), static_cast<std::uint64_t>(10 * size + 100));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 9u);
  }
  {
    // Junk in front that is no header: pages are counted back from the end.
    ImageBuilder image(g);
    // Bytes 0 and 17 of page 0 are changed so it does not pass as a header; five pages counted
    // back from the end of a file with 512 junk bytes in front start at byte 512.
    image.PageBytes(0)[0] = 0x55;
    image.PageBytes(0)[17] = 0;
    const int table = image.AddTableDefPage();
    image.AddDataPage(table, {{Bytes(20, 7)}});
    image.AddDataPage(table, {{Bytes(20, 7)}, {Bytes(20, 8)}});
    image.AddBlankPage();
    OpenedImage f(image, Bytes(512, 0x99));
    auto list = f.reader->ScanPages();
    EXPECT_EQ(f.reader->BaseOffset(), 512);
    EXPECT_EQ(f.reader->PageCount(), 5u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, (std::vector<std::int32_t>{1}));
    // One row on the first data page plus two on the second.
    EXPECT_EQ(f.reader->TableRowCount(table), 3u);
  }
  {
    // Byte 0 and the version byte both 0 count as a header even without the signature.
    ImageBuilder image(g);
    image.SetVersionByte(0);
    image.PageBytes(0)[17] = 0;
    image.PageBytes(0)[24] = 0;
    image.AddTableDefPage();
    // Seven tail bytes follow whole pages; counting back from the end would give a base of 7, so a
    // base of 0 shows the zeroed header was accepted.
    OpenedImage f(image, {}, Bytes(7, 1));
    f.reader->ScanPages();
    EXPECT_EQ(f.reader->BaseOffset(), 0);
  }
}

// A row of `columns` columns as a data page stores it: the column count first
// (one byte older, two bytes newer), then filler.
Bytes RowOfColumns(int generation, std::uint16_t columns, std::size_t size = 12) {
  Bytes row(size, 0x33);
  row[0] = static_cast<std::uint8_t>(columns);
  // Generation 3 keeps one count byte; 256 columns become bytes 0x00, 0x01 in generation 4, while
  // generation 3 stores only 0x00.
  if (generation != 3) row[1] = static_cast<std::uint8_t>(columns >> 8);
  return row;
}

TEST_P(Census, ADataPageWithADamagedTypeByteIsFoundByItsOtherFields) {
  const int g = GetParam();
  ImageBuilder image(g);
  const int table = image.AddTableDefPage();                                             // 1
  const int a = image.AddDataPage(table, {{RowOfColumns(g, 3)}, {RowOfColumns(g, 3)}});  // 2
  const int b = image.AddDataPage(table, {{RowOfColumns(g, 3)}});                        // 3
  const int stray = image.AddDataPage(77, {{RowOfColumns(g, 3)}});                       // 4: owner is no table
  const int index = image.AddOtherPage(PageTypeByte(PageType::IndexLeaf));               // 5
  // The index page names the table in its owner field, yet is expected to stay 0, so an owner
  // field alone does not make a data page.
  Put32(image.PageBytes(index), kPageOwnerAt, static_cast<std::uint32_t>(table));
  const int later = image.AddTableDefPage();                       // 6
  const int c = image.AddDataPage(later, {{RowOfColumns(g, 2)}});  // 7
  // Damaged type bytes; the owner of page 2 is a definition page found before it,
  // that of page 7 one found after it.
  image.PageBytes(a)[0] = 0x00;
  image.PageBytes(b)[0] = 0xEE;
  image.PageBytes(stray)[0] = 0xEE;
  image.PageBytes(index)[0] = 0xEE;
  image.PageBytes(c)[0] = 0x7F;
  OpenedImage f(image);
  auto list = f.reader->ScanPages();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::int32_t>{table, later}));
  // Page 4 names 77, which is no definition page, and page 5 does not pass as a data page, so both
  // stay 0 even though their type bytes are as damaged as those of pages 3 and 7.
  EXPECT_EQ(f.reader->PageOwners(), (std::vector<std::int32_t>{0, 0, table, table, 0, 0, 0, later}));
  // Two rows on page 2 and one on page 3.
  EXPECT_EQ(f.reader->TableRowCount(table), 3u);
  EXPECT_EQ(f.reader->TableRowCount(later), 1u);
}

TEST_P(Census, WhatTellsADataPageByItsFields) {
  const int g = GetParam();
  // The offset of the row count within a data page, which is handed to DataPageFieldsSound.
  const std::int64_t countAt = g == 3 ? 8 : 12;
  const auto page = [&](const std::vector<StoredRow>& rows) {
    ImageBuilder image(g);
    image.AddDataPage(1, rows);
    Bytes p = image.PageBytes(1);
    // With the type byte overwritten, only the other fields can mark the page as a data page.
    p[0] = 0xEE;
    return p;
  };
  // Row-offset entries follow the two-byte count; in generation 4 row 1 sits at 12 + 2 + 2 = 16.
  const auto entryAt = [&](int row) { return static_cast<std::size_t>(countAt + 2 + 2 * row); };
  // Combined with kRowDeleted to give a deleted row an offset at the page end.
  const std::uint16_t pageEnd = static_cast<std::uint16_t>(g == 3 ? 2048 : 4096);
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    bool sound;
  };
  const std::vector<Case> cases = {
      {"two rows",
       [&] {
         return page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 5)}});
       },
       true},
      {"byte 1 is not 1",
       [&] {
         Bytes p = page({{RowOfColumns(g, 3)}});
         p[1] = 0;
         return p;
       },
       false},
      {"no rows", [&] { return page({}); }, false},
      {"a row-offset table longer than the page",
       [&] {
         Bytes p = page({{RowOfColumns(g, 3)}});
         // A row count of 0xFFFF makes the offset table run past the page end.
         Put16(p, static_cast<std::size_t>(countAt), 0xFFFF);
         return p;
       },
       false},
      {"a row starting inside the row-offset table",
       [&] {
         Bytes p = page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 3)}});
         // countAt + 4 lies within the entries that start at countAt + 2, so row 1 points into the
         // table itself.
         Put16(p, entryAt(1), static_cast<std::uint16_t>(countAt + 4));
         return p;
       },
       false},
      {"rows that do not descend from the page end",
       [&] {
         Bytes p = page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 3)}});
         const std::uint16_t first = u16le(p, static_cast<std::int64_t>(entryAt(0)));
         // Swapping the two entries makes the offsets rise instead of falling from the page end.
         Put16(p, entryAt(0), u16le(p, static_cast<std::int64_t>(entryAt(1))));
         Put16(p, entryAt(1), first);
         return p;
       },
       false},
      {"every row's space given back",
       [&] {
         Bytes p = page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 3)}});
         // With both rows deleted, no live row is left to judge.
         Put16(p, entryAt(0), static_cast<std::uint16_t>(kRowDeleted | pageEnd));
         Put16(p, entryAt(1), static_cast<std::uint16_t>(kRowDeleted | pageEnd));
         return p;
       },
       false},
      {"a live row without columns beside one sound row",
       [&] {
         return page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 0)}});
       },
       false},
      {"most live rows begin with a column count",
       [&] {
         // Two of three live rows have a column count, which is most of them; one of two in the
         // case above and one of three in the case below both fail.
         return page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 0)}, {RowOfColumns(g, 5)}});
       },
       true},
      {"most live rows without columns",
       [&] {
         return page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 0)}, {RowOfColumns(g, 0)}});
       },
       false},
      {"a deleted row may hold anything",
       [&] {
         // The second StoredRow field flags the row, and flagged rows are left out of the
         // column-count check.
         return page({{RowOfColumns(g, 3)}, {RowOfColumns(g, 0), kRowDeleted}});
       },
       true},
      {"a moved row's stub may hold anything",
       [&] {
         return page({{RowOfColumns(g, 0), kRowMovedStub}, {RowOfColumns(g, 2)}});
       },
       true},
  };
  for (const Case& c : cases) {
    const Bytes p = c.make();
    // Only the bytes and the count offset are passed, so the verdict comes from the fields alone.
    EXPECT_EQ(DataPageFieldsSound(p, countAt), c.sound) << c.what;
  }
  // 256 fits only in the two-byte count, where it is over the limit.
  if (g != 3) {
    // The newer generation's column count is two bytes, at most 255.
    EXPECT_FALSE(DataPageFieldsSound(page({{RowOfColumns(g, 256)}}), countAt));
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, Census, ::testing::Values(3, 4));

// The same generation parameters as Census, for walks over the data pages of a census.
class Walk : public ::testing::TestWithParam<int> {};

TEST_P(Walk, VisitsATablesPagesInFileOrder) {
  ImageBuilder image(GetParam());
  const int a = image.AddTableDefPage();                                // 1
  const int b = image.AddTableDefPage();                                // 2
  image.AddDataPage(a, {{Bytes(8, 1)}, {Bytes(8, 2)}});                 // 3
  image.AddDataPage(b, {{Bytes(8, 1)}});                                // 4
  image.AddDataPage(a, {{Bytes(8, 1)}, {Bytes(8, 2)}, {Bytes(8, 3)}});  // 5
  const int empty = image.AddTableDefPage();                            // 6
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  MdbParent& r = *f.reader;

  // The second argument counts a table's data pages from 1 in file order; one past the last fails
  // and leaves no current page.
  ASSERT_TRUE(r.SelectDataPage(a, 1));
  EXPECT_EQ(r.CurrentPage(), 3);
  EXPECT_EQ(r.CurrentPageRowCount(), 2);
  ASSERT_TRUE(r.SelectDataPage(a, 2));
  EXPECT_EQ(r.CurrentPage(), 5);
  EXPECT_EQ(r.CurrentPageRowCount(), 3);
  EXPECT_FALSE(r.SelectDataPage(a, 3));
  EXPECT_EQ(r.CurrentPage(), -1);

  EXPECT_EQ(r.TableRowCount(a), 5u);
  EXPECT_EQ(r.TableRowCount(b), 1u);
  EXPECT_EQ(r.TableRowCount(empty), 0u);
  EXPECT_FALSE(r.SelectDataPage(empty, 1));
  // Only the low 32 bits name the table.
  EXPECT_EQ(r.TableRowCount((std::int64_t{1} << 32) | a), 5u);
  // No table is defined on the header page.
  EXPECT_FALSE(r.SelectDataPage(0, 1));
}

TEST_P(Walk, LaterStepsContinueOnTheWalkedTable) {
  ImageBuilder image(GetParam());
  const int a = image.AddTableDefPage();  // 1
  const int b = image.AddTableDefPage();  // 2
  image.AddDataPage(a);                   // 3
  image.AddDataPage(b);                   // 4
  image.AddDataPage(a);                   // 5
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  MdbParent& r = *f.reader;
  ASSERT_TRUE(r.SelectDataPage(a, 1));
  // Once a walk has begun, the table argument is ignored and the walk goes on to a's next page, 5.
  ASSERT_TRUE(r.SelectDataPage(b, 2));  // still table a
  EXPECT_EQ(r.CurrentPage(), 5);
  EXPECT_EQ(r.WalkedTable(), a);

  // A walk preset by the caller continues from the page reached.
  r.PresetWalk(b, 1);
  // After the preset, table 0 and step 7 still yield page 4, the first data page of b.
  ASSERT_TRUE(r.SelectDataPage(0, 7));
  EXPECT_EQ(r.CurrentPage(), 4);
}

TEST_P(Walk, AStopEndsTheWalk) {
  ImageBuilder image(GetParam());
  const int a = image.AddTableDefPage();
  image.AddDataPage(a);
  image.AddDataPage(a);
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  ASSERT_TRUE(f.reader->SelectDataPage(a, 1));
  f.frame.RequestStop();
  // After a stop request the next step fails, and the later row count is 0 as well.
  EXPECT_FALSE(f.reader->SelectDataPage(a, 2));
  EXPECT_EQ(f.reader->TableRowCount(a), 0u);
}

TEST_P(Walk, AnUnreadableDataPageCountsNoRows) {
  ImageBuilder image(GetParam());
  const int a = image.AddTableDefPage();
  image.AddDataPage(a, {{Bytes(8, 1)}});
  const int last = image.AddDataPage(a, {{Bytes(8, 1)}});
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  // A page past the end and the header page both count as zero rows rather than failing.
  EXPECT_EQ(f.reader->PageRowCount(last), 1);
  EXPECT_EQ(f.reader->PageRowCount(last + 1), 0);
  EXPECT_EQ(f.reader->PageRowCount(0), 0);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, Walk, ::testing::Values(3, 4));

}  // namespace
