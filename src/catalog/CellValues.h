#pragma once
// How the catalog layer reads a system table's cells: as the record grid shows them (the
// reader's display text), with numbers read back from that text (CellNumber.h).

#include <cstdint>
#include <string>

#include "catalog/CellNumber.h"
#include "reader/RowCell.h"

namespace reader {
class MdbParent;
}  // namespace reader

namespace catalog {

// The reader's display text of a cell (empty for a column below 0 or no row); like the
// reader's CellText it releases the cell's bytes.
std::u16string CellDisplayText(reader::MdbParent& reader, std::int32_t column, reader::Row* cells, std::int32_t page);

}  // namespace catalog
