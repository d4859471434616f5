// Rows of a data page: finding a row through the page's row-offset table, and
// splitting it into column values by the row layout of each generation.
//
// Every position taken from the page is checked against the row it belongs to
// (all arithmetic in signed 64 bits): a value, the null mask, the variable count
// and the variable-offset table are only read where they lie inside the row.

#include <algorithm>
#include <array>

#include "reader/DataPageCheck.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"

namespace reader {

namespace {

// Where a row lies in its page, as its row-offset entry says.
struct RowExtent {
  std::int64_t start = 0;
  std::int64_t end = 0;  // offset of the row's last byte
  bool deleted = false;
  bool movedStub = false;
};

RowExtent OlderExtent(std::int32_t index, std::uint16_t entry, std::uint16_t previous) {
  RowExtent r;
  r.movedStub = (entry & kRowDeleted) == kRowMovedStub;
  r.deleted = (entry & kRowDeleted) == kRowDeleted || (entry & kOlderDeletedBits) != 0;
  constexpr std::int64_t kPageSize = OlderLayout::kPageSize;
  r.start = entry & OlderLayout::kRowStartBits;
  if (index == 0) {
    r.end = kPageSize - 1;
  } else {
    r.end = static_cast<std::int64_t>(previous & kRecordOffsetBits) - 1;
    if (r.end > kPageSize - 1) r.end %= kPageSize;
  }
  return r;
}

RowExtent NewerExtent(std::int32_t index, std::uint16_t entry, std::uint16_t previous) {
  RowExtent r;
  r.movedStub = (entry & kRowDeleted) == kRowMovedStub;
  r.deleted = (entry & kRowDeleted) == kRowDeleted;
  constexpr std::int64_t kPageSize = NewerLayout::kPageSize;
  if ((entry & kRowMovedStub) != 0 || entry > kPageSize) {
    r.start = entry & NewerLayout::kRowStartBits;
  } else {
    r.start = entry;
  }
  if (index == 0) {
    r.end = kPageSize - 1;
  } else {
    r.end = static_cast<std::int64_t>(previous) - 1;
    if ((r.end & kRowMovedStub) != 0) {
      r.end &= NewerLayout::kRowStartBits;
    } else if (r.end > kPageSize) {
      r.end %= kPageSize;
    }
  }
  return r;
}

// A copy of len bytes of the page from offset, followed by `padding` zero bytes,
// when they lie inside [low, high); otherwise nothing is copied.
[[gnu::always_inline]] inline bool CopyValue(RowCell& cell, ByteView page, std::int64_t offset, std::int64_t len,
                                             std::int64_t low, std::int64_t high, std::size_t padding) {
  if (len <= 0 || offset < low || offset > high || len > high - offset || !InRange(page, offset, len)) return false;
  // One allocation at most (none where the cell's storage has room): the value
  // and its zero bytes.
  cell.data.AssignPadded(page.data() + offset, static_cast<std::size_t>(len), padding,
                         page.size() - static_cast<std::size_t>(offset));
  return true;
}

// The column's bit of the row's null mask: set means a value (and, for a yes/no
// column, true). A column whose bit lies outside the mask is null.
bool MaskBitSet(ByteView page, std::int64_t maskStart, std::int64_t maskLen, std::uint16_t columnNumber) {
  const std::int64_t byte = columnNumber / 8;
  if (byte >= maskLen) return false;
  return (u8at(page, maskStart + byte) >> (columnNumber % 8) & 1) != 0;
}

// A row of n cells with their column index and fixed-length flag and nothing
// else, in the storage of `spare` when there is one (a row given back to be
// filled again); `then` is given each cell with its column's descriptor as soon
// as the cell is made (a decoder's first look at the row, in the same pass).
struct NothingMore {
  template <class Descriptor>
  void operator()(RowCell&, const Descriptor&) const {}
};
template <class ColumnList, class Then = NothingMore>
RowPtr NewCells(const ColumnList& columns, std::int32_t n, RowPtr spare, Then then = {}) {
  RowPtr row = spare ? std::move(spare) : std::make_unique<Row>();
  row->resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    RowCell& cell = (*row)[static_cast<std::size_t>(i)];
    const auto& descriptor = columns[static_cast<std::size_t>(i)].descriptor;
    cell.data.Reuse();
    cell.length = 0;
    cell.isNull = 0;
    cell.isFixed = descriptor.isFixed() ? 1 : 0;
    cell.pageOffset = 0;
    cell.columnIndex = static_cast<std::int16_t>(i);
    cell.rowDeleted = 0;
    then(cell, descriptor);
  }
  return row;
}

void ClearValue(RowCell& cell) {
  cell.data.clear();
  cell.length = 0;
  cell.pageOffset = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Both generations.

std::int32_t MdbParent::RowColumnCount() const {
  const std::size_t listed = Generation() == 3 ? m_columns3.size() : m_columns.size();
  const std::uint16_t declared = Generation() == 3 ? m_tableDef3.columnCount() : m_tableDef.columnCount();
  return static_cast<std::int32_t>(std::min<std::size_t>(declared, listed));
}

bool MdbParent::FreeBuffer(RowCell& cell) {
  if (!cell.HasData()) return false;
  cell.data.clear();
  return true;
}

bool MdbParent::FreeBuffer(RowPtr& row) {
  if (!row) return false;
  for (RowCell& cell : *row) FreeBuffer(cell);
  row.reset();
  return true;
}

RowPtr MdbParent::ReadRow(std::int32_t index) {
  // An index whose row-offset entry lies beyond the page has no row, whatever the
  // page holds.
  const std::int64_t entryAt = static_cast<std::int64_t>(RowCountOffset()) + 2 + 2 * static_cast<std::int64_t>(index);
  if (index < 0 || entryAt + 2 > PageSize()) return nullptr;
  if (!LoadPage(m_currentPage)) return nullptr;
  m_damageRowPage = m_currentPage;
  m_damageRowSlot = index;
  const ByteView page = Page();
  const std::uint16_t entry = u16le(page, entryAt);
  const std::uint16_t previous = u16le(page, entryAt - 2);
  const RowExtent extent =
      Generation() == 3 ? OlderExtent(index, entry, previous) : NewerExtent(index, entry, previous);

  // A stub left behind by a moved row holds no row: the row is read at its new
  // place, where it is live.
  if (extent.movedStub) return nullptr;

  // A row lies between its own row-offset entry and the page end.
  const bool inPage = extent.start >= entryAt + 2 && extent.start <= extent.end && extent.end < PageSize();
  // On a page taken for a data page although its type byte is damaged, a live row
  // that does not begin with a sound column count is damage, not a row.
  const bool damagedRow = inPage && !extent.deleted && page[kPageTypeAt] != PageTypeByte(PageType::Data) &&
                          !RowColumnCountSound(page, extent.start, Generation() == 3);
  RowPtr cells;
  m_rowLosses.clear();
  if (damagedRow) {
    // Reported below as a row that could not be read.
  } else if (inPage) {
    cells = DecodeRow(extent.start, extent.end);
  } else if (extent.deleted) {
    // A deleted row whose space was taken back: it is there, without values.
    const std::int32_t n = RowColumnCount();
    if (n > 0) {
      cells = Generation() == 3 ? NewCells(m_columns3, n, std::move(m_spareRow))
                                : NewCells(m_columns, n, std::move(m_spareRow));
      for (RowCell& cell : *cells) cell.isNull = 1;
    }
  }
  if (cells && !cells->empty()) {
    if (extent.deleted) cells->front().rowDeleted = 1;
    // What is missing of a deleted row's values is no damage: the space of a
    // deleted row is free for others.
    if (!extent.deleted) {
      for (const DamageEvent& loss : m_rowLosses) {
        ReportRowDamage(loss.kind, loss.column, loss.bytesRead, loss.bytesPromised);
      }
    }
  } else if (RowColumnCount() > 0) {
    // A deleted row counts only where deleted rows are wanted.
    if (!extent.deleted) {
      ReportRowDamage(DamageKind::RowUnreadable, -1);
    } else if (DeletedRowsWanted()) {
      ReportRowDamage(DamageKind::DeletedRowUnreadable, -1);
    }
  }
  return cells;
}

// ---------------------------------------------------------------------------
// Newer generation: a two-byte column count, two-byte offsets from the row start.

RowPtr Mdb_Info::DecodeRow(std::int64_t rowStart, std::int64_t rowEnd) {
  constexpr std::int64_t kFixedAreaAt = NewerLayout::kRowColumnCountSize;
  // A definition of more than kMaxColumns columns is damaged, but its rows are
  // still read: the cells are bounded by the column list.
  const std::int32_t n = RowColumnCount();
  if (n <= 0) return nullptr;
  // The row holds at least its column count, inside the page.
  if (rowStart < 0 || rowEnd >= PageSize() || rowEnd < rowStart + 1) return nullptr;
  if (!LoadPage(m_currentPage)) return nullptr;
  const ByteView page = Page();
  const std::int64_t rowHigh = rowEnd + 1;  // one past the row's last byte

  const std::int64_t c = u16le(page, rowStart);
  const std::int64_t maskLen = c == 0 ? 1 : (c - 1) / 8 + 1;
  const std::int64_t maskStart = rowEnd - maskLen + 1;
  const bool maskInRow = maskStart >= rowStart + kFixedAreaAt;

  // Each cell's null-mask bit and a fixed column's length, as the cells are made.
  std::int32_t varCount = 0;
  RowPtr row = NewCells(m_columns, n, std::move(m_spareRow), [&](RowCell& cell, const ColumnDescriptor& col) {
    cell.isNull = maskInRow && MaskBitSet(page, maskStart, maskLen, col.columnNumber()) ? 0 : 1;
    if (cell.isFixed) {
      cell.length = col.length();
    } else {
      ++varCount;
    }
  });

  // The variable count (its low byte) just below the mask, and the variable-offset
  // table below it, ending with the end-of-data field; all inside the row.
  std::int64_t varLen = 0;
  bool varTableInRow = false;
  if (varCount > 0 && maskInRow) {
    const std::int64_t countAt = rowEnd - maskLen - 1;
    if (countAt >= rowStart + kFixedAreaAt) {
      varLen = u8at(page, countAt);
      const std::int64_t endOfDataAt = rowEnd - maskLen - 2 * varLen - 3;
      varTableInRow = endOfDataAt >= rowStart + kFixedAreaAt;
      if (!varTableInRow) varLen = 0;
    }
  }

  // Fixed values: the row stores as many fixed columns as its column count has
  // beyond its variable ones.
  const std::int64_t fixedAvail = c - varLen;
  std::int64_t k = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    RowCell& cell = (*row)[static_cast<std::size_t>(i)];
    if (!cell.isFixed) continue;
    const ColumnDescriptor& col = m_columns[static_cast<std::size_t>(i)].descriptor;
    if (k >= fixedAvail) {
      ClearValue(cell);
      cell.isNull = 1;
    } else {
      cell.length = col.length();
      cell.pageOffset = static_cast<std::int32_t>(rowStart + col.fixedOffset());
      if (!CopyValue(cell, page, rowStart + kFixedAreaAt + col.fixedOffset(), col.length(), rowStart + kFixedAreaAt,
                     rowHigh, 2) &&
          cell.isNull == 0 && col.length() > 0) {
        NoteLostValue(i, 0, col.length());
      }
    }
    ++k;
  }

  // Variable values: each column takes the entry of its variable index and the
  // one after it (the end-of-data field after the last).
  const std::int64_t e0 = rowEnd - maskLen - 3;
  k = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    RowCell& cell = (*row)[static_cast<std::size_t>(i)];
    if (cell.isFixed) continue;
    const std::uint16_t v = m_columns[static_cast<std::size_t>(i)].descriptor.variableIndex();
    if (!varTableInRow) {
      if (cell.isNull == 0) NoteLostValue(i, 0, 0);
      ClearValue(cell);  // the row's variable section cannot be found
      continue;
    }
    if (k >= varLen || (v != kNoVariableIndex && v >= varLen)) {
      ClearValue(cell);
      cell.isNull = 1;
      ++k;
      continue;
    }
    if (v == kNoVariableIndex) continue;  // no place in the table; does not count
    const std::int64_t a = e0 - 2 * static_cast<std::int64_t>(v);
    const std::int64_t start = u16le(page, a);
    const std::int64_t end = u16le(page, a - 2);
    const std::int64_t len = end - start;
    if (len <= 0 || len >= PageSize()) {
      // An empty value is no damage; a negative or page-long one is.
      if (len != 0 && cell.isNull == 0) NoteLostValue(i, 0, 0);
      ClearValue(cell);
    } else {
      cell.length = static_cast<std::int32_t>(len);
      cell.pageOffset = static_cast<std::int32_t>(rowStart + start);
      if (!CopyValue(cell, page, rowStart + start, len, rowStart + kFixedAreaAt, rowHigh, 2) && cell.isNull == 0) {
        NoteLostValue(i, 0, len);
      }
    }
    ++k;
  }
  return row;
}

