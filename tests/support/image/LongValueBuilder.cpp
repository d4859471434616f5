/*
 * Builds the bytes of long-value references and records, and collects records per page until Write
 * hands each page to the image builder. Every reference helper goes through LongValueRefBytes and
 * differs only in the flag bits ORed into the length word. AddChain plans every record's place
 * first, so that each record's link can name its successor, then adds the records through
 * AddRecord. Rows on a page are numbered in the order records were added, so all records must be
 * added before Write.
 */
#include "support/image/LongValueBuilder.h"

#include <stdexcept>

#include "reader/LongValue.h"
#include "support/Layers.h"

Bytes LongValueRefBytes(std::uint32_t lengthWord, RecordPlace first) {
  Bytes ref(12, 0);
  Put32(ref, 0, lengthWord);
  // The link word packs the page above the low 8 bits of the row; the mask drops any row above
  // 255. For example, page 3, row 2 gives 0x302.
  Put32(ref, 4, (static_cast<std::uint32_t>(first.page) << 8) | static_cast<std::uint32_t>(first.row & 0xFF));
  return ref;
}

Bytes InlineValue(const Bytes& value) {
  // An inline reference names no record, so its place word stays 0.
  Bytes bytes = LongValueRefBytes(static_cast<std::uint32_t>(value.size()) | 0x80000000u, {});
  bytes.insert(bytes.end(), value.begin(), value.end());
  return bytes;
}

Bytes SingleRecordRef(std::uint32_t length, RecordPlace record) {
  return LongValueRefBytes(length | 0x40000000u, record);
}

Bytes ChainRef(std::uint32_t length, RecordPlace first) { return LongValueRefBytes(length, first); }

Bytes ChainRecord(RecordPlace next, const Bytes& data) {
  Bytes record(4, 0);
  Put32(record, 0, (static_cast<std::uint32_t>(next.page) << 8) | static_cast<std::uint32_t>(next.row & 0xFF));
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

int LongValuePages::NextRow(int page) const {
  const auto it = m_pages.find(page);
  // A page with no records yet starts at row 0.
  return it == m_pages.end() ? 0 : static_cast<int>(it->second.size());
}

RecordPlace LongValuePages::AddRecord(int page, const Bytes& record, std::uint16_t entryFlags) {
  std::vector<StoredRow>& rows = m_pages[page];
  rows.push_back({record, entryFlags});
  return {page, static_cast<int>(rows.size()) - 1};
}

RecordPlace LongValuePages::AddChain(const Bytes& value, const std::vector<std::pair<int, std::size_t>>& pieces) {
  if (pieces.empty()) throw std::invalid_argument("a chain has a record");
  // Each record's place is known before it is added: the pages take their rows
  // in order.
  std::vector<RecordPlace> places;
  std::map<int, int> taken;
  // taken counts the rows this chain has already planned on each page. For example, two pieces on
  // page 5, which already holds 2 rows, get rows 2 and 3.
  for (const auto& [page, size] : pieces) places.push_back({page, NextRow(page) + taken[page]++});
  std::size_t from = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t n = pieces[i].second;
    // Records added before this throw stay in the pages. Pieces that sum to less than the value
    // are accepted, and the remaining bytes are not stored.
    if (from + n > value.size()) throw std::length_error("pieces longer than the value");
    const Bytes data(value.begin() + static_cast<std::ptrdiff_t>(from),
                     value.begin() + static_cast<std::ptrdiff_t>(from + n));
    from += n;
    // The last record's link is the default place, so its link word is 0.
    const RecordPlace next = i + 1 < pieces.size() ? places[i + 1] : RecordPlace{};
    AddRecord(pieces[i].first, ChainRecord(next, data));
  }
  return places.front();
}

void LongValuePages::Write() {
  for (const auto& [page, rows] : m_pages) m_image.PutDataPage(page, kLongValuePageOwner, rows);
}

Bytes PatternBytes(std::size_t n, std::uint8_t start) {
  Bytes bytes(n);
  // The values wrap at 251, so start 250 gives 250, 0, 1, ...
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) % 251);
  return bytes;
}
