/*
 * Stores grid rows as variable-length byte records packed into large blocks, with one 64-bit entry
 * per row in m_rows that holds the block index in its high 32 bits and the byte offset in its low
 * 32. Every number, whether a row header, a cell header, a page or a slot, is written as a
 * base-128 varint. New rows go to the end of the last block through Place or PlaceBytes, and a new
 * block is opened when the worst-case size would not fit. Replace and Erase leave old bytes where
 * they are and add them to m_unused, and CompactIfWasteful copies the live rows into fresh blocks
 * once that waste grows large. Readers find a cell by skipping over the cells before it from the
 * row header, so reaching column n costs n skips.
 */
#include "app/PackedRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// Writes the value seven bits at a time, low bits first, with the top bit set on every byte but
// the last, and returns the byte after the last one written. For example, 300 becomes 0xAC 0x02. A
// 64-bit value takes at most 10 bytes, which is where the 10s in EncodedBound come from.
std::uint8_t* PutNumber(std::uint8_t* at, std::uint64_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<std::uint8_t>(value);
  return at;
}

// The stored bytes are written by this file alone, so they are whole.
std::uint64_t GetNumber(const std::uint8_t*& at) {
  std::uint64_t value = 0;
  int shift = 0;
  // Reads bytes while their continuation bit is set and leaves `at` just past the number. For
  // example, 0xAC 0x02 gives 0x2C | (2 << 7), which is 300.
  while (*at & 0x80) {
    value |= static_cast<std::uint64_t>(*at++ & 0x7F) << shift;
    shift += 7;
  }
  value |= static_cast<std::uint64_t>(*at++) << shift;
  return value;
}

// A cell header is its length shifted left by one, with the wide bit in bit 0. For example, a
// header of 7 means 3 wide units, so 6 text bytes are skipped.
const std::uint8_t* SkipCell(const std::uint8_t* at) {
  const std::uint64_t head = GetNumber(at);
  return at + (head >> 1) * ((head & 1) != 0 ? 2 : 1);
}

// A row's header: its cell count, shifted past two flags.
constexpr std::uint64_t kMarkedFlag = 1;
constexpr std::uint64_t kPlacedFlag = 2;
constexpr int kCountShift = 2;

// A placed row holds its page and slot right after the header and has no cells. Any other row is
// followed by as many cells as the header's count says.
const std::uint8_t* SkipRow(const std::uint8_t* at) {
  const std::uint64_t head = GetNumber(at);
  if ((head & kPlacedFlag) != 0) {
    GetNumber(at);  // page
    GetNumber(at);  // slot
    return at;
  }
  const std::uint64_t count = head >> kCountShift;
  for (std::uint64_t c = 0; c < count; ++c) at = SkipCell(at);
  return at;
}

}  // namespace

// Assumes the widest case: 10 bytes for the row header and, for each cell, 10 for its header plus
// two bytes a unit. For example, two cells of 3 units give 10 + 2 * (10 + 6), which is 42.
std::size_t PackedRows::EncodedBound(std::span<const std::u16string> cells) {
  std::size_t bytes = 10;
  for (const std::u16string& cell : cells) bytes += 10 + 2 * cell.size();
  return bytes;
}