// ---------------------------------------------------------------------------
// Older generation: a one-byte column count, one-byte offsets that wrap every 256
// bytes, and jump bytes between the offset table and the variable count.

RowPtr Mdb3_Info::DecodeRow(std::int64_t rowStart, std::int64_t rowEnd) {
  if (rowStart < 0 || rowStart >= PageSize()) return nullptr;
  constexpr std::int64_t kFixedAreaAt = OlderLayout::kRowColumnCountSize;
  const std::int32_t n = RowColumnCount();
  if (n <= 0) return nullptr;
  if (rowEnd >= PageSize() || rowEnd <= rowStart) return nullptr;
  if (!LoadPage(m_currentPage)) return nullptr;
  const ByteView page = Page();
  const std::int64_t rowHigh = rowEnd + 1;

  const std::int64_t c = u8at(page, rowStart);
  if (c == 0) return nullptr;

  RowPtr row = NewCells(m_columns3, n, std::move(m_spareRow));
  std::int32_t varCount = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    RowCell& cell = (*row)[static_cast<std::size_t>(i)];
    if (cell.isFixed) {
      cell.length = m_columns3[static_cast<std::size_t>(i)].descriptor.length();
    } else {
      ++varCount;
    }
  }

  // The null mask ends the row. A table with variable columns has the variable
  // count just below it; a row of a table without any ends with its fixed values.
  const std::int64_t maskLen = (c - 1) / 8 + 1;
  const std::int64_t maskStart = rowEnd - maskLen + 1;
  if (maskStart < rowStart + kFixedAreaAt) return nullptr;
  const std::int64_t varLen = varCount > 0 ? u8at(page, rowEnd - maskLen) : 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const ColumnDescriptor3& col = m_columns3[static_cast<std::size_t>(i)].descriptor;
    (*row)[static_cast<std::size_t>(i)].isNull = MaskBitSet(page, maskStart, maskLen, col.columnNumber()) ? 0 : 1;
  }
  // The variable-offset table (one entry per stored variable column and the
  // end-of-data byte) must fit between the column count and the variable count.
  if (varCount > 0 && rowEnd - maskLen - 1 - varLen <= rowStart) return nullptr;

  for (std::int32_t i = 0; i < n; ++i) {
    RowCell& cell = (*row)[static_cast<std::size_t>(i)];
    if (!cell.isFixed || cell.isNull) continue;
    const ColumnDescriptor3& col = m_columns3[static_cast<std::size_t>(i)].descriptor;
    cell.pageOffset = static_cast<std::int32_t>(rowStart + kFixedAreaAt + col.fixedOffset());
    if (col.length() > 0 && col.length() < PageSize() &&
        !CopyValue(cell, page, cell.pageOffset, col.length(), rowStart + kFixedAreaAt, rowHigh, 1)) {
      NoteLostValue(i, 0, col.length());
    }
  }

  if (varCount == 0) return row;

  // The trailer, from the variable count down: one jump byte for every 256 bytes
  // of the row after its first, then the offset entries, entry 0 first and the
  // end of the data last. An entry holds the low byte of its value's offset from
  // the row start; jump byte k names the first entry at or beyond 256 x (k + 1).
  // When the offset table itself lies below the last 256-byte boundary the row
  // crosses, its last jump byte is a filler (0xFF) and stands for no jump.
  constexpr std::int64_t kSpan = OlderLayout::kJumpSpan;
  const std::int64_t jumps = (rowEnd - rowStart) / kSpan;
  const std::int64_t t0 = rowEnd - maskLen - jumps - 1;  // entry 0
  const std::int64_t eodAt = t0 - varLen;                // the end-of-data entry
  if (eodAt <= rowStart) {
    // The variable values cannot be found.
    for (std::int32_t i = 0; i < n; ++i) {
      const RowCell& cell = (*row)[static_cast<std::size_t>(i)];
      if (!cell.isFixed && cell.isNull == 0) NoteLostValue(i, 0, 0);
    }
    return row;
  }
  const std::int64_t usedJumps = (eodAt - rowStart) / kSpan < jumps ? jumps - 1 : jumps;

  // varLen is one stored byte: at most 255 entries and the end-of-data one.
  std::array<std::int64_t, 256> offsets{};
  std::int64_t jump = 0;
  for (std::int64_t e = 0; e <= varLen; ++e) {
    while (jump < usedJumps && u8at(page, rowEnd - maskLen - 1 - jump) == e) ++jump;
    offsets[static_cast<std::size_t>(e)] = u8at(page, t0 - e) + kSpan * jump;
  }

  // The k-th variable column of the list takes the k-th value.
  std::int64_t k = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    RowCell& cell = (*row)[static_cast<std::size_t>(i)];
    if (cell.isFixed) continue;
    if (k >= varLen) {
      ClearValue(cell);
      cell.isNull = 1;
      continue;
    }
    const std::int64_t start = offsets[static_cast<std::size_t>(k)];
    const std::int64_t len = offsets[static_cast<std::size_t>(k + 1)] - start;
    ++k;
    if (len <= 0) continue;
    cell.pageOffset = static_cast<std::int32_t>(rowStart + start);
    cell.length = static_cast<std::int32_t>(len);
    if (!CopyValue(cell, page, rowStart + start, len, rowStart + kFixedAreaAt, rowHigh, 2) && cell.isNull == 0) {
      NoteLostValue(i, 0, len);
    }
  }
  return row;
}

}  // namespace reader
