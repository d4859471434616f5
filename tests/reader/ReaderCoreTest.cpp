// The reader object, its source file, and the RC4 routines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/Utf.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/Rc4.h"
#include "reader/SourceFile.h"
#include "support/Layers.h"
#include "support/image/ImageBuilder.h"
#include "support/image/TempDir.h"

namespace {

// Converts paths built as UTF-8 into the UTF-16 strings that OpenSourceFile takes.
std::u16string U(const std::string& s) { return base::Utf8ToUtf16(s); }

TEST(ReaderObject, FreshReaderHasItsStartingState) {
  // Both generations are checked: a generation-3 reader starts with a 2048-byte page buffer and
  // page size, and a generation-4 reader with 4096; its counters all start at zero.
  for (int generation : {3, 4}) {
    auto reader = NewReader(generation);
    EXPECT_EQ(reader->CurrentPage(), 0);
    EXPECT_EQ(reader->ColumnCount(), 0);
    EXPECT_EQ(reader->PageCount(), 0u);
    EXPECT_EQ(reader->Page().size(), generation == 3 ? 2048u : 4096u);
    EXPECT_EQ(reader->PageSize(), generation == 3 ? 2048 : 4096);
    // Nothing can be read before the file is opened and counted.
    EXPECT_FALSE(reader->ReadPage(1));
    // With no source open, the page scan has nothing to walk and returns a null list.
    EXPECT_EQ(reader->ScanPages(), nullptr);
  }
}

TEST(ReaderObject, FreeBufferTakesOnlyWhatExists) {
  Mdb_Info reader;
  // A null pointer is refused. A block from std::malloc is taken and freed, so the test does not
  // free it itself.
  EXPECT_FALSE(reader.FreeBuffer(nullptr));
  EXPECT_TRUE(reader.FreeBuffer(std::malloc(16)));
}

TEST(ReaderObject, OpenSourceFileRefusesWhatIsNotAFreeFile) {
  TempDir dir;
  ImageBuilder image(4);
  image.AddBlankPage();
  ASSERT_TRUE(image.WriteTo(dir.File("a.mdb")));
  // A directory with a database-like name, so the path exists but is not a file that can be
  // opened.
  std::filesystem::create_directory(dir.File("folder.mdb"));

  Mdb_Info first;
  EXPECT_FALSE(first.OpenSourceFile(U(dir.File("missing.mdb"))));
  EXPECT_FALSE(first.OpenSourceFile(U(dir.File("folder.mdb"))));
  EXPECT_FALSE(first.OpenSourceFile(u""));
  ASSERT_TRUE(first.OpenSourceFile(U(dir.File("a.mdb"))));

  // The file is held exclusively while the first reader has it.
  Mdb3_Info second;
  EXPECT_FALSE(second.OpenSourceFile(U(dir.File("a.mdb"))));
  SourceFile probe;
  EXPECT_FALSE(probe.Open(dir.File("a.mdb")));

  // A failed open leaves the file the reader holds in place.
  EXPECT_FALSE(first.OpenSourceFile(U(dir.File("missing.mdb"))));
  ASSERT_TRUE(first.HasSource());
  // The held file keeps its two-page length from a.mdb, so the failed open above did not replace
  // or truncate it.
  EXPECT_EQ(first.SourceLength(), static_cast<std::uint64_t>(2 * image.PageSize()));

  // Letting the file go releases its lock.
  first.ReleaseSource().reset();
  // Once the first reader's source is reset, a reader of the other generation can take the same
  // file.
  EXPECT_TRUE(second.OpenSourceFile(U(dir.File("a.mdb"))));
}

// The file and an image in memory give the same bytes: a read inside them whole,
// one across their end short, one at or beyond their end nothing.
TEST(ByteSources, ReadsStopAtTheEnd) {
  Bytes bytes(100);
  // The bytes run 1..100, so every position holds a distinct, nonzero value that marks where it
  // came from.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("b.bin"), std::string(bytes.begin(), bytes.end())));
  SourceFile file;
  ASSERT_TRUE(file.Open(dir.File("b.bin")));
  const MemorySource memory(bytes);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    std::int64_t got;
  };
  // Worked cases: offset 95 with size 10 leaves bytes 95..99, so 5. An offset two below the 64-bit
  // maximum would overflow offset + size and must still give 0. A 200-byte request over 100 bytes
  // gives all 100.
  const Case cases[] = {{0, 10, 10},  {90, 10, 10},      {95, 10, 5}, {99, 4, 1},   {100, 4, 0},
                        {5000, 4, 0}, {~0ull - 2, 4, 0}, {0, 0, 0},   {0, 200, 100}};
  for (const ByteSource* source : {static_cast<const ByteSource*>(&file), static_cast<const ByteSource*>(&memory)}) {
    EXPECT_EQ(source->Length(), 100u);
    for (const Case c : cases) {
      Bytes out(c.size, 0xEE);
      const std::int64_t got = source->ReadAt(c.offset, out);
      // A file cannot seek past the largest signed 64-bit position, so there it may report an
      // error (negative) instead of 0.
      if (source == &file && c.offset > static_cast<std::uint64_t>(INT64_MAX)) {
        EXPECT_LE(got, 0) << c.offset;  // no such position in a file
        continue;
      }
      ASSERT_EQ(got, c.got) << "offset " << c.offset << " size " << c.size;
      // Only the bytes the read reports are compared, each against the source byte at the same
      // offset.
      for (std::int64_t i = 0; i < got; ++i) {
        EXPECT_EQ(out[static_cast<std::size_t>(i)],
                  bytes[static_cast<std::size_t>(c.offset) + static_cast<std::size_t>(i)]);
      }
    }
  }
}