// The caller must leave EncodedBound(cells) bytes of room after block.size, because text bytes are
// written before the cell's final width is known. The row header is the cell count shifted past
// the two flag bits, with the marked bit set as asked.
void PackedRows::Encode(Block& block, std::span<const std::u16string> cells, bool marked) {
  std::uint8_t* at = PutNumber(block.bytes.get() + block.size,
                               (std::uint64_t{cells.size()} << kCountShift) | (marked ? kMarkedFlag : 0));
  for (const std::u16string& cell : cells) {
    const char16_t* __restrict units = cell.data();
    const std::size_t length = cell.size();
    // Written a byte a unit while the units are looked at; written again two bytes a unit
    // when one of them does not fit.
    std::uint8_t* const head = at;
    // The cell header is first written as narrow, with bit 0 clear.
    std::uint8_t* __restrict bytes = PutNumber(at, std::uint64_t{length} << 1);
    std::uint64_t high = 0;  // the high bytes of the units, or-ed together
    std::size_t i = 0;
    // The packing below relies on little-endian order. Copying four char16_t into a uint64 puts
    // unit k at bits 16k to 16k+15.
    if constexpr (std::endian::native == std::endian::little) {
      // Four units at a time: their low bytes packed into four bytes.
      for (; i + 4 <= length; i += 4) {
        std::uint64_t four = 0;
        std::memcpy(&four, units + i, sizeof four);
        high |= four & 0xFF00FF00FF00FF00u;
        // Moves each unit's low byte down into four consecutive bytes: unit 1 goes from bits 16–23
        // to 8–15, unit 2 from 32–39 to 16–23, and unit 3 from 48–55 to 24–31.
        const auto low = static_cast<std::uint32_t>((four & 0xFF) | ((four >> 8) & 0xFF00) | ((four >> 16) & 0xFF0000) |
                                                    ((four >> 24) & 0xFF000000));
        std::memcpy(bytes + i, &low, sizeof low);
      }
    }
    for (; i < length; ++i) {
      high |= units[i] & 0xFF00u;
      bytes[i] = static_cast<std::uint8_t>(units[i]);
    }
    // A unit with a nonzero high byte makes the cell wide. Its header is rewritten at the same
    // spot with bit 0 set, which does not change the varint's length, and the narrow bytes are
    // then overwritten with the full two-byte units.
    if (high != 0) {
      bytes = PutNumber(head, (std::uint64_t{length} << 1) | 1);
      std::memcpy(bytes, units, 2 * length);
      at = bytes + 2 * length;
    } else {
      at = bytes + length;
    }
  }
  // The block's size grows only here, once the whole row is written.
  block.size = static_cast<std::size_t>(at - block.bytes.get());
}

void PackedRows::EncodePlaced(Block& block, const ui::RowPlace& place) {
  // The deleted mark of the place stands where a row's cell count would, apart from the mark
  // that draws the row.
  const std::uint64_t deleted = place.deleted ? std::uint64_t{1} << kCountShift : 0;
  // Header values: a row that is not deleted gives 2 (placed only), and a deleted one gives 2 | 4
  // | 1, which is 7.
  std::uint8_t* at =
      PutNumber(block.bytes.get() + block.size, kPlacedFlag | deleted | (place.deleted ? kMarkedFlag : 0));
  // Page and slot are written as 32-bit patterns, so even a negative value takes at most 5 bytes.
  // With the 1-byte header this gives kPlacedBound of 11. Placed casts them back to signed.
  at = PutNumber(at, static_cast<std::uint32_t>(place.page));
  at = PutNumber(at, static_cast<std::uint32_t>(place.slot));
  block.size = static_cast<std::size_t>(at - block.bytes.get());
}

std::size_t PackedRows::Bytes() const {
  // Counts allocated capacity rather than bytes in use. CompactIfWasteful weighs m_unused against
  // this figure.
  std::size_t bytes = m_rows.capacity() * sizeof(std::uint64_t);
  for (const Block& block : m_blocks) bytes += block.capacity;
  return bytes;
}

const std::uint8_t* PackedRows::RowBytes(int row) const {
  const std::uint64_t place = m_rows[static_cast<std::size_t>(row)];
  return m_blocks[place >> 32].bytes.get() + (place & 0xFFFFFFFFu);
}

