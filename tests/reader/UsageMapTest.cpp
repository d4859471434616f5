// Usage maps on synthetic images: the pages a table's walk takes are the pages
// its usage map names, and every page the census gives it by owner field where
// the map cannot be trusted.

#include <gtest/gtest.h>

#include <functional>

#include "ReaderTestSupport.h"
#include "reader/RowCursor.h"
#include "reader/UsageMap.h"
#include "support/Layers.h"
#include "support/image/DefinitionBuilder.h"
#include "support/image/RowBuilder.h"

namespace {

// A usage-map record of the inline kind: the first page, then one bit per page.
Bytes InlineMap(std::uint32_t first, const std::vector<std::uint32_t>& pages, std::size_t bitmapBytes = 16) {
  Bytes map(static_cast<std::size_t>(kUsageMapBitmapAt) + bitmapBytes, 0);
  map[kUsageMapKindAt] = kInlineUsageMap;
  Put32(map, static_cast<std::size_t>(kUsageMapFirstPageAt), first);
  for (const std::uint32_t page : pages) {
    const std::uint32_t bit = page - first;
    map.at(static_cast<std::size_t>(kUsageMapBitmapAt) + bit / 8) |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  return map;
}

std::uint32_t Reference(int page, int row) {
  return static_cast<std::uint32_t>(page) << 8 | static_cast<std::uint32_t>(row);
}

// A file of one table (definition page 1, one Long column) whose data pages 3, 4
// and 5 hold 2, 3 and 4 rows; page 2 holds usage-map records (owner 0): row 0 the
// table's map, naming pages 3 and 5 (page 4 still names the table as its owner
// but the table no longer uses it), row 1 a spare map that cases point to. The
// definition counts 6 rows. `edit` damages the file before it is written.
struct MappedTable {
  static constexpr int kTable = 1;
  static constexpr int kMapPage = 2;

  int generation;
  ImageBuilder image;
  Bytes body;

  explicit MappedTable(int g, Bytes spareMap = InlineMap(0, {})) : generation(g), image(g) {
    DefinitionBuilder def(g);
    def.RowCount(6).Column(u"Id", TypeCode(ColumnType::LongInteger));
    body = def.Body();
    SetReference(Reference(kMapPage, 0));
    image.AddTableDefPage(0, body);
    image.AddDataPage(0, {{InlineMap(0, {3, 5})}, {std::move(spareMap)}});
    const SyntheticTable table(g, {{TypeCode(ColumnType::LongInteger), true, 4}});
    int id = 0;
    for (const int rows : {2, 3, 4}) {
      std::vector<StoredRow> stored;
      for (int r = 0; r < rows; ++r) stored.push_back({table.Row({I32Bytes(++id)})});
      image.AddDataPage(kTable, stored);
    }
  }

  void SetReference(std::uint32_t ref) {
    Put32(body,
          static_cast<std::size_t>(generation == 3 ? OlderLayout::kHeaderUsageMapAt : NewerLayout::kHeaderUsageMapAt),
          ref);
    if (image.PageCount() > kTable) {
      std::copy(body.begin(), body.end(), image.PageBytes(kTable).begin() + kDefinitionBodyAt);
    }
  }

  // Page 2 rebuilt with map as the spare in row 1, which the reference then names.
  void UseSpareMap(Bytes map) {
    image.PutDataPage(kMapPage, 0, {{InlineMap(0, {3, 5})}, {std::move(map)}});
    SetReference(Reference(kMapPage, 1));
  }

  // The first row of a page marked deleted in its row-offset entry, as damage to the entry would.
  void MarkFirstRowDeleted(int page) {
    Bytes& p = image.PageBytes(page);
    const std::size_t entry = static_cast<std::size_t>(generation == 3 ? 10 : 14);
    Put16(p, entry, static_cast<std::uint16_t>(u16le(p, static_cast<std::int64_t>(entry)) | kRowDeleted));
  }
};

// The pages a table's walk visits, and its rows by their Id.
struct Walked {
  std::vector<std::int32_t> pages;
  std::vector<std::string> ids;
  std::uint64_t counted = 0;
};

Walked Walk(OpenedImage& f, int table) {
  Walked w;
  MdbParent& r = *f.reader;
  EXPECT_NE(r.ScanPages(), nullptr);
  EXPECT_TRUE(r.LoadTableDef(table));
  for (RowCursor cursor(r, table); cursor.NextPage();) {
    w.pages.push_back(cursor.Page());
    while (cursor.NextRow())
      w.ids.push_back(Utf16ToUtf8(r.CellText(0, &cursor.Cells(), cursor.Page(), CellTextMode::Display)));
  }
  w.counted = r.TableRowCount(table);
  return w;
}

class UsageMaps : public ::testing::TestWithParam<int> {};

TEST_P(UsageMaps, TheWalkTakesThePagesTheMapNames) {
  MappedTable t(GetParam());
  OpenedImage f(t.image);
  const Walked w = Walk(f, MappedTable::kTable);
  // Page 4 names the table as its owner, but the map leaves it out: its rows are
  // no rows of the table.
  EXPECT_EQ(w.pages, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(w.ids, (std::vector<std::string>{"1", "2", "6", "7", "8", "9"}));
  EXPECT_EQ(w.counted, 6u);
  EXPECT_EQ(f.reader->TableDataPages(MappedTable::kTable), (std::vector<std::int32_t>{3, 5}));
}

// The map is checked against the live rows the census counted on its pages: the
// table's first walk, the check included, reads each of its data pages once.
TEST_P(UsageMaps, TheFirstWalkReadsEachDataPageOnce) {
  MappedTable t(GetParam());
  auto reader = NewReader(GetParam());
  auto source = std::make_unique<CountingImage>(t.image.Source(), static_cast<std::size_t>(t.image.PageSize()));
  CountingImage& image = *source;
  ASSERT_TRUE(reader->OpenSource(std::move(source)));
  ASSERT_NE(reader->ScanPages(), nullptr);
  ASSERT_TRUE(reader->LoadTableDef(MappedTable::kTable));
  image.reads.clear();
  std::int64_t rows = 0;
  for (RowCursor cursor(*reader, MappedTable::kTable); cursor.Next();) ++rows;
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(reader->TableDataPages(MappedTable::kTable), (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(image.reads[3], 1);
  EXPECT_EQ(image.reads[5], 1);
  EXPECT_EQ(image.reads.count(4), 0u);
}

TEST_P(UsageMaps, AMapOfUsageMapPagesNamesThePagesOfItsBitmaps) {
  const int g = GetParam();
  // Row 1 of page 2: a page-list map naming page 6, a usage-map page whose
  // bitmap (from its offset 4) names pages 4 and 5.
  Bytes list(static_cast<std::size_t>(kUsageMapPageListAt) + 4 * 4, 0);
  list[kUsageMapKindAt] = kPageListUsageMap;
  Put32(list, static_cast<std::size_t>(kUsageMapPageListAt), 6);
  MappedTable t(g, list);
  t.SetReference(Reference(MappedTable::kMapPage, 1));
  const int bitmapPage = t.image.AddOtherPage(PageTypeByte(PageType::UsageMap));
  ASSERT_EQ(bitmapPage, 6);
  t.image.PageBytes(bitmapPage)[kUsageMapPageBitmapAt] = 0x30;  // bits 4 and 5
  Put16(t.image.PageBytes(bitmapPage), kFreeSpaceAt, 0);
  OpenedImage f(t.image);
  const Walked w = Walk(f, MappedTable::kTable);
  EXPECT_EQ(w.pages, (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(w.counted, 7u);
}

// Where the map cannot be trusted, the walk takes every page the census gives
// the table by owner field, so that no row of the table is lost.
TEST_P(UsageMaps, AMapThatCannotBeTrustedGivesWayToTheOwnerField) {
  const int g = GetParam();
  struct Case {
    const char* what;
    std::function<void(MappedTable&)> damage;
  };
  const std::vector<Case> cases = {
      {"the page holding the map zeroed",
       [](MappedTable& t) { std::fill(t.image.PageBytes(2).begin(), t.image.PageBytes(2).end(), std::uint8_t{0}); }},
      {"the reference names page 0", [](MappedTable& t) { t.SetReference(Reference(0, 0)); }},
      {"the reference names a page beyond the file", [](MappedTable& t) { t.SetReference(Reference(4000, 0)); }},
      {"the reference names a row the page does not have",
       [](MappedTable& t) { t.SetReference(Reference(MappedTable::kMapPage, 7)); }},
      {"the reference names a data page of the table", [](MappedTable& t) { t.SetReference(Reference(3, 0)); }},
      {"the map's record is marked deleted", [](MappedTable& t) { t.MarkFirstRowDeleted(MappedTable::kMapPage); }},
      {"a map of an unknown kind",
       [](MappedTable& t) {
         Bytes map = InlineMap(0, {3, 5});
         map[kUsageMapKindAt] = 7;
         t.UseSpareMap(map);
       }},
      {"a map that names no page", [](MappedTable& t) { t.UseSpareMap(InlineMap(0, {})); }},
      {"a map that lost a page of the table and names a zeroed one",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 6}));
         t.image.AddBlankPage();  // 6
       }},
      {"a map that names the page of its own records",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {2, 3, 5}));
       }},
      {"a map that names a page of another table",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 7}));
         const int other = t.image.AddTableDefPage();                 // 6
         t.image.AddDataPage(static_cast<std::uint32_t>(other), {});  // 7
       }},
      {"a map that names an index page",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 6}));
         const int index = t.image.AddOtherPage(PageTypeByte(PageType::IndexLeaf));
         Put32(t.image.PageBytes(index), kPageOwnerAt, MappedTable::kTable);
       }},
      {"a map that lost a page of the table (fewer live rows than the definition counts)",
       [](MappedTable& t) { t.UseSpareMap(InlineMap(0, {3})); }},
      {"a page-list map naming a page that is no usage-map page",
       [](MappedTable& t) {
         Bytes list(static_cast<std::size_t>(kUsageMapPageListAt) + 4, 0);
         list[kUsageMapKindAt] = kPageListUsageMap;
         Put32(list, static_cast<std::size_t>(kUsageMapPageListAt), 4);
         t.UseSpareMap(list);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MappedTable t(g);
    c.damage(t);
    OpenedImage f(t.image);
    const Walked w = Walk(f, MappedTable::kTable);
    EXPECT_EQ(w.pages, (std::vector<std::int32_t>{3, 4, 5}));
    EXPECT_EQ(w.ids, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(w.counted, 9u);
  }
}

// A map whose other pages are pages the table lost (past the end of a file cut short, zeroed,
// or a data page whose owner field is damaged), or whose pages hold a row fewer than the count
// because damage marked one deleted, is still the table's: the walk takes the pages it names
// that are the table's, and the stale page the table gave back (page 4) stays out.
TEST_P(UsageMaps, AMapThatNamesPagesTheTableLostStillLeavesOutTheStalePages) {
  const int g = GetParam();
  struct Case {
    const char* what;
    std::function<void(MappedTable&)> damage;
  };
  const std::vector<Case> cases = {
      {"a page past the end of the file",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 100}));
       }},
      {"a zeroed page",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 6}));
         t.image.AddBlankPage();  // 6
       }},
      {"a data page whose owner field names no table definition",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 6}));
         t.image.AddDataPage(77, {});  // 6
       }},
      {"a live row of a page it names marked deleted (one live row short of the count)",
       [](MappedTable& t) { t.MarkFirstRowDeleted(5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MappedTable t(g);
    c.damage(t);
    OpenedImage f(t.image);
    const Walked w = Walk(f, MappedTable::kTable);
    EXPECT_EQ(w.pages, (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(w.ids, (std::vector<std::string>{"1", "2", "6", "7", "8", "9"}));
  }
}

TEST_P(UsageMaps, ABitmapMayNotNamePagesBeyondTheFile) {
  // A bitmap whose first page is near the top of the page numbers names no page
  // of the file; the reader never forms a page number from it.
  const int g = GetParam();
  MappedTable t(g);
  OpenedImage f(t.image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  ASSERT_TRUE(f.reader->ReadPage(MappedTable::kMapPage));
  EXPECT_EQ(ReadUsageMap(*f.reader, Reference(MappedTable::kMapPage, 0)), (std::vector<std::int32_t>{3, 5}));
  MappedTable high(g, InlineMap(0xFFFFFFF0u, {0xFFFFFFF3u}));
  OpenedImage h(high.image);
  ASSERT_NE(h.reader->ScanPages(), nullptr);
  EXPECT_EQ(ReadUsageMap(*h.reader, Reference(MappedTable::kMapPage, 1)), std::nullopt);
}

TEST_P(UsageMaps, AStopWhileTheMapIsCheckedEndsTheWalkAndKeepsNothing) {
  MappedTable t(GetParam());
  OpenedImage f(t.image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  // The walk's first poll passes; the stop comes while the map's pages are counted.
  f.frame.Reset(1);
  EXPECT_FALSE(f.reader->SelectDataPage(MappedTable::kTable, 1));
  // Nothing of the stopped check was kept: the next walk reads the map afresh.
  f.frame.Reset();
  EXPECT_EQ(f.reader->TableDataPages(MappedTable::kTable), (std::vector<std::int32_t>{3, 5}));
}

// The pages the map names that the walk cannot use, counted by why; nothing where the map
// cannot be read or is plainly another table's. The walk takes its pages as before.
TEST_P(UsageMaps, ThePagesTheMapNamesThatCannotBeUsedAreCountedByWhy) {
  const int g = GetParam();
  struct Case {
    const char* what;
    std::function<void(MappedTable&)> damage;
    MappedPageLosses expected;
  };
  const std::vector<Case> cases = {
      {"a sound map", [](MappedTable&) {}, {}},
      {"a page of the map zeroed",
       [](MappedTable& t) { std::fill(t.image.PageBytes(5).begin(), t.image.PageBytes(5).end(), std::uint8_t{0}); },
       {0, 1, 0}},
      {"a page of the map whose owner field is damaged",
       [](MappedTable& t) { Put32(t.image.PageBytes(5), kPageOwnerAt, 77); },
       {0, 0, 1}},
      // The census takes it for the table's data page all the same.
      {"a page of the map whose type byte alone is damaged",
       [](MappedTable& t) { t.image.PageBytes(5)[kPageTypeAt] = 0xEE; },
       {}},
      {"pages past the end of the file",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 40, 41, 42}, 16));
       },
       {3, 0, 0}},
      {"only pages past the end of the file",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(40, {40, 45, 100}));
       },
       {3, 0, 0}},
      {"a page another table uses now",
       [](MappedTable& t) {
         t.UseSpareMap(InlineMap(0, {3, 5, 7}));
         const int other = t.image.AddTableDefPage();                 // 6
         t.image.AddDataPage(static_cast<std::uint32_t>(other), {});  // 7
       },
       {0, 0, 1}},
      {"a map that cannot be read", [](MappedTable& t) { t.SetReference(Reference(MappedTable::kMapPage, 7)); }, {}},
      {"a map naming a page beyond the largest file the format can address",
       [](MappedTable& t) { t.UseSpareMap(InlineMap(0x7FFFFFF0u, {0x7FFFFFF3u})); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MappedTable t(g);
    c.damage(t);
    OpenedImage f(t.image);
    ASSERT_NE(f.reader->ScanPages(), nullptr);
    const MappedPageLosses got = UnusableMappedPages(*f.reader, MappedTable::kTable);
    EXPECT_EQ(got.pastEnd, c.expected.pastEnd);
    EXPECT_EQ(got.zeroed, c.expected.zeroed);
    EXPECT_EQ(got.notOwned, c.expected.notOwned);
  }
}

// A damaged reference that reaches another table's map: the map names that table's pages, which
// say nothing of this one's, and no page is counted lost however many it names.
TEST_P(UsageMaps, AnotherTablesMapCountsNoPageLost) {
  const int g = GetParam();
  MappedTable t(g);
  const int other = t.image.AddTableDefPage();  // 6
  std::vector<std::uint32_t> pages;
  for (int k = 0; k < 12; ++k)
    pages.push_back(static_cast<std::uint32_t>(t.image.AddDataPage(static_cast<std::uint32_t>(other), {})));
  // Its map, with the zeroed pages and pages past the end that a damaged map also names.
  std::vector<std::uint32_t> named = pages;
  const std::uint32_t zeroed = static_cast<std::uint32_t>(t.image.AddBlankPage());
  named.push_back(zeroed);
  named.push_back(zeroed + 20);
  t.image.PutDataPage(MappedTable::kMapPage, 0, {{InlineMap(0, {3, 5})}, {InlineMap(0, named, 8)}});
  t.SetReference(Reference(MappedTable::kMapPage, 1));
  OpenedImage f(t.image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  const MappedPageLosses got = UnusableMappedPages(*f.reader, MappedTable::kTable);
  EXPECT_FALSE(got.Any());
  // The walk gives the table's own rows, by owner field.
  const Walked w = Walk(f, MappedTable::kTable);
  EXPECT_EQ(w.pages, (std::vector<std::int32_t>{3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, UsageMaps, ::testing::Values(3, 4));

}  // namespace
