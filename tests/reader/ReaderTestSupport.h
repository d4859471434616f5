#pragma once
// Opening synthetic images with a reader, for the reader's tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/Utf.h"
#include "reader/MdbParent.h"
#include "support/Layers.h"
#include "support/image/ImageBuilder.h"
#include "support/image/ReaderFakes.h"
#include "support/image/TempDir.h"

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

// An image that counts how often each of its pages is read.
class CountingImage final : public ByteSource {
 public:
  CountingImage(std::unique_ptr<ByteSource> image, std::size_t pageSize)
      : m_image(std::move(image)), m_pageSize(pageSize) {}
  std::optional<std::uint64_t> Length() const override { return m_image->Length(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
    ++reads[offset / m_pageSize];
    return m_image->ReadAt(offset, buffer);
  }
  mutable std::map<std::uint64_t, int> reads;

 private:
  std::unique_ptr<ByteSource> m_image;
  std::size_t m_pageSize;
};

// A reader over an image held in memory (with optional junk around it), with
// its frame and progress recorder attached; the census is left to the test.
struct OpenedImage {
  std::unique_ptr<MdbParent> reader;
  FakeReaderFrame frame;
  RecordingProgress progress;

  explicit OpenedImage(const ImageBuilder& image, const Bytes& prefix = {}, const Bytes& suffix = {},
                       long stopAfterPolls = -1)
      : frame(stopAfterPolls) {
    Open(image, image.Source(prefix, suffix));
  }
  // The image read through a CountingImage, which counts then points to.
  OpenedImage(const ImageBuilder& image, CountingImage*& counts) {
    auto source = std::make_unique<CountingImage>(image.Source(), static_cast<std::size_t>(image.PageSize()));
    counts = source.get();
    Open(image, std::move(source));
  }

 private:
  void Open(const ImageBuilder& image, std::unique_ptr<ByteSource> source) {
    reader = NewReader(image.Generation());
    reader->SetDatabaseKey(image.StoredKey());
    EXPECT_TRUE(reader->OpenSource(std::move(source)));
    reader->SetFrame(&frame);
    reader->SetProgressSink(&progress);
  }
};
