#pragma once
// A file for the long-value tests: page 1 is the table's definition and page 2 its data page;
// long-value pages are added from page 3 on.

#include <memory>
#include <vector>

#include "RowTestSupport.h"
#include "support/Layers.h"
#include "support/image/LongValueBuilder.h"

constexpr int kTablePage = 1;
constexpr int kDataPage = 2;

struct LongValueImage {
  ImageBuilder image;
  LongValuePages pages{image};

  explicit LongValueImage(int generation) : image(generation) {
    image.AddTableDefPage();
    image.AddBlankPage();
  }
  int Generation() const { return image.Generation(); }
  // The most data a chain record can hold on a page of its own.
  std::size_t RecordRoom() const { return Generation() == 3 ? 2048 - 12 - 4 : 4096 - 16 - 4; }

  // Writes the long-value pages and the rows, and opens the image with the
  // table's columns installed and its data page selected. With counts, the image
  // is read through a CountingImage, which *counts then points to.
  std::unique_ptr<OpenedImage> Open(const SyntheticTable& table, const std::vector<StoredRow>& rows,
                                    CountingImage** counts = nullptr) {
    pages.Write();
    image.PutDataPage(kDataPage, kTablePage, rows);
    auto opened =
        counts != nullptr ? std::make_unique<OpenedImage>(image, *counts) : std::make_unique<OpenedImage>(image);
    EXPECT_NE(opened->reader->ScanPages(), nullptr);
    table.Install(*opened->reader);
    EXPECT_TRUE(opened->reader->SelectDataPage(kTablePage, 1));
    return opened;
  }
};
