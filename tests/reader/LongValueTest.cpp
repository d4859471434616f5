// Memo and OLE values on synthetic long-value pages of both generations: inline
// values, single records and chains, as the bytes an OLE cell hands the writer
// and as memo text; damaged references and chains (loops, links out of the file,
// into pages of other kinds, rows a page does not have) end with the bytes read
// so far and never take bytes of another value.

#include <gtest/gtest.h>

#include <functional>

#include "LongValueImage.h"
#include "RowTestSupport.h"
#include "reader/LongValue.h"
#include "support/Layers.h"
#include "support/image/LongValueBuilder.h"

namespace {

SyntheticTable OneColumn(int generation, std::uint8_t type) { return SyntheticTable(generation, {{type, false, 0}}); }

// The value an OLE cell hands the writer: the cell's bytes after CellText in
// Writer mode, which must be exactly the value (pageOffset 0, length its size,
// nothing after it).
Bytes WriterBytes(OpenedImage& f, std::int32_t row = 0) {
  RowPtr cells = f.reader->ReadRow(row);
  EXPECT_NE(cells, nullptr);
  if (!cells) return {};
  EXPECT_EQ(Narrow(f.reader->CellText(0, cells.get(), f.reader->CurrentPage(), CellTextMode::Writer)), "OLE");
  const RowCell& cell = cells->front();
  EXPECT_EQ(cell.pageOffset, 0);
  EXPECT_EQ(cell.data.size(), static_cast<std::size_t>(cell.length));
  return Bytes(cell.data.begin(), cell.data.end());
}

std::string MemoTextOf(OpenedImage& f, std::int32_t row = 0) {
  RowPtr cells = f.reader->ReadRow(row);
  EXPECT_NE(cells, nullptr);
  if (!cells) return "(no row)";
  const std::string text = Narrow(f.reader->CellText(0, cells.get(), f.reader->CurrentPage(), CellTextMode::Display));
  EXPECT_FALSE(cells->front().HasData());  // formatted and given back
  return text;
}

// --- Values as bytes: one table of cases, both generations.

struct ByteCase {
  const char* what;
  // Lays out the long-value records a case needs; gives the bytes the row stores
  // for the cell (its reference) and sets the value expected back.
  std::function<Bytes(LongValueImage&, Bytes& expected)> build;
};

Bytes Piece(const Bytes& value, std::size_t from, std::size_t n) {
  return Bytes(value.begin() + static_cast<std::ptrdiff_t>(from),
               value.begin() + static_cast<std::ptrdiff_t>(from + n));
}

const std::vector<ByteCase>& ByteCases() {
  static const std::vector<ByteCase> cases = {
      {"inline",
       [](LongValueImage&, Bytes& expected) {
         expected = PatternBytes(20, 1);
         return InlineValue(expected);
       }},
      {"inline of length 0 is an empty value", [](LongValueImage&, Bytes&) { return InlineValue({}); }},
      {"inline reference longer than its cell gives what the cell holds",
       [](LongValueImage&, Bytes& expected) {
         expected = PatternBytes(20, 1);
         Bytes cell = LongValueRefBytes(50 | 0x80000000u, {});
         cell.insert(cell.end(), expected.begin(), expected.end());
         return cell;
       }},
      {"single record among other values' records",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(300, 7);
         im.pages.AddRecord(3, PatternBytes(100, 50));
         const RecordPlace at = im.pages.AddRecord(3, expected);
         im.pages.AddRecord(3, PatternBytes(80, 90));
         return SingleRecordRef(300, at);
       }},
      {"single record in row 0 runs to the page end",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(im.RecordRoom(), 3);
         return SingleRecordRef(static_cast<std::uint32_t>(expected.size()), im.pages.AddRecord(3, expected));
       }},
      {"single record longer than its reference is cut to the reference",
       [](LongValueImage& im, Bytes& expected) {
         const Bytes record = PatternBytes(300, 7);
         expected = Piece(record, 0, 200);
         return SingleRecordRef(200, im.pages.AddRecord(3, record));
       }},
      {"single record shorter than its reference gives the record",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(100, 7);
         im.pages.AddRecord(3, PatternBytes(64, 200));  // the next record in the page
         const RecordPlace at = im.pages.AddRecord(3, expected);
         return SingleRecordRef(300, at);
       }},
      {"single record whose space was taken back is an empty value",
       [](LongValueImage& im, Bytes&) {
         const RecordPlace gone = im.pages.AddRecord(3, {}, 0xC000);
         im.pages.AddRecord(3, PatternBytes(40));
         return SingleRecordRef(40, gone);
       }},
      {"record after one whose space was taken back ends at the page end",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(40, 9);
         im.pages.AddRecord(3, {}, 0xC000);
         return SingleRecordRef(40, im.pages.AddRecord(3, expected));
       }},
      {"reference beyond the last page",
       [](LongValueImage&, Bytes&) {
         return SingleRecordRef(10, {999, 0});
       }},
      {"chain beyond the last page",
       [](LongValueImage&, Bytes&) {
         return ChainRef(10, {999, 0});
       }},
      {"chain of length 0 is an empty value",
       [](LongValueImage& im, Bytes&) {
         return ChainRef(0, im.pages.AddChain(PatternBytes(30), {{3, 30}}));
       }},
      {"chain over three pages",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(3 * im.RecordRoom() - 100, 5);
         const RecordPlace first =
             im.pages.AddChain(expected, {{3, im.RecordRoom()}, {4, im.RecordRoom()}, {5, im.RecordRoom() - 100}});
         return ChainRef(static_cast<std::uint32_t>(expected.size()), first);
       }},
      {"chain whose records share their pages with other values, none in row 0",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(900, 11);
         im.pages.AddRecord(3, PatternBytes(200, 100));
         im.pages.AddRecord(5, PatternBytes(20, 100));
         im.pages.AddRecord(5, PatternBytes(30, 100));
         const RecordPlace first = im.pages.AddChain(expected, {{3, 400}, {4, 300}, {5, 200}});
         im.pages.AddRecord(4, PatternBytes(60, 100));
         EXPECT_EQ(first.row, 1);
         return ChainRef(900, first);
       }},
      {"chain holding more than its reference is cut to the reference",
       [](LongValueImage& im, Bytes& expected) {
         const Bytes stored = PatternBytes(600, 13);
         expected = Piece(stored, 0, 450);
         return ChainRef(450, im.pages.AddChain(stored, {{3, 300}, {4, 300}}));
       }},
      {"value longer than 65535 bytes (its length's high bits in the flags word)",
       [](LongValueImage& im, Bytes& expected) {
         expected = PatternBytes(70000, 17);
         std::vector<std::pair<int, std::size_t>> pieces;
         for (std::size_t from = 0, page = 3; from < expected.size(); from += im.RecordRoom(), ++page) {
           pieces.push_back({static_cast<int>(page), std::min(im.RecordRoom(), expected.size() - from)});
         }
         return ChainRef(70000, im.pages.AddChain(expected, pieces));
       }},
  };
  return cases;
}

