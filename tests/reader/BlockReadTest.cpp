// Pages read in blocks of many pages, as the reader reads a file: every page, the
// census and a table's rows read as they do one page at a time (pages as stored
// or enciphered, after junk in front of the file or not), and a walk over the
// whole file reads each block once.

#include <gtest/gtest.h>

#include <map>

#include "RowTestSupport.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"

namespace {

// An image read as a file is: in blocks of `blockBytes`; counts its reads.
class BlockImage final : public ByteSource {
 public:
  BlockImage(std::unique_ptr<ByteSource> image, std::size_t blockBytes)
      : m_image(std::move(image)), m_blockBytes(blockBytes) {}
  std::optional<std::uint64_t> Length() const override { return m_image->Length(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
    ++reads;
    return m_image->ReadAt(offset, buffer);
  }
  std::size_t BlockSize() const override { return m_blockBytes; }
  mutable int reads = 0;

 private:
  std::unique_ptr<ByteSource> m_image;
  std::size_t m_blockBytes;
};

constexpr int kPagesPerBlock = 8;

// A table of one long-integer column on many data pages, with pages of other kinds between
// them: more pages than a few blocks hold.
struct ManyPages {
  ImageBuilder image;
  SyntheticTable table;
  int def = 0;
  explicit ManyPages(int generation)
      : image(generation), table(generation, {RowColumn{TypeCode(ColumnType::LongInteger), true, 4}}) {
    def = image.AddTableDefPage();
    std::int32_t value = 0;
    for (int i = 0; i < 60; ++i) {
      std::vector<StoredRow> rows;
      for (int r = 0; r < 1 + i % 4; ++r) rows.push_back({table.Row({I32Bytes(value++)})});
      image.AddDataPage(static_cast<std::uint32_t>(def), rows);
      if (i % 7 == 3) image.AddOtherPage(4);
      if (i % 11 == 5) image.AddBlankPage();
    }
  }
};

std::vector<std::int32_t> Values(MdbParent& reader, std::int32_t table) {
  std::vector<std::int32_t> values;
  for (RowCursor rows(reader, table); rows.Next();) values.push_back(i32le(rows.Cells()[0].Bytes(4), 0));
  return values;
}

class BlockRead : public ::testing::TestWithParam<int> {};

TEST_P(BlockRead, PagesCensusAndRowsReadAsPageByPage) {
  for (const bool encoded : {false, true}) {
    for (const Bytes& junk : {Bytes{}, Bytes(100, 0x5A)}) {
      SCOPED_TRACE(std::string(encoded ? "enciphered" : "as stored") + (junk.empty() ? "" : ", junk in front"));
      ManyPages m(GetParam());
      if (encoded) m.image.EncodePages(0x12345678);
      OpenedImage alone(m.image, junk);
      auto reader = NewReader(GetParam());
      reader->SetDatabaseKey(m.image.StoredKey());
      const std::size_t blockBytes = static_cast<std::size_t>(kPagesPerBlock * m.image.PageSize());
      ASSERT_TRUE(reader->OpenSource(std::make_unique<BlockImage>(m.image.Source(junk), blockBytes)));

      const TableDefPageList expected = alone.reader->ScanPages();
      const TableDefPageList got = reader->ScanPages();
      ASSERT_NE(expected, nullptr);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, *expected);
      EXPECT_EQ(reader->PageOwners(), alone.reader->PageOwners());
      EXPECT_EQ(reader->BaseOffset(), alone.reader->BaseOffset());

      m.table.Install(*alone.reader);
      m.table.Install(*reader);
      const std::vector<std::int32_t> values = Values(*alone.reader, m.def);
      // Pages after junk are never deciphered: an enciphered file read so has no rows.
      EXPECT_EQ(values.size(), encoded && !junk.empty() ? 0u : 150u);
      EXPECT_EQ(Values(*reader, m.def), values);

      // Every page, in an order that goes back and forth between blocks.
      for (int p = m.image.PageCount() - 1; p >= 1; p -= 3) {
        for (const int page : {p, 1 + (p * 5) % (m.image.PageCount() - 1)}) {
          ASSERT_TRUE(alone.reader->ReadPage(page));
          ASSERT_TRUE(reader->ReadPage(page));
          EXPECT_EQ(Bytes(reader->Page().begin(), reader->Page().end()),
                    Bytes(alone.reader->Page().begin(), alone.reader->Page().end()))
              << "page " << page;
        }
      }
      EXPECT_EQ(reader->ShortReads(), 0u);
    }
  }
}

// The census reads each block of the file once, and so does a walk over a table whose pages
// lie all over the file.
TEST_P(BlockRead, TheCensusReadsEachBlockOnce) {
  ManyPages m(GetParam());
  auto reader = NewReader(GetParam());
  const std::size_t blockBytes = static_cast<std::size_t>(kPagesPerBlock * m.image.PageSize());
  auto source = std::make_unique<BlockImage>(m.image.Source(), blockBytes);
  BlockImage& image = *source;
  ASSERT_TRUE(reader->OpenSource(std::move(source)));
  const int pages = m.image.PageCount();
  ASSERT_GT(pages, 6 * kPagesPerBlock);
  image.reads = 0;
  ASSERT_NE(reader->ScanPages(), nullptr);
  // The header once, and every block once.
  EXPECT_EQ(image.reads, 1 + (pages + kPagesPerBlock - 1) / kPagesPerBlock);
  m.table.Install(*reader);
  image.reads = 0;
  EXPECT_EQ(Values(*reader, m.def).size(), 150u);
  EXPECT_EQ(image.reads, (pages + kPagesPerBlock - 1) / kPagesPerBlock);
}

// A source whose reads fail: all of them, or those longer than a page (a block that takes in
// a bad stretch of the disk, whose pages around it still read).
class Failing final : public ByteSource {
 public:
  Failing(std::unique_ptr<ByteSource> image, std::size_t pageSize) : m_image(std::move(image)), m_pageSize(pageSize) {}
  std::optional<std::uint64_t> Length() const override { return m_image->Length(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
    if (failAll || (failBlocks && buffer.size() > m_pageSize)) return -1;
    return m_image->ReadAt(offset, buffer);
  }
  std::size_t BlockSize() const override { return 4 * 4096; }
  mutable bool failAll = false;
  mutable bool failBlocks = false;

 private:
  std::unique_ptr<ByteSource> m_image;
  std::size_t m_pageSize;
};

// A read that fails gives no page (the buffer holds none, zeros), as it always did; a page of a
// block read before is still given, and the next read tries the source again.
TEST_P(BlockRead, AFailedReadGivesNoPage) {
  ManyPages m(GetParam());
  auto reader = NewReader(GetParam());
  auto source = std::make_unique<Failing>(m.image.Source(), static_cast<std::size_t>(m.image.PageSize()));
  Failing& image = *source;
  ASSERT_TRUE(reader->OpenSource(std::move(source)));
  ASSERT_NE(reader->ScanPages(), nullptr);
  const int far = m.image.PageCount() - 1;
  ASSERT_TRUE(reader->ReadPage(1));
  image.failAll = true;
  // The census read the far page's block last.
  ASSERT_TRUE(reader->ReadPage(far));
  EXPECT_EQ(reader->HeldPage(), far);
  EXPECT_FALSE(reader->ReadPage(20));
  EXPECT_EQ(reader->HeldPage(), -1);
  EXPECT_EQ(Bytes(reader->Page().begin(), reader->Page().end()),
            Bytes(static_cast<std::size_t>(m.image.PageSize()), 0));
  image.failAll = false;
  EXPECT_TRUE(reader->ReadPage(20));
  EXPECT_EQ(Bytes(reader->Page().begin(), reader->Page().end()), m.image.PageBytes(20));
}

// Where no block can be read, every page is read alone: the census, the rows and the pages are
// those of a reader that reads page by page.
TEST_P(BlockRead, PagesOfABlockThatCannotBeReadAreReadAlone) {
  ManyPages m(GetParam());
  OpenedImage alone(m.image);
  auto reader = NewReader(GetParam());
  auto source = std::make_unique<Failing>(m.image.Source(), static_cast<std::size_t>(m.image.PageSize()));
  source->failBlocks = true;
  ASSERT_TRUE(reader->OpenSource(std::move(source)));
  const TableDefPageList expected = alone.reader->ScanPages();
  const TableDefPageList got = reader->ScanPages();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, *expected);
  EXPECT_EQ(reader->PageOwners(), alone.reader->PageOwners());
  m.table.Install(*alone.reader);
  m.table.Install(*reader);
  EXPECT_EQ(Values(*reader, m.def), Values(*alone.reader, m.def));
  EXPECT_EQ(reader->ShortReads(), 0u);
  for (int p = 1; p < m.image.PageCount(); ++p) {
    ASSERT_TRUE(reader->ReadPage(p));
    EXPECT_EQ(Bytes(reader->Page().begin(), reader->Page().end()), m.image.PageBytes(p)) << "page " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, BlockRead, ::testing::Values(3, 4));

}  // namespace
