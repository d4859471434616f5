// Reading pages: the page range, short reads, and telling plain pages from
// enciphered ones.

#include <gtest/gtest.h>

#include <algorithm>

#include "ReaderTestSupport.h"
#include "reader/Rc4.h"
#include "support/Layers.h"

namespace {

Bytes PageOf(MdbParent& reader) { return Bytes(reader.Page().begin(), reader.Page().end()); }

void Encipher(Bytes& page, std::uint32_t key) { Rc4CryptWithKey32(key, page); }

class PageRead : public ::testing::TestWithParam<int> {};

TEST_P(PageRead, OnlyWholePagesAfterTheHeaderAreRead) {
  ImageBuilder image(GetParam());
  image.AddDataPage(2);
  image.AddTableDefPage();
  image.AddDataPage(2);
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  ASSERT_EQ(f.reader->PageCount(), 4u);
  struct Case {
    std::int32_t page;
    bool ok;
  };
  for (const Case c : {Case{0, false}, Case{-1, false}, Case{-70000, false}, Case{1, true}, Case{3, true},
                       Case{4, false}, Case{5, false}, Case{0x7FFFFFFF, false}}) {
    EXPECT_EQ(f.reader->ReadPage(c.page), c.ok) << "page " << c.page;
  }
}

// An image that can lose its end while a reader holds it, as a file can.
class ShrinkingImage final : public ByteSource {
 public:
  explicit ShrinkingImage(Bytes bytes) : m_length(bytes.size()), m_image(std::move(bytes)) {}
  void CutTo(std::uint64_t length) { m_length = std::min(length, m_length); }
  std::optional<std::uint64_t> Length() const override { return m_length; }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
    if (offset >= m_length) return 0;
    return m_image.ReadAt(
        offset, buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_length - offset))));
  }

 private:
  std::uint64_t m_length;
  MemorySource m_image;
};

TEST_P(PageRead, ATruncatedPageReadsWithZerosAndNothingOfThePreviousPage) {
  ImageBuilder image(GetParam());
  const int full = image.AddDataPage(2, {{Bytes(300, 0xAB)}});
  const int last = image.AddDataPage(2, {{Bytes(300, 0xCD)}});
  auto reader = NewReader(GetParam());
  auto source = std::make_unique<ShrinkingImage>(image.Image());
  ShrinkingImage& file = *source;
  ASSERT_TRUE(reader->OpenSource(std::move(source)));
  ASSERT_NE(reader->ScanPages(), nullptr);
  const auto size = static_cast<std::size_t>(image.PageSize());
  // The file loses the second half of its last page after the census.
  file.CutTo(size * static_cast<std::size_t>(last) + size / 2);

  ASSERT_TRUE(reader->ReadPage(full));
  EXPECT_EQ(reader->Page()[size - 1], 0xAB);
  ASSERT_TRUE(reader->ReadPage(last));
  const Bytes page = PageOf(*reader);
  EXPECT_EQ(page[0], 1);
  EXPECT_TRUE(std::all_of(page.begin() + image.PageSize() / 2, page.end(), [](auto b) { return b == 0; }));
}

TEST_P(PageRead, PagesOfAFileThatIsNotEncodedComeBackAsStored) {
  for (std::uint32_t storedKey : {0u, kFirstPageKeyMask}) {
    ImageBuilder image(GetParam());
    image.SetStoredKey(storedKey);
    const int index = image.AddOtherPage(4);
    const int odd = image.AddBlankPage();
    image.PageBytes(odd)[0] = 3;
    image.PageBytes(odd)[100] = 0x77;
    OpenedImage f(image);
    ASSERT_NE(f.reader->ScanPages(), nullptr);
    for (int p : {index, odd}) {
      ASSERT_TRUE(f.reader->ReadPage(p));
      EXPECT_EQ(PageOf(*f.reader), image.PageBytes(p)) << "key " << storedKey << " page " << p;
    }
  }
}

TEST_P(PageRead, EncodedPagesDecipher) {
  ImageBuilder image(GetParam());
  image.AddTableDefPage(0, Bytes(40, 0x11));
  image.AddDataPage(1, {{Bytes(50, 0x22)}, {Bytes(10, 0x33)}});
  image.AddOtherPage(4);
  image.AddBlankPage();
  const ImageBuilder plain = image;
  image.EncodePages(0x12345678);
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  for (int p = 1; p < image.PageCount(); ++p) {
    ASSERT_TRUE(f.reader->ReadPage(p));
    EXPECT_EQ(PageOf(*f.reader), const_cast<ImageBuilder&>(plain).PageBytes(p)) << "page " << p;
  }
}

