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
#include <cstring>
#include <unordered_set>
#include <utility>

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

// The link a record's first four bytes hold; none for a record shorter than a link.
LongValueLink LinkOf(ByteView record) {
  if (static_cast<std::int64_t>(record.size()) < kLongValueLinkSize) return {};
  const std::uint32_t link = u32le(record, 0);
  return {static_cast<std::uint32_t>(ReferencePage(link)), static_cast<std::uint8_t>(ReferenceRow(link))};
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

bool MdbParent::CopyLongValueRecord(std::int32_t page, std::int32_t row, std::vector<std::uint8_t>& into,
                                    std::size_t at) {
  if (page <= 0 || static_cast<std::uint64_t>(page) >= m_pageCount || row < 0 || at > into.size()) return false;
  const std::int64_t rowCountAt = RowCountOffset();
  // The page's head up to the record's row-offset entry; where it would run past
  // the page, the page has no such row.
  const std::int64_t headSize = rowCountAt + 2 + 2 * (static_cast<std::int64_t>(row) + 1);
  if (PageKey() == 0 && !m_blocks.Enabled() && m_pageBuffer.HeldPage() != page && headSize <= m_pageSize) {
    // Pages are read as stored, one at a time: the head, then the record alone, each read whole
    // or else taken from the page as ReadPage reads it (a short read is counted
    // and reads as zeros there).
    const std::uint64_t pageAt = static_cast<std::uint64_t>(m_baseOffset) +
                                 static_cast<std::uint64_t>(page) * static_cast<std::uint64_t>(m_pageSize);
    std::uint8_t headBytes[NewerLayout::kRowCountAt + 2 + 2 * 256];
    const MutableByteView head(headBytes, static_cast<std::size_t>(std::min<std::int64_t>(headSize, sizeof headBytes)));
    if (static_cast<std::int64_t>(head.size()) == headSize && ReadSource(pageAt, head) == headSize) {
      const ByteView h = head;
      if (u32le(h, kPageOwnerAt) != kLongValuePageOwner || h[kPageTypeAt] != PageTypeByte(PageType::Data)) {
        return false;
      }
      // As FindPageRecord finds a record: between the row-offset table and the page end.
      const std::int64_t rowCount = u16le(h, rowCountAt);
      if (row >= rowCount) return false;
      const std::int64_t tableEnd = rowCountAt + 2 + 2 * rowCount;
      if (tableEnd > m_pageSize) return false;
      const std::int64_t entryAt = headSize - 2;
      const std::int64_t start = u16le(h, entryAt) & kRecordOffsetBits;
      const std::int64_t end = row == 0 ? m_pageSize : u16le(h, entryAt - 2) & kRecordOffsetBits;
      if (start < tableEnd || start >= end || end > m_pageSize) return false;
      into.resize(at + static_cast<std::size_t>(end - start));
      const MutableByteView record(into.data() + at, static_cast<std::size_t>(end - start));
      if (ReadSource(pageAt + static_cast<std::uint64_t>(start), record) == end - start) return true;
      into.resize(at);
    }
  }
  if (!LoadPage(page)) return false;
  const auto record = FindLongValueRecord(Page(), rowCountAt, row);
  if (!record) return false;
  const ByteView bytes =
      Page().subspan(static_cast<std::size_t>(record->start), static_cast<std::size_t>(record->end - record->start));
  into.resize(at);
  into.insert(into.end(), bytes.begin(), bytes.end());
  return true;
}

bool MdbParent::AppendLongValueRecordInto(std::vector<std::uint8_t>& value, std::uint16_t flags, std::int32_t page,
                                          std::int32_t recordRow, LongValueLink& link) {
  link = {};
  if (m_longValueCursor < 0 || m_longValueCursor > static_cast<std::int64_t>(value.size())) return false;
  // The record is copied whole after the bytes appended so far; then its link
  // is taken off its front and what the value has no room for off its end.
  const auto at = static_cast<std::size_t>(m_longValueCursor);
  const std::size_t before = value.size();
  if (!CopyLongValueRecord(page, recordRow, value, at)) return false;
  const ByteView record(value.data() + at, value.size() - at);
  // A chain record's share of the value follows its link.
  const std::int64_t from = flags == kSingleRecordFlags ? 0 : kLongValueLinkSize;
  const auto size = static_cast<std::int64_t>(record.size());
  if (from > size) {
    value.resize(before);
    return false;
  }
  link = LinkOf(record);
  // No more than the value has room for.
  const std::int64_t room = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_longValueSize) - m_longValueCursor);
  const std::int64_t n = std::min(size - from, room);
  if (from > 0 && n > 0) std::memmove(value.data() + at, value.data() + at + from, static_cast<std::size_t>(n));
  value.resize(at + static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  m_longValueCursor += std::max<std::int64_t>(n, 0);
  return true;
}

// Appends a record's share of the value (a single record whole, a chain record
// after its link) at m_longValueCursor, no more than the value has room for.
// False when the record is not there.
bool MdbParent::AppendLongValueRecord(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t page,
                                      std::int32_t recordRow) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return false;
  std::vector<std::uint8_t> value = cell->data.Release();
  LongValueLink link;
  const bool appended = AppendLongValueRecordInto(value, flags, page, recordRow, link);
  cell->data = std::move(value);
  return appended;
}

std::int32_t MdbParent::ReadLongValueChainInto(std::vector<std::uint8_t>& value, std::uint16_t flags,
                                               std::int32_t firstPage, std::int32_t recordRow) {
  value.clear();
  m_longValueCursor = 0;
  const std::int64_t size = m_longValueSize;
  // Room for the whole value at once when it is not large; a larger length
  // (which a damaged reference may claim) grows with what is actually read.
  value.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kLongValueRoomAtOnce)));
  std::unordered_set<std::int32_t> visited;
  std::int32_t page = firstPage;
  std::int32_t r = recordRow;
  for (std::int64_t steps = 0; page > 0 && steps < size; ++steps) {
    // A loop: no page twice (a single record is one step).
    if (flags != kSingleRecordFlags && !visited.insert(page).second) break;
    LongValueLink next;
    if (!AppendLongValueRecordInto(value, flags, page, r, next)) {
      if (steps == 0) {
        value.clear();
        return -1;
      }
      break;
    }
    if (flags == kSingleRecordFlags || m_longValueCursor >= size) break;
    // The record just read names the next one.
    page = static_cast<std::int32_t>(next.page);  // 24 bits
    r = next.row;
  }
  return 0;
}

// Assembles a value in the cell's bytes, from record recordRow of firstPage on,
// up to m_longValueSize bytes; m_longValueCursor counts the bytes appended. The
// value begins at the buffer's first byte: 0, or -1 when not even the first
// record can be read.
std::int32_t MdbParent::ReadLongValueChain(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t firstPage,
                                           std::int32_t recordRow) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return -1;
  std::vector<std::uint8_t> value;
  const std::int32_t result = ReadLongValueChainInto(value, flags, firstPage, recordRow);
  cell->data = std::move(value);
  return result;
}

// ---------------------------------------------------------------------------
// Whole values.

void MdbParent::ReadLongValue(std::int32_t column, Row* row, std::vector<std::uint8_t>& value) {
  value.clear();
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return;
  // The reference is the start of the cell's own copy of the row's bytes.
  const auto ref = ParseLongValueRef(CellBytes(*cell));
  if (!ref || ref->length == 0) return;
  // The bytes wanted: the whole value, or its start where long values are read
  // only so far (SetLongValueLimit).
  const std::uint32_t wanted = m_longValueLimit > 0 ? std::min(ref->length, m_longValueLimit) : ref->length;
  m_longValueSize = static_cast<std::int32_t>(wanted);
  m_longValueCursor = 0;
  if (ref->kind == LongValueRef::Kind::Inline) {
    // The value lies in the cell after its reference; a length beyond the cell
    // gives what the cell holds.
    const ByteView held = CellBytes(*cell).subspan(static_cast<std::size_t>(kLongValueRefSize));
    const auto n = std::min<std::size_t>(held.size(), wanted);
    value.assign(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
  } else if (ReadLongValueChainInto(value, ref->flags, static_cast<std::int32_t>(ref->page), ref->row) == -1) {
    value.clear();
  }
  // What could be read of the bytes wanted is the value; the rest is reported. A
  // deleted row's long value is given back with it, so what is missing of it is
  // no damage.
  const bool deletedRow = !row->empty() && row->front().rowDeleted != 0;
  if (value.size() < wanted && !deletedRow) {
    ReportRowDamage(value.empty() ? DamageKind::ValueLost : DamageKind::ValueCut, column,
                    static_cast<std::int64_t>(value.size()), static_cast<std::int64_t>(ref->length));
  }
}

void MdbParent::LoadLongValue(std::int32_t column, Row* row, std::int32_t) {
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return;
  std::vector<std::uint8_t> value;
  // A value loaded into its cell is read whole, whatever the limit on values read to be shown.
  const std::uint32_t limit = std::exchange(m_longValueLimit, 0);
  ReadLongValue(column, row, value);
  m_longValueLimit = limit;
  SetValue(*cell, std::move(value));
}

std::u16string MdbParent::MemoText(std::int32_t column, Row* row, std::int32_t page) {
  std::u16string text;
  MemoTextInto(column, row, page, text);
  return text;
}

void MdbParent::MemoTextInto(std::int32_t column, Row* row, std::int32_t, std::u16string& out) {
  out.clear();
  RowCell* cell = CellOf(row, column);
  if (cell == nullptr) return;
  // The value is read into the reader's own buffer, which keeps its room from
  // one memo to the next; the cell's bytes are released as a loaded value's are.
  ReadLongValue(column, row, m_longValueBytes);
  if (!m_longValueBytes.empty()) {
    DecodeStoredText(m_longValueBytes, out);
  } else if (const auto ref = ParseLongValueRef(CellBytes(*cell)); !ref || ref->length > 0) {
    // A value of which nothing could be read has no text, as a null one has none;
    // only a memo stored empty is the empty text.
    out.assign(1, u' ');
  }
  FreeBuffer(*cell);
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