// A chain whose second record cannot be followed gives its first record's share.
struct BrokenLinkCase {
  const char* what;
  RecordPlace next;
};

const BrokenLinkCase kBrokenLinks[] = {
    {"link to a row the page does not have", {4, 7}},      {"link beyond the last page", {9999, 0}},
    {"link to the highest page number", {0xFFFFFF, 0xFF}}, {"link to a table-definition page", {kTablePage, 0}},
    {"link to a data page of a table", {kDataPage, 0}},    {"link to an index page", {5, 0}},
};

class LongValues : public ::testing::TestWithParam<int> {
 protected:
  int Generation() const { return GetParam(); }
};

TEST_P(LongValues, OleValueBytesInWriterMode) {
  for (const ByteCase& c : ByteCases()) {
    SCOPED_TRACE(c.what);
    LongValueImage im(Generation());
    Bytes expected;
    const Bytes cell = c.build(im, expected);
    const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::OleObject));
    auto f = im.Open(table, {{table.Row({cell})}});
    const Bytes got = WriterBytes(*f);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
}

TEST_P(LongValues, ChainThatCannotBeFollowedGivesWhatWasRead) {
  for (const BrokenLinkCase& c : kBrokenLinks) {
    SCOPED_TRACE(c.what);
    LongValueImage im(Generation());
    const Bytes first = PatternBytes(300, 21);
    im.pages.AddRecord(4, PatternBytes(50, 200));  // page 4 has one row
    const RecordPlace at = im.pages.AddRecord(3, ChainRecord(c.next, first));
    const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::OleObject));
    const StoredRow row{table.Row({ChainRef(600, at)})};
    im.pages.Write();
    im.image.ExtendTo(6);
    im.image.PutDataPage(kDataPage, kTablePage, {row});
    im.image.PageBytes(5)[0] = 4;  // an index page
    im.image.PageBytes(5)[1] = 1;
    auto opened = std::make_unique<OpenedImage>(im.image);
    ASSERT_NE(opened->reader->ScanPages(), nullptr);
    table.Install(*opened->reader);
    ASSERT_TRUE(opened->reader->SelectDataPage(kTablePage, 1));
    EXPECT_TRUE(WriterBytes(*opened) == first);
  }
}

