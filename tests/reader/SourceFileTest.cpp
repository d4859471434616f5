// The damaged file read from disk: a file cut short by another program after it
// was opened gives nothing for the lost bytes (short reads, no signal), and an
// enciphered file read from disk still deciphers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "RowTestSupport.h"
#include "base/Utf.h"
#include "reader/RowCursor.h"
#include "reader/SourceFile.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"

namespace {

Bytes PageOf(MdbParent& reader) { return Bytes(reader.Page().begin(), reader.Page().end()); }

// Bytes read at an offset whose range crosses the cut, lies before it or after
// it: what the file still holds, then nothing.
TEST(SourceFileReads, AFileCutShortAfterOpeningReadsShortWithoutASignal) {
  constexpr std::size_t kLength = 64 * 1024;
  Bytes bytes(kLength);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  TempDir dir;
  const std::string path = dir.File("cut.bin");
  ASSERT_TRUE(WriteWholeFile(path, std::string(bytes.begin(), bytes.end())));
  SourceFile file;
  ASSERT_TRUE(file.Open(path));
  Bytes out(4096);
  ASSERT_EQ(file.ReadAt(8192, out), 4096);  // read before the cut

  // Cut to a length that is no multiple of any page size.
  const std::uint64_t cut = 3 * 4096 + 1000;
  std::filesystem::resize_file(path, cut);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    std::int64_t got;
  };
  // The first read stays inside the memory page the cut falls in.
  const Case cases[] = {{cut - 10, 20, 10}, {0, 4096, 4096},      {8192, 4096, 4096},  {cut - 100, 4096, 100},
                        {cut, 10, 0},       {12 * 4096, 4096, 0}, {kLength - 1, 1, 0}, {3 * 4096, 4096, 1000}};
  for (const Case c : cases) {
    Bytes got(c.size, 0xEE);
    ASSERT_EQ(file.ReadAt(c.offset, got), c.got) << "offset " << c.offset;
    for (std::int64_t i = 0; i < c.got; ++i) {
      ASSERT_EQ(got[static_cast<std::size_t>(i)],
                bytes[static_cast<std::size_t>(c.offset) + static_cast<std::size_t>(i)]);
    }
  }
  // Grown again past its first length: the new bytes are read from the file.
  std::filesystem::resize_file(path, kLength + 4096);
  Bytes tail(4096, 0xEE);
  EXPECT_EQ(file.ReadAt(kLength, tail), 4096);
  EXPECT_EQ(tail, Bytes(4096, 0));
}

// A file of many megabytes read page by page, and read again: every read gives the file's
// bytes.
TEST(SourceFileReads, ALongFileReadTwiceGivesItsBytesEachTime) {
  constexpr std::size_t kLength = 12 * 1024 * 1024 + 3000;
  std::string bytes(kLength, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 9);
  TempDir dir;
  const std::string path = dir.File("long.bin");
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  SourceFile file;
  ASSERT_TRUE(file.Open(path));
  Bytes page(4096);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint64_t at = 0; at < kLength; at += page.size()) {
      const auto expected = static_cast<std::int64_t>(std::min<std::uint64_t>(page.size(), kLength - at));
      ASSERT_EQ(file.ReadAt(at, page), expected) << "offset " << at;
      ASSERT_EQ(std::memcmp(page.data(), bytes.data() + at, static_cast<std::size_t>(expected)), 0) << "offset " << at;
    }
  }
}

class FileReader : public ::testing::TestWithParam<int> {};