void PackedRows::AppendBlock(Block&& block) {
  // An empty block adds no rows and is dropped.
  if (block.size == 0) return;
  // A block with much room to spare is cut to its size before it is kept.
  if (block.Room() > block.size / 8) {
    Block cut(block.size);
    std::memcpy(cut.bytes.get(), block.bytes.get(), block.size);
    cut.size = block.size;
    block = std::move(cut);
  }
  const std::uint64_t index = m_blocks.size();
  const std::uint8_t* begin = block.bytes.get();
  const std::uint8_t* end = begin + block.size;
  // The block must hold only whole rows. Each row is found by SkipRow from the one before and
  // given an index entry in order.
  for (const std::uint8_t* at = begin; at < end; at = SkipRow(at)) {
    m_rows.push_back(index << 32 | static_cast<std::uint64_t>(at - begin));
  }
  m_blocks.push_back(std::move(block));
}

std::uint64_t PackedRows::Place(std::span<const std::u16string> cells, bool marked) {
  const std::size_t bound = EncodedBound(cells);
  // A new block is opened when there is none, when the last one lacks room for the bound, or when
  // the offset would pass 32 bits. The new block is at least kBlockBytes, and larger for a single
  // huge row.
  if (m_blocks.empty() || m_blocks.back().Room() < bound || m_blocks.back().size + bound > 0xFFFFFFFFu) {
    m_blocks.emplace_back(std::max(kBlockBytes, bound));
  }
  Block& block = m_blocks.back();
  // The place is taken before Encode, because Encode moves block.size past the row.
  const std::uint64_t place = (static_cast<std::uint64_t>(m_blocks.size() - 1) << 32) | block.size;
  Encode(block, cells, marked);
  return place;
}

std::uint64_t PackedRows::PlaceBytes(const std::uint8_t* bytes, std::size_t size) {
  // Uses the same block choice as Place, but for bytes of exact size.
  if (m_blocks.empty() || m_blocks.back().Room() < size || m_blocks.back().size + size > 0xFFFFFFFFu) {
    m_blocks.emplace_back(std::max(kBlockBytes, size));
  }
  Block& block = m_blocks.back();
  const std::uint64_t place = (static_cast<std::uint64_t>(m_blocks.size() - 1) << 32) | block.size;
  std::memcpy(block.bytes.get() + block.size, bytes, size);
  block.size += size;
  return place;
}

void PackedRows::InsertPlaced(int index, const ui::RowPlace& place) {
  // The placed row is encoded into a small temporary block and then copied into the store.
  Block encoded(kPlacedBound);
  EncodePlaced(encoded, place);
  m_rows.insert(m_rows.begin() + index, PlaceBytes(encoded.bytes.get(), encoded.size));
}

void PackedRows::Insert(int index, std::span<const std::u16string> cells, bool marked) {
  const std::uint64_t place = Place(cells, marked);
  // Later rows' entries shift up by one, and the row bytes stay where Place wrote them.
  m_rows.insert(m_rows.begin() + index, place);
}

void PackedRows::Replace(int row, std::span<const std::u16string> cells, bool marked) {
  const std::uint64_t old = m_rows[static_cast<std::size_t>(row)];
  Block& oldBlock = m_blocks[old >> 32];
  const std::size_t oldStart = old & 0xFFFFFFFFu;
  const std::uint8_t* base = oldBlock.bytes.get();
  const std::size_t oldEnd = static_cast<std::size_t>(SkipRow(base + oldStart) - base);
  // When the old row is the last bytes of the last block, the size is wound back so that Place can
  // write the new row over it. Otherwise the old bytes become waste.
  if ((old >> 32) == m_blocks.size() - 1 && oldEnd == oldBlock.size) {
    // The last row written, as while a row is filled cell by cell: written again in place.
    oldBlock.size = oldStart;
  } else {
    m_unused += oldEnd - oldStart;
  }
  m_rows[static_cast<std::size_t>(row)] = Place(cells, marked);
  CompactIfWasteful();
}

void PackedRows::Erase(int row) {
  const std::uint8_t* at = RowBytes(row);
  // The row's bytes stay in their block and are only counted as unused.
  m_unused += static_cast<std::size_t>(SkipRow(at) - at);
  m_rows.erase(m_rows.begin() + row);
  CompactIfWasteful();
}