TEST_P(LongValues, LoopingChainsEndWithEachRecordOnce) {
  // Chains of one, two and three records whose last record links back to the
  // first; the reference claims more than they hold.
  for (int length = 1; length <= 3; ++length) {
    SCOPED_TRACE(length);
    LongValueImage im(Generation());
    std::vector<RecordPlace> places;
    for (int i = 0; i < length; ++i) places.push_back({3 + i, im.pages.NextRow(3 + i)});
    Bytes expected;
    for (int i = 0; i < length; ++i) {
      const Bytes piece = PatternBytes(100, static_cast<std::uint8_t>(30 * i));
      expected.insert(expected.end(), piece.begin(), piece.end());
      im.pages.AddRecord(3 + i, ChainRecord(places[static_cast<std::size_t>((i + 1) % length)], piece));
    }
    const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::OleObject));
    auto f = im.Open(table, {{table.Row({ChainRef(1000000, places[0])})}});
    EXPECT_TRUE(WriterBytes(*f) == expected);
  }
}

TEST_P(LongValues, LinkBackToAVisitedPageEndsTheChain) {
  // Another row of a page the chain has read: a chain takes no page twice.
  LongValueImage im(Generation());
  const Bytes first = PatternBytes(100, 1);
  const RecordPlace at = im.pages.AddRecord(3, ChainRecord({3, 1}, first));
  im.pages.AddRecord(3, ChainRecord({}, PatternBytes(100, 2)));
  const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::OleObject));
  auto f = im.Open(table, {{table.Row({ChainRef(200, at)})}});
  EXPECT_TRUE(WriterBytes(*f) == first);
}

TEST_P(LongValues, FirstChainRecordStartsAfterItsLinkWhereverThePagePutsIt) {
  // The first record is row 2 of a page whose other rows hold other values: the
  // value starts 4 bytes into the record, not after the page's header.
  LongValueImage im(Generation());
  im.pages.AddRecord(3, PatternBytes(120, 100));
  im.pages.AddRecord(3, PatternBytes(120, 150));
  const Bytes value = PatternBytes(500, 3);
  const RecordPlace first = im.pages.AddChain(value, {{3, 250}, {4, 250}});
  ASSERT_EQ(first.row, 2);
  const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::OleObject));
  auto f = im.Open(table, {{table.Row({ChainRef(500, first)})}});
  EXPECT_TRUE(WriterBytes(*f) == value);
}

