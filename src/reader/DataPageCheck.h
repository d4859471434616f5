#pragma once
// Telling a data page by its fields when its type byte is damaged.
//
// One flipped byte at the start of a data page would otherwise lose every row on
// it. The page census takes such a page for a data page when this check passes
// and its owner field names a table-definition page the census found; ReadPage
// scores a deciphered page the same way, so that an encoded data page with a
// damaged type byte is still deciphered. The check is strict enough that index,
// usage-map and long-value pages, and pages a table has given back, never pass.

#include <cstdint>

#include "reader/Bytes.h"

namespace reader {

// Whether a row that starts at `start` begins with a column count a row can have:
// 1 to 255 (one byte in the older generation, two bytes in the newer). A row
// without one cannot be decoded.
bool RowColumnCountSound(ByteView page, std::int64_t start, bool olderGeneration);

// Whether the page's fields other than its type byte and owner read as a data
// page of the generation whose row count lies at rowCountAt (8 or 12):
//   - byte 1 is 1;
//   - the row count is at least 1 and its row-offset table lies in the page;
//   - the rows' start offsets (the low 13 bits of the entries) descend from the
//     page end, none running into the row-offset table, and at least one row has
//     bytes;
//   - most of the rows with bytes that are neither deleted nor the stub of a
//     moved row (more than half of them) begin with a sound column count
//     (RowColumnCountSound): a few damaged rows do not cost the page its other
//     rows, which are read as any data page's; the damaged ones are reported as
//     rows that could not be read when the page is read.
bool DataPageFieldsSound(ByteView page, std::int64_t rowCountAt);

}  // namespace reader