// Ciphertext can begin with 1 or 2; such a page is still deciphered when its
// stored bytes do not read as a page.
TEST_P(PageRead, CiphertextStartingLikeAPageIsDeciphered) {
  ImageBuilder image(GetParam());
  const int page = image.AddDataPage(1, {{Bytes(64, 0x5A)}});
  const Bytes plainPage = image.PageBytes(page);
  std::uint32_t storedKey = 1;
  for (;; ++storedKey) {
    Bytes c = plainPage;
    Encipher(c, storedKey ^ kFirstPageKeyMask ^ static_cast<std::uint32_t>(page));
    if (c[0] == 1 || c[0] == 2) break;
    ASSERT_LT(storedKey, 100000u);
  }
  image.EncodePages(storedKey);
  ASSERT_TRUE(image.PageBytes(page)[0] == 1 || image.PageBytes(page)[0] == 2);
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  ASSERT_TRUE(f.reader->ReadPage(page));
  EXPECT_EQ(PageOf(*f.reader), plainPage);
}

TEST_P(PageRead, TheSecondKeyIsTriedWhenTheFirstGivesNoPage) {
  ImageBuilder image(GetParam());
  const int page = image.AddDataPage(1, {{Bytes(64, 0x5A)}});
  const Bytes plainPage = image.PageBytes(page);
  const std::uint32_t storedKey = 0x0BADF00D;
  image.SetStoredKey(storedKey);
  Encipher(image.PageBytes(page),
           storedKey ^ kFirstPageKeyMask ^ kSecondPageKeyMask ^ static_cast<std::uint32_t>(page));
  ASSERT_NE(image.PageBytes(page)[0], 1);
  ASSERT_NE(image.PageBytes(page)[0], 2);
  OpenedImage f(image);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  ASSERT_TRUE(f.reader->ReadPage(page));
  EXPECT_EQ(PageOf(*f.reader), plainPage);
}

TEST_P(PageRead, NoPageIsDecipheredWhenPagesDoNotStartAtZero) {
  ImageBuilder image(GetParam());
  image.AddDataPage(1, {{Bytes(64, 0x5A)}});
  image.AddTableDefPage();
  image.EncodePages(0x12345678);
  // Junk in front of the file that is not a header, and less than a page of it.
  const Bytes junk(300, 0xEE);
  OpenedImage f(image, junk);
  ASSERT_NE(f.reader->ScanPages(), nullptr);
  EXPECT_EQ(f.reader->BaseOffset(), 300);
  for (int p = 1; p < image.PageCount(); ++p) {
    ASSERT_TRUE(f.reader->ReadPage(p));
    EXPECT_EQ(PageOf(*f.reader), image.PageBytes(p)) << "page " << p;
  }
}

// The page buffer names the page its bytes are: the page a read gave, no page
// after a read that failed, the same page after a page number out of range (the
// bytes stay), and no page, now or kept from before, once another source is
// opened.
TEST_P(PageRead, TheBufferKnowsWhichPageItHolds) {
  ImageBuilder image(GetParam());
  const int a = image.AddDataPage(1, {{Bytes(64, 0x5A)}});
  const int b = image.AddTableDefPage();
  image.EncodePages(0x12345678);
  auto reader = NewReader(GetParam());
  reader->SetDatabaseKey(image.StoredKey());
  ASSERT_TRUE(reader->OpenSource(image.Source()));
  EXPECT_EQ(reader->HeldPage(), -1);
  ASSERT_NE(reader->ScanPages(), nullptr);

  ASSERT_TRUE(reader->ReadPage(a));
  EXPECT_EQ(reader->HeldPage(), a);
  ASSERT_TRUE(reader->ReadPage(b));
  EXPECT_EQ(reader->HeldPage(), b);
  EXPECT_FALSE(reader->ReadPage(0));
  EXPECT_EQ(reader->HeldPage(), b);

  // A source that can no longer be read: the read fails and holds no page.
  class Unreadable final : public ByteSource {
   public:
    std::optional<std::uint64_t> Length() const override { return 1u << 20; }
    std::int64_t ReadAt(std::uint64_t, std::span<std::uint8_t>) const override { return -1; }
  };
  ASSERT_TRUE(reader->ReadPage(a));
  ASSERT_TRUE(reader->LoadPage(b));  // kept from before: no read
  EXPECT_EQ(reader->HeldPage(), b);
  ASSERT_TRUE(reader->OpenSource(std::make_unique<Unreadable>()));
  EXPECT_EQ(reader->HeldPage(), -1);
  EXPECT_FALSE(reader->ReadPage(a));
  EXPECT_EQ(reader->HeldPage(), -1);
  // Neither page comes back from the buffer once their source is gone.
  EXPECT_FALSE(reader->LoadPage(a));
  EXPECT_FALSE(reader->LoadPage(b));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, PageRead, ::testing::Values(3, 4));

}  // namespace
