#pragma once
// Synthetic tables with rows on a data page, opened with a reader that has the
// table's columns installed and the data page selected.

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "support/Layers.h"
#include "support/image/RowBuilder.h"

// Page 1 is the table's definition, page 2 its data page holding the rows.
inline std::unique_ptr<OpenedImage> OpenRows(const SyntheticTable& table, const std::vector<StoredRow>& rows) {
  ImageBuilder image(table.Generation());
  const int tablePage = image.AddTableDefPage();
  image.AddDataPage(static_cast<std::uint32_t>(tablePage), rows);
  auto opened = std::make_unique<OpenedImage>(image);
  EXPECT_NE(opened->reader->ScanPages(), nullptr);
  table.Install(*opened->reader);
  EXPECT_TRUE(opened->reader->SelectDataPage(tablePage, 1));
  return opened;
}

// The value bytes of a cell, without the zero bytes that follow them.
inline Bytes CellBytes(const RowCell& cell) {
  const auto bytes = cell.Bytes(cell.length);
  return Bytes(bytes.begin(), bytes.end());
}

inline std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }
