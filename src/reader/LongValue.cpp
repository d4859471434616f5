// Memo and OLE values: the reference in the row, inline values, single records
// and chains of records across long-value pages; memo text and OLE bytes; the
// long value of the n-th row of a table. One body serves both generations.
//
// A value is exactly as long as its reference says: a chain is followed record by
// record through each record's own link, and the bytes taken never pass the
// reference's length. A chain ends at a link of 0, at a page it has visited, at a
// record that is not there (a page outside the file, of another type, or of a
// table rather than a long value; a row the page does not have) and after as many
// steps as the value has bytes. What was read up to such an end is the value; no
// byte of another record is ever taken.

#include "reader/LongValue.h"

#include <algorithm>
#include <unordered_set>

#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace reader {

std::optional<LongValueRef> ParseLongValueRef(ByteView cellBytes) {
  if (!InRange(cellBytes, 0, kLongValueRefSize)) return std::nullopt;
  LongValueRef ref;
  ref.length = u32le(cellBytes, 0) & kLongValueLengthBits;
  ref.flags = u16le(cellBytes, kLongValueFlagsAt);
  ref.row = u8at(cellBytes, kLongValueRowAt);
  ref.page = u24le(cellBytes, kLongValuePageAt);
  if (ref.flags == kInlineValueFlags && ref.page == 0) {
    ref.kind = LongValueRef::Kind::Inline;
  } else if (ref.flags == kSingleRecordFlags) {
    ref.kind = LongValueRef::Kind::SingleRecord;
  } else {
    ref.kind = LongValueRef::Kind::Chain;
  }
  return ref;
}

std::optional<LongValueRecordSpan> FindLongValueRecord(ByteView page, std::int64_t rowCountOffset, std::int32_t row) {
  if (u32le(page, kPageOwnerAt) != kLongValuePageOwner) return std::nullopt;
  return FindPageRecord(page, rowCountOffset, row);
}

LongValueLink RecordLink(ByteView page, const LongValueRecordSpan& record) {
  if (record.end - record.start < kLongValueLinkSize) return {};
  const std::uint32_t link = u32le(page, record.start);
  return {static_cast<std::uint32_t>(ReferencePage(link)), static_cast<std::uint8_t>(ReferenceRow(link))};
}

namespace {

// The most room made for a long value before its bytes are read.
constexpr std::int64_t kLongValueRoomAtOnce = 1 << 16;

RowCell* CellOf(Row* row, std::int32_t column) {
  if (row == nullptr || column < 0 || static_cast<std::size_t>(column) >= row->size()) return nullptr;
  return &(*row)[static_cast<std::size_t>(column)];
}

// The value bytes a cell holds: its `length` bytes, cut to what it has copied.
ByteView CellBytes(const RowCell& cell) { return cell.Bytes(cell.length); }

void SetValue(RowCell& cell, std::vector<std::uint8_t> value) {
  cell.data = std::move(value);
  cell.data.shrink_to_fit();
  cell.length = static_cast<std::int32_t>(cell.data.size());
  cell.pageOffset = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records and chains.

std::int32_t MdbParent::NextLongValuePage(std::int32_t page) {
  // The page named by the link of the page's first record: the page that follows
  // a long-value page whose chain record is its row 0, as chains lay them out.
  if (!ReadPage(page)) return 0;
  const auto record = FindLongValueRecord(Page(), RowCountOffset(), 0);
  if (!record) return 0;
  return static_cast<std::int32_t>(RecordLink(Page(), *record).page);
}

// Appends a record's share of the value (a single record whole, a chain record
// after its link) at m_longValueCursor, no more than the value has room for.
// False when the record is not there.
bool MdbParent::AppendLongValueRecord(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t page,
                                      std::int32_t recordRow) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr || !LoadPage(page)) return false;
  const ByteView bytes = Page();
  const auto record = FindLongValueRecord(bytes, RowCountOffset(), recordRow);
  if (!record) return false;
  // A chain record's share of the value follows its link.
  const std::int64_t from = record->start + (flags == kSingleRecordFlags ? 0 : kLongValueLinkSize);
  if (from > record->end) return false;

  // Append at the cursor no more than the value has room for.
  if (m_longValueCursor < 0 || m_longValueCursor > static_cast<std::int64_t>(cell->data.size())) return false;
  const std::int64_t room = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_longValueSize) - m_longValueCursor);
  const std::int64_t n = std::min(record->end - from, room);
  if (n > 0 && InRange(bytes, from, n)) {
    cell->data.resize(static_cast<std::size_t>(m_longValueCursor));
    cell->data.append(bytes.data() + from, static_cast<std::size_t>(n));
    m_longValueCursor += n;
  }
  return true;
}