void PackedRows::Clear() {
  m_blocks.clear();
  m_rows.clear();
  m_unused = 0;
}

void PackedRows::Mark(int row) {
  // The mark is the low bit of the header; setting it keeps the header's length.
  const std::uint64_t place = m_rows[static_cast<std::size_t>(row)];
  m_blocks[place >> 32].bytes[place & 0xFFFFFFFFu] |= 1;
}

// The marked flag lies in the low bits of the first varint byte, so the header need not be
// decoded.
bool PackedRows::Marked(int row) const { return (RowBytes(row)[0] & kMarkedFlag) != 0; }

bool PackedRows::Placed(int row, ui::RowPlace& place) const {
  const std::uint8_t* at = RowBytes(row);
  const std::uint64_t head = GetNumber(at);
  if ((head & kPlacedFlag) == 0) return false;
  place.page = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetNumber(at)));
  place.slot = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetNumber(at)));
  // EncodePlaced puts 1 in the count bits for a deleted row, so any nonzero count here means
  // deleted.
  place.deleted = (head >> kCountShift) != 0;
  return true;
}

int PackedRows::CellCount(int row) const {
  const std::uint8_t* at = RowBytes(row);
  const std::uint64_t head = GetNumber(at);
  return (head & kPlacedFlag) != 0 ? 0 : static_cast<int>(head >> kCountShift);
}

PackedRows::CellView PackedRows::Cell(int row, int column) const {
  const std::uint8_t* at = RowBytes(row);
  const std::uint64_t rowHead = GetNumber(at);
  // A placed row counts as having no cells, so every column of it gives an empty view.
  const std::uint64_t count = (rowHead & kPlacedFlag) != 0 ? 0 : rowHead >> kCountShift;
  if (column < 0 || static_cast<std::uint64_t>(column) >= count) return {};
  for (int c = 0; c < column; ++c) at = SkipCell(at);
  const std::uint64_t head = GetNumber(at);
  // The view points past the cell header, at the text.
  return CellView{at, static_cast<std::size_t>(head >> 1), (head & 1) != 0};
}

std::u16string PackedRows::Text(const CellView& cell) {
  std::u16string text(cell.length, u'\0');
  if (cell.wide) {
    // Wide text is copied as stored, in native order, as Encode wrote it. An empty cell skips the
    // copy, because its view's bytes may be null.
    if (cell.length > 0) std::memcpy(text.data(), cell.bytes, 2 * cell.length);
  } else {
    // Each narrow byte is widened to one unit.
    for (std::size_t i = 0; i < cell.length; ++i) text[i] = cell.bytes[i];
  }
  return text;
}

std::u16string PackedRows::CellText(int row, int column) const { return Text(Cell(row, column)); }

std::vector<std::u16string> PackedRows::Cells(int row) const {
  std::vector<std::u16string> cells(static_cast<std::size_t>(CellCount(row)));
  // Each CellText walks again from the row start, so reading all cells costs time quadratic in
  // their count.
  for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = CellText(row, static_cast<int>(c));
  return cells;
}

void PackedRows::CompactIfWasteful() {
  // Compacts only when the waste is at least one block and at least half of Bytes(). For example,
  // 3 MiB unused of 5 MiB held triggers it.
  if (m_unused < kBlockBytes || m_unused < Bytes() / 2) return;
  // Each row's bytes are copied as they are, placed rows with the rest.
  PackedRows compact;
  compact.m_rows.reserve(m_rows.size());
  // Rows are copied in index order into the new store's own blocks. The new store starts with
  // m_unused at 0.
  for (int row = 0; row < Count(); ++row) {
    const std::uint8_t* at = RowBytes(row);
    const auto size = static_cast<std::size_t>(SkipRow(at) - at);
    compact.m_rows.push_back(compact.PlaceBytes(at, size));
  }
  *this = std::move(compact);
}
