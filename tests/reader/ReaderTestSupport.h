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

// A reader over an image held in memory (with optional junk around it), with
// its frame and progress recorder attached; the census is left to the test.
struct OpenedImage {
  std::unique_ptr<MdbParent> reader;
  FakeReaderFrame frame;
  RecordingProgress progress;

  explicit OpenedImage(const ImageBuilder& image, const Bytes& prefix = {}, const Bytes& suffix = {},
                       long stopAfterPolls = -1)
      : frame(stopAfterPolls) {
    reader = NewReader(image.Generation());
    reader->SetDatabaseKey(image.StoredKey());
    EXPECT_TRUE(reader->OpenSource(image.Source(prefix, suffix)));
    reader->SetFrame(&frame);
    reader->SetProgressSink(&progress);
  }
};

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