// Assembles a value in the cell's bytes, from record recordRow of firstPage on,
// up to m_longValueSize bytes; m_longValueCursor counts the bytes appended. The
// value begins at the buffer's first byte: 0, or -1 when not even the first
// record can be read.
std::int32_t MdbParent::ReadLongValueChain(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t firstPage,
                                           std::int32_t recordRow) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return -1;
  cell->data.clear();
  m_longValueCursor = 0;
  const std::int64_t size = m_longValueSize;
  // Room for the whole value at once when it is not large; a larger length
  // (which a damaged reference may claim) grows with what is actually read.
  cell->data.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kLongValueRoomAtOnce)));
  std::unordered_set<std::int32_t> visited;
  std::int32_t page = firstPage;
  std::int32_t r = recordRow;
  for (std::int64_t steps = 0; page > 0 && steps < size; ++steps) {
    // A loop: no page twice (a single record is one step).
    if (flags != kSingleRecordFlags && !visited.insert(page).second) break;
    if (!AppendLongValueRecord(row, column, flags, page, r)) {
      if (steps == 0) {
        cell->data.clear();
        return -1;
      }
      break;
    }
    if (flags == kSingleRecordFlags || m_longValueCursor >= size) break;
    // The page just read is in the page buffer: its record names the next one.
    const auto record = FindLongValueRecord(Page(), RowCountOffset(), r);
    if (!record) break;
    const LongValueLink next = RecordLink(Page(), *record);
    page = static_cast<std::int32_t>(next.page);  // 24 bits
    r = next.row;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Whole values.

void MdbParent::LoadLongValue(std::int32_t column, Row* row, std::int32_t) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return;
  // The reference is the start of the cell's own copy of the row's bytes.
  const auto ref = ParseLongValueRef(CellBytes(*cell));
  std::vector<std::uint8_t> value;
  if (ref && ref->length > 0) {
    m_longValueSize = static_cast<std::int32_t>(ref->length);
    m_longValueCursor = 0;
    if (ref->kind == LongValueRef::Kind::Inline) {
      // The value lies in the cell after its reference; a length beyond the cell
      // gives what the cell holds.
      const ByteView held = CellBytes(*cell).subspan(static_cast<std::size_t>(kLongValueRefSize));
      const auto n = std::min<std::size_t>(held.size(), ref->length);
      value.assign(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (ReadLongValueChain(row, column, ref->flags, static_cast<std::int32_t>(ref->page), ref->row) != -1) {
      value = cell->data.Release();
    }
    // What could be read is the value; the rest is reported. A deleted row's long
    // value is given back with it, so what is missing of it is no damage.
    const bool deletedRow = !row->empty() && row->front().rowDeleted != 0;
    if (value.size() < ref->length && !deletedRow) {
      ReportRowDamage(value.empty() ? DamageKind::ValueLost : DamageKind::ValueCut, column,
                      static_cast<std::int64_t>(value.size()), static_cast<std::int64_t>(ref->length));
    }
  }
  SetValue(*cell, std::move(value));
}

std::u16string MdbParent::MemoText(std::int32_t column, Row* row, std::int32_t page) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return {};
  LoadLongValue(column, row, page);
  // The text readers take the value's bytes alone, so the cell needs no zero
  // bytes after them.
  std::u16string text;
  if (cell->HasData()) text = DecodeText(row, column, page);
  FreeBuffer(*cell);
  return text;
}

std::u16string MdbParent::LongValueRecordText(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t page,
                                              std::int32_t recordRow) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return {};
  cell->data.clear();
  cell->length = 0;
  m_longValueSize = PageSize();
  m_longValueCursor = 0;
  if (!AppendLongValueRecord(row, column, flags, page, recordRow) || cell->data.empty()) {
    cell->data.clear();
    return {};
  }
  cell->length = static_cast<std::int32_t>(cell->data.size());
  cell->data.resize(cell->data.size() + 2, 0);
  // The record's bytes stay in the cell for the caller to release.
  return DecodeText(row, column, page);
}

// ---------------------------------------------------------------------------
// The long value of one column of the n-th row of a table.

namespace {

// Row slot `ordinal` (counted from 0 over the table's data pages in order, every
// slot of a page counted) decoded, with the reader's current page on its page;
// beyond is set when the table has fewer slots.
RowPtr RowAtOrdinal(MdbParent& reader, std::int32_t tablePage, std::int64_t ordinal, bool& beyond) {
  beyond = false;
  std::int64_t n = -1;
  for (RowCursor pages(reader, tablePage); pages.NextPage();) {
    const std::int64_t rows = pages.SlotCount();
    if (ordinal > n && ordinal <= n + rows) {
      return reader.ReadRow(static_cast<std::int32_t>(ordinal - n - 1));
    }
    n += rows;
  }
  beyond = n < ordinal;
  return nullptr;
}

}  // namespace

std::u16string MdbParent::LongTextAt(std::int32_t tableDefPage, std::int64_t rowOrdinal, std::int32_t column) {
  bool beyond = false;
  RowPtr row = RowAtOrdinal(*this, tableDefPage, rowOrdinal, beyond);
  if (beyond) return u"Rowexceeded";
  if (!row) return u"Empty";
  std::u16string text = MemoText(column, row.get(), m_currentPage);
  FreeBuffer(row);
  return text;
}

LongValueBytes MdbParent::LongBinaryAt(std::int32_t tableDefPage, std::int64_t rowOrdinal, std::int32_t column,
                                       const std::u16string&) {
  LongValueBytes result;
  bool beyond = false;
  RowPtr row = RowAtOrdinal(*this, tableDefPage, rowOrdinal, beyond);
  if (!row) return result;
  LoadLongValue(column, row.get(), m_currentPage);
  if (RowCell* cell = CellOf(row.get(), column)) {
    const ByteView value = CellBytes(*cell);
    result.data.assign(value.begin(), value.end());
    result.length = static_cast<std::int32_t>(result.data.size());
  }
  FreeBuffer(row);
  return result;
}

}  // namespace reader