TEST(ReaderObject, OpenSourceTakesOnlyASource) {
  ImageBuilder image(4);
  image.AddTableDefPage();
  Mdb_Info reader;
  EXPECT_FALSE(reader.OpenSource(nullptr));
  ASSERT_TRUE(reader.OpenSource(image.Source()));
  // The null source is refused without dropping the open image, so the scan below still finds the
  // definition page.
  EXPECT_FALSE(reader.OpenSource(nullptr));  // keeps the image it has
  const TableDefPageList list = reader.ScanPages();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::int32_t>{1}));
}

TEST(ReaderObject, PageListOutlivesTheReader) {
  ImageBuilder image(3);
  image.AddTableDefPage();
  image.AddTableDefPage();
  TableDefPageList list;
  {
    Mdb3_Info reader;
    ASSERT_TRUE(reader.OpenSource(image.Source()));
    list = reader.ScanPages();
  }
  // The list was taken while the reader lived, and it still holds pages 1 and 2 after that reader
  // is destroyed.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::int32_t>{1, 2}));
}

TEST(Rc4, MatchesThePublishedVectors) {
  struct Case {
    std::string key, plain, cipherHex;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    Rc4State state;
    Rc4KeySchedule(state, std::span(reinterpret_cast<const std::uint8_t*>(c.key.data()), c.key.size()));
    std::vector<std::uint8_t> buf(c.plain.begin(), c.plain.end());
    // Two calls continue the same keystream.
    const std::size_t half = buf.size() / 2;
    // The text is split in half, for example 4 and 5 bytes for "Plaintext". The result must equal
    // one pass, so the state carries the keystream position between calls.
    Rc4Crypt(state, std::span(buf.data(), half));
    Rc4Crypt(state, std::span(buf.data() + half, buf.size() - half));
    std::string hex;
    char tmp[3];
    for (auto b : buf) {
      // Each byte becomes two lowercase hex digits; tmp holds those two digits and the terminator.
      std::snprintf(tmp, sizeof tmp, "%02x", b);
      hex += tmp;
    }
    EXPECT_EQ(hex, c.cipherHex) << c.key;
  }
}

}  // namespace