TEST_P(LongValues, ChainsFollowRecordLinksAcrossPage65535) {
  // Records on pages 65535 (alone), 65536 and 131073 (each after another value's
  // record); the image is sparse. The next page is the whole page number of each
  // record's link: taking only its low 16 bits onto the current page's high ones
  // would end the chain at 65535 -> 65536, and the bytes at 13 (older) / 21
  // (newer) of a page whose chain record is not its only row hold no link at all.
  ImageBuilder image(Generation());
  LongValuePages pages(image);
  pages.AddRecord(65536, PatternBytes(40, 200));
  pages.AddRecord(131073, PatternBytes(40, 200));
  const Bytes value = PatternBytes(1500, 4);
  const RecordPlace first = pages.AddChain(value, {{65535, 600}, {65536, 600}, {131073, 300}});
  pages.Write();
  OpenedImage f(image);
  f.reader->CountPages();  // no census: the test needs no table
  ASSERT_EQ(f.reader->PageCount(), 131074u);
  const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::OleObject));
  table.Install(*f.reader);
  Row row(1);
  row[0].data = ChainRef(1500, first);
  row[0].length = 12;
  f.reader->LoadLongValue(0, &row, 0);
  EXPECT_EQ(row[0].length, 1500);
  EXPECT_TRUE(row[0].data == value);
  EXPECT_EQ(f.reader->NextLongValuePage(65535), 65536);
}

// --- Memo text.

struct MemoCase {
  const char* what;
  // The cell bytes for a value of the given stored bytes.
  std::function<Bytes(LongValueImage&, const Bytes& stored)> build;
  std::string text;  // the memo's text; stored as the generation stores text
  // Nothing of the value can be read: it shows the text of a null value (" "), never an
  // empty text that would pass for a memo stored empty.
  bool lost = false;
};

Bytes StoredText(int generation, const std::string& text) {
  return generation == 3 ? AsciiBytes(text) : Utf16Bytes(std::u16string(text.begin(), text.end()));
}

std::string LongText(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

TEST_P(LongValues, MemoText) {
  const std::vector<MemoCase> cases = {
      {"inline", [](LongValueImage&, const Bytes& stored) { return InlineValue(stored); }, "Inline text"},
      {"inline of length 0", [](LongValueImage&, const Bytes&) { return InlineValue({}); }, ""},
      {"single record",
       [](LongValueImage& im, const Bytes& stored) {
         im.pages.AddRecord(3, PatternBytes(30, 1));
         return SingleRecordRef(static_cast<std::uint32_t>(stored.size()), im.pages.AddRecord(3, stored));
       },
       "One record of text"},
      {"chain over pages shared with other values",
       [](LongValueImage& im, const Bytes& stored) {
         im.pages.AddRecord(4, PatternBytes(30, 1));
         const std::size_t rest = stored.size() - im.RecordRoom();
         const std::size_t half = rest / 2 & ~std::size_t{1};
         return ChainRef(static_cast<std::uint32_t>(stored.size()),
                         im.pages.AddChain(stored, {{3, im.RecordRoom()}, {4, half}, {5, rest - half}}));
       },
       LongText(3000)},
      {"chain beyond the last page",
       [](LongValueImage&, const Bytes&) {
         return ChainRef(40, {999, 0});
       },
       "", true},
  };
  // Also written into one string, reused from memo to memo.
  std::u16string reused = u"what the string held before";
  for (const MemoCase& c : cases) {
    SCOPED_TRACE(c.what);
    LongValueImage im(Generation());
    const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::Memo));
    const Bytes cell = c.build(im, StoredText(Generation(), c.text));
    auto f = im.Open(table, {{table.Row({cell})}, {table.Row({std::nullopt})}});
    const std::string shown = c.lost ? " " : c.text;
    EXPECT_EQ(MemoTextOf(*f, 0), shown);
    // A null memo: the older generation gives a cell without bytes the empty text.
    EXPECT_EQ(MemoTextOf(*f, 1), Generation() == 3 ? "" : " ");
    for (const std::int32_t row : {0, 1}) {
      RowPtr cells = f->reader->ReadRow(row);
      ASSERT_NE(cells, nullptr);
      f->reader->CellText(0, cells.get(), f->reader->CurrentPage(), CellTextMode::Display, reused);
      EXPECT_EQ(Narrow(reused), row == 0 ? shown : (Generation() == 3 ? "" : " "));
      EXPECT_FALSE(cells->front().HasData());
    }
  }
}