// A second reader on a second descriptor of the file, with the first one's census: it reads
// every page as the first does (an enciphered file, after junk in front of it or not), also
// once the first is gone. The lock stays the first one's: it holds while the first is open,
// whatever the second does, and goes with it.
TEST_P(FileReader, ASecondReaderOnTheSameFileReadsAsTheFirstAndLeavesItTheLock) {
  ImageBuilder image(GetParam());
  image.AddTableDefPage(0, Bytes(40, 0x11));
  image.AddDataPage(1, {{Bytes(50, 0x22)}, {Bytes(10, 0x33)}});
  image.AddOtherPage(4);
  image.EncodePages(0x12345678);
  for (const Bytes& junk : {Bytes{}, Bytes(100, 0x5A)}) {
    SCOPED_TRACE(junk.size());
    TempDir dir;
    const std::string path = dir.File("enc.mdb");
    ASSERT_TRUE(image.WriteTo(path, junk));
    auto first = NewReader(GetParam());
    first->SetDatabaseKey(image.StoredKey());
    ASSERT_TRUE(first->OpenSourceFile(base::Utf8ToUtf16(path)));
    ASSERT_NE(first->ScanPages(), nullptr);
    auto second = NewReader(GetParam());
    ASSERT_TRUE(second->OpenSource(first->Source()->OpenAgain()));
    second->CopyCensusOf(*first);
    EXPECT_EQ(second->BaseOffset(), first->BaseOffset());
    std::vector<Bytes> pages;
    for (int p = 1; p < image.PageCount(); ++p) {
      ASSERT_TRUE(first->ReadPage(p));
      ASSERT_TRUE(second->ReadPage(p));
      pages.push_back(PageOf(*first));
      EXPECT_EQ(PageOf(*second), pages.back()) << "page " << p;
    }

    SourceFile other;
    auto another = NewReader(GetParam());
    ASSERT_TRUE(another->OpenSource(first->Source()->OpenAgain()));
    another.reset();
    EXPECT_FALSE(other.Open(path));
    EXPECT_EQ(other.Failure(), SourceFile::OpenFailure::Locked);
    first.reset();
    EXPECT_TRUE(other.Open(path));
    other.Close();
    for (int p = 1; p < image.PageCount(); ++p) {
      ASSERT_TRUE(second->ReadPage(p));
      EXPECT_EQ(PageOf(*second), pages[static_cast<std::size_t>(p - 1)]) << "page " << p;
    }
  }
}

// A table on several data pages; the file loses its last three pages while the
// table is walked. The walk gives the rows of the pages that are left, the lost
// pages read as nothing and are counted as short reads, and no signal ends the
// process. The next walk looks at the file's length again and leaves them out.
TEST_P(FileReader, PagesCutOffDuringAWalkGiveNothingAndCountAsShort) {
  ImageBuilder image(GetParam());
  SyntheticTable table(GetParam(), {RowColumn{TypeCode(ColumnType::LongInteger), true, 4}});
  const int def = image.AddTableDefPage();
  std::vector<int> dataPages;
  for (int i = 0; i < 6; ++i) dataPages.push_back(image.AddDataPage(def, {{table.Row({I32Bytes(i)})}}));
  TempDir dir;
  const std::string path = dir.File("cut.mdb");
  ASSERT_TRUE(image.WriteTo(path));

  auto reader = NewReader(GetParam());
  ASSERT_TRUE(reader->OpenSourceFile(base::Utf8ToUtf16(path)));
  ASSERT_NE(reader->ScanPages(), nullptr);
  table.Install(*reader);
  const auto pageSize = static_cast<std::uint64_t>(image.PageSize());

  std::vector<std::int32_t> values;
  RowCursor rows(*reader, def);
  ASSERT_TRUE(rows.Next());
  values.push_back(i32le(rows.Cells()[0].Bytes(4), 0));
  std::filesystem::resize_file(path, pageSize * static_cast<std::uint64_t>(dataPages[3]));
  while (rows.Next()) values.push_back(i32le(rows.Cells()[0].Bytes(4), 0));
  EXPECT_EQ(values, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(reader->ShortReads(), 3u);
  EXPECT_FALSE(reader->SourceChange().empty());

  values.clear();
  for (RowCursor again(*reader, def); again.Next();) values.push_back(i32le(again.Cells()[0].Bytes(4), 0));
  EXPECT_EQ(values, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(reader->ShortReads(), 3u);
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(reader->ReadPage(dataPages[static_cast<std::size_t>(i)]));
}

// An enciphered file read from disk: every page deciphers as it does from memory.
TEST_P(FileReader, AnEncipheredFileOnDiskDeciphers) {
  ImageBuilder image(GetParam());
  image.AddTableDefPage(0, Bytes(40, 0x11));
  image.AddDataPage(1, {{Bytes(50, 0x22)}, {Bytes(10, 0x33)}});
  image.AddOtherPage(4);
  image.AddBlankPage();
  ImageBuilder plain = image;
  image.EncodePages(0x12345678);
  TempDir dir;
  const std::string path = dir.File("enc.mdb");
  ASSERT_TRUE(image.WriteTo(path));
  auto reader = NewReader(GetParam());
  reader->SetDatabaseKey(image.StoredKey());
  ASSERT_TRUE(reader->OpenSourceFile(base::Utf8ToUtf16(path)));
  ASSERT_NE(reader->ScanPages(), nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    for (int p = 1; p < image.PageCount(); ++p) {
      ASSERT_TRUE(reader->ReadPage(p));
      EXPECT_EQ(PageOf(*reader), plain.PageBytes(p)) << "page " << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, FileReader, ::testing::Values(3, 4));

}  // namespace