// A memo whose chain holds less than its reference promises (its last page
// reused by another value, here a link to a page beyond the file) gives the text
// of what could be read, with or without a string of the caller's, and is
// reported as cut short each time; the same memo on a file whose pages are
// enciphered, read through the page buffer rather than record by record, gives
// the same.
TEST_P(LongValues, MemoCutShortGivesWhatWasReadAndIsReported) {
  for (const bool encoded : {false, true}) {
    SCOPED_TRACE(encoded ? "enciphered pages" : "pages as stored");
    LongValueImage im(Generation());
    const std::string whole = LongText(2 * im.RecordRoom());
    const Bytes stored = StoredText(Generation(), whole);
    const std::size_t piece = im.RecordRoom() & ~std::size_t{1};
    im.pages.AddRecord(3, ChainRecord({4, 0}, Piece(stored, 0, piece)));
    im.pages.AddRecord(4, ChainRecord({999, 0}, Piece(stored, piece, piece)));
    im.pages.Write();
    const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::Memo));
    const auto promised = static_cast<std::uint32_t>(stored.size() + 600);
    im.image.PutDataPage(kDataPage, kTablePage, {{table.Row({ChainRef(promised, {3, 0})})}});
    if (encoded) im.image.EncodePages(0x2468ACE1);
    OpenedImage f(im.image);
    ASSERT_NE(f.reader->ScanPages(), nullptr);
    table.Install(*f.reader);
    ASSERT_TRUE(f.reader->SelectDataPage(kTablePage, 1));
    DamageTally damage;
    f.reader->SetDamageSink(&damage);

    const std::size_t perCharacter = Generation() == 3 ? 1 : 2;
    const std::string expected = whole.substr(0, 2 * piece / perCharacter);
    EXPECT_EQ(MemoTextOf(f, 0), expected);
    std::u16string reused = u"what the string held before";
    RowPtr cells = f.reader->ReadRow(0);
    ASSERT_NE(cells, nullptr);
    f.reader->CellText(0, cells.get(), f.reader->CurrentPage(), CellTextMode::Display, reused);
    EXPECT_EQ(Narrow(reused), expected);

    f.reader->SetDamageSink(nullptr);
    const auto cut = damage.Totals().find({DamageKind::ValueCut, 0});
    ASSERT_NE(cut, damage.Totals().end());
    EXPECT_EQ(cut->second.events, 2);
    EXPECT_EQ(cut->second.bytesRead, 2 * static_cast<std::int64_t>(2 * piece));
    EXPECT_EQ(cut->second.bytesPromised, 2 * static_cast<std::int64_t>(promised));
  }
}

TEST_P(LongValues, RecordTextAndNextPage) {
  LongValueImage im(Generation());
  const Bytes stored = StoredText(Generation(), "first record, then the second");
  const RecordPlace first = im.pages.AddChain(stored, {{3, 14}, {4, stored.size() - 14}});
  const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::Memo));
  auto f = im.Open(table, {{table.Row({ChainRef(static_cast<std::uint32_t>(stored.size()), first)})}});
  Row row(1);
  // The text of one record: a chain record's data after its link; the copy stays
  // in the cell for the caller.
  EXPECT_EQ(Narrow(f->reader->LongValueRecordText(&row, 0, 0, 3, 0)), Generation() == 3 ? "first record, " : "first r");
  EXPECT_TRUE(row[0].HasData());
  EXPECT_EQ(Narrow(f->reader->LongValueRecordText(&row, 0, 0, kDataPage, 0)), "");  // not a long-value page
  EXPECT_EQ(f->reader->NextLongValuePage(3), 4);
  EXPECT_EQ(f->reader->NextLongValuePage(4), 0);
}

TEST(LongValuesNewer, CompressedMemoText) {
  // A memo stored compressed: the marker, then single bytes and, after a zero
  // byte, a run of 16-bit characters (U+043A).
  LongValueImage im(4);
  const Bytes stored = {0xFF, 0xFE, 'C', 'a', 'f', 0xE9, 0x00, 0x3A, 0x04};
  const SyntheticTable table = OneColumn(4, TypeCode(ColumnType::Memo));
  auto f = im.Open(
      table, {{table.Row({SingleRecordRef(static_cast<std::uint32_t>(stored.size()), im.pages.AddRecord(3, stored))})},
              {table.Row({InlineValue(stored)})}});
  EXPECT_EQ(MemoTextOf(*f, 0), "Caf\xC3\xA9\xD0\xBA");
  EXPECT_EQ(MemoTextOf(*f, 1), "Caf\xC3\xA9\xD0\xBA");
}

TEST_P(LongValues, LongValueOfTheNthRow) {
  LongValueImage im(Generation());
  const Bytes stored = StoredText(Generation(), "the second row's memo");
  const SyntheticTable table = OneColumn(Generation(), TypeCode(ColumnType::Memo));
  auto f = im.Open(
      table, {{table.Row({InlineValue(StoredText(Generation(), "first"))})},
              {table.Row({SingleRecordRef(static_cast<std::uint32_t>(stored.size()), im.pages.AddRecord(3, stored))})},
              {table.Row({InlineValue({})})}});
  EXPECT_EQ(Narrow(f->reader->LongTextAt(kTablePage, 0, 0)), "first");
  EXPECT_EQ(Narrow(f->reader->LongTextAt(kTablePage, 1, 0)), "the second row's memo");
  EXPECT_EQ(Narrow(f->reader->LongTextAt(kTablePage, 2, 0)), "");
  EXPECT_EQ(Narrow(f->reader->LongTextAt(kTablePage, 3, 0)), "Rowexceeded");

  const LongValueBytes bytes = f->reader->LongBinaryAt(kTablePage, 1, 0, u"");
  EXPECT_EQ(bytes.length, static_cast<std::int32_t>(stored.size()));
  EXPECT_TRUE(bytes.data == stored);
  EXPECT_EQ(f->reader->LongBinaryAt(kTablePage, 3, 0, u"").length, 0);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, LongValues, ::testing::Values(3, 4),
                         [](const auto& info) { return info.param == 3 ? "Older" : "Newer"; });

// --- References.

TEST(LongValueRefs, KindLengthAndPlace) {
  struct Case {
    Bytes bytes;
    LongValueRef::Kind kind;
    std::uint32_t length;
    std::uint32_t page;
    std::uint8_t row;
  };
  const std::vector<Case> cases = {
      {InlineValue(PatternBytes(5)), LongValueRef::Kind::Inline, 5, 0, 0},
      {SingleRecordRef(300, {0x123456, 7}), LongValueRef::Kind::SingleRecord, 300, 0x123456, 7},
      {ChainRef(118377, {229, 0}), LongValueRef::Kind::Chain, 118377, 229, 0},
      // The inline flag with a page: read as a chain from that page.
      {LongValueRefBytes(5 | 0x80000000u, {3, 0}), LongValueRef::Kind::Chain, 5, 3, 0},
  };
  for (const Case& c : cases) {
    const auto ref = ParseLongValueRef(c.bytes);
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(ref->kind, c.kind);
    EXPECT_EQ(ref->length, c.length);
    EXPECT_EQ(ref->page, c.page);
    EXPECT_EQ(ref->row, c.row);
  }
  EXPECT_FALSE(ParseLongValueRef(Bytes(11, 0)).has_value());
}

}  // namespace
