/*
 * Builds database images page by page in memory, each page a byte vector, with an empty vector
 * standing for a page never written that reads as zeros. The constructor lays down the header
 * page; the Add methods append table-definition, data and other pages, while PutDataPage and
 * PageBytes change pages in place. EncodePages enciphers the pages as they stand, so page writes
 * come before it. Image, Source and WriteTo then turn the pages into a flat vector, an in-memory
 * ByteSource with optional leading and trailing bytes, or a file where unwritten pages become
 * gaps.
 */
#include "support/image/ImageBuilder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "reader/FileFormat.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/Rc4.h"
#include "support/Layers.h"

// Throws std::out_of_range rather than growing the vector when the value would run past its end;
// bytes go low first.
void Put16(Bytes& b, std::size_t off, std::uint16_t v) {
  if (off + 2 > b.size()) throw std::out_of_range("Put16");
  b[off] = static_cast<std::uint8_t>(v);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& b, std::size_t off, std::uint32_t v) {
  if (off + 4 > b.size()) throw std::out_of_range("Put32");
  for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The key field starts as the first page-key mask, the value a plain file stores.
ImageBuilder::ImageBuilder(int generation) : m_generation(generation), m_pageSize(generation == 3 ? 2048 : 4096) {
  Bytes header(static_cast<std::size_t>(m_pageSize), 0);
  header[kPageMarkerAt] = kPageMarker;
  const std::string signature = "Standard Jet DB";
  std::copy(signature.begin(), signature.end(), header.begin() + 4);
  header[kHeaderVersionOffset] = generation == 3 ? 0 : 1;
  Put16(header, kHeaderMagicOffset, kHeaderMagic);
  Put32(header, kDatabaseKeyOffset, kFirstPageKeyMask);
  m_pages.push_back(std::move(header));
}

void ImageBuilder::SetVersionByte(std::uint8_t version) { m_pages[0][kHeaderVersionOffset] = version; }

void ImageBuilder::SetStoredKey(std::uint32_t storedKey) { Put32(m_pages[0], kDatabaseKeyOffset, storedKey); }

std::uint32_t ImageBuilder::StoredKey() const { return ReadDatabaseKey(m_pages[0]); }

int ImageBuilder::AddBlankPage() {
  m_pages.emplace_back(static_cast<std::size_t>(m_pageSize), 0);
  return PageCount() - 1;
}

int ImageBuilder::AddTableDefPage(std::uint32_t continuation, const Bytes& body) {
  const int page = AddBlankPage();
  Bytes& p = PageBytes(page);
  p[0] = 2;
  p[1] = 1;
  if (m_generation == 3) {
    p[2] = 'V';
    p[3] = 'C';
  } else {
    // Free space: page size less the 8-byte page header less the body bytes that fit, so a
    // 100-byte body on a 4096-byte page leaves 3988.
    Put16(p, 2, static_cast<std::uint16_t>(m_pageSize - 8 - std::min<std::size_t>(body.size(), m_pageSize - 8)));
  }
  Put32(p, 4, continuation);
  // A body longer than the page is cut; AddTableDefinition splits long bodies instead.
  std::copy_n(body.begin(), std::min<std::size_t>(body.size(), p.size() - 8), p.begin() + 8);
  return page;
}

void ImageBuilder::SetContinuation(int page, std::uint32_t continuation) { Put32(PageBytes(page), 4, continuation); }

int ImageBuilder::AddTableDefinition(const Bytes& body) {
  // Each page holds room bytes after its 8-byte header, 2040 or 4088. A 5000-byte older body fills
  // three pages of 2040, 2040 and 920 bytes, each linked to the next as it is added, the last with
  // continuation 0.
  const std::size_t room = static_cast<std::size_t>(m_pageSize) - 8;
  const int first = AddTableDefPage(0, Bytes(body.begin(), body.begin() + std::min(room, body.size())));
  int previous = first;
  for (std::size_t from = room; from < body.size(); from += room) {
    const auto begin = body.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end = body.begin() + static_cast<std::ptrdiff_t>(std::min(from + room, body.size()));
    const int page = AddTableDefPage(0, Bytes(begin, end));
    SetContinuation(previous, static_cast<std::uint32_t>(page));
    previous = page;
  }
  return first;
}

Bytes& ImageBuilder::PageBytes(int page) {
  Bytes& p = m_pages.at(static_cast<std::size_t>(page));
  // Materializing here lets writes through the returned reference land in stored bytes; at()
  // throws for a page past the end.
  if (p.empty()) p.assign(static_cast<std::size_t>(m_pageSize), 0);
  return p;
}

void ImageBuilder::ExtendTo(int pageCount) {
  // New entries are empty vectors, so never written; a smaller count leaves the image unchanged.
  if (pageCount > PageCount()) m_pages.resize(static_cast<std::size_t>(pageCount));
}

int ImageBuilder::AddDataPage(std::uint32_t owner, const std::vector<StoredRow>& rows) {
  const int page = AddBlankPage();
  PutDataPage(page, owner, rows);
  return page;
}

void ImageBuilder::PutDataPage(int page, std::uint32_t owner, const std::vector<StoredRow>& rows) {
  ExtendTo(page + 1);
  Bytes& p = PageBytes(page);
  // Clearing first drops whatever the page held, so a page can be rewritten.
  std::fill(p.begin(), p.end(), std::uint8_t{0});
  p[0] = 1;
  p[1] = 1;
  Put32(p, 4, owner);
  const std::size_t countAt = m_generation == 3 ? 8 : 12;
  Put16(p, countAt, static_cast<std::uint16_t>(rows.size()));
  std::size_t end = p.size();  // one past the last byte of the next row
  // The row-offset table follows the two-byte count, one two-byte entry per row.
  std::size_t tableEnd = countAt + 2 + 2 * rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Bytes& row = rows[i].bytes;
    // Rows go from the page end downward in list order; one reaching into the offset table throws
    // std::length_error, leaving the page partly written.
    if (row.size() > end || end - row.size() < tableEnd) throw std::length_error("rows do not fit the page");
    const std::size_t start = end - row.size();
    std::copy(row.begin(), row.end(), p.begin() + static_cast<std::ptrdiff_t>(start));
    // The row's start with its flags ORed in.
    Put16(p, countAt + 2 + 2 * i, static_cast<std::uint16_t>(start | rows[i].flags));
    end = start;
  }
  // The gap between table and lowest row: on a 4096-byte page, rows of 10 and 20 bytes start at
  // 4086 and 4066, the table ends at 18, leaving 4048.
  Put16(p, 2, static_cast<std::uint16_t>(end - tableEnd));
}

int ImageBuilder::AddOtherPage(std::uint8_t type) {
  const int page = AddBlankPage();
  Bytes& p = PageBytes(page);
  p[0] = type;
  p[1] = 1;
  Put16(p, 2, static_cast<std::uint16_t>(m_pageSize - 16));
  return page;
}

void ImageBuilder::EncodePages(std::uint32_t storedKey) {
  SetStoredKey(storedKey);
  // Page 0 stays plain; each other page's key has its number XORed in, so page 5 uses storedKey ^
  // mask ^ 5.
  for (std::size_t n = 1; n < m_pages.size(); ++n) {
    Bytes& p = m_pages[n];
    if (p.empty()) continue;  // never written
    // All-zero pages are skipped like unwritten ones, so blank pages stay zeros; pages added or
    // patched after this call are not enciphered.
    if (std::all_of(p.begin(), p.end(), [](std::uint8_t b) { return b == 0; })) continue;
    Rc4CryptWithKey32(storedKey ^ kFirstPageKeyMask ^ static_cast<std::uint32_t>(n), p);
  }
}

Bytes ImageBuilder::Image() const {
  Bytes out;
  out.reserve(m_pages.size() * static_cast<std::size_t>(m_pageSize));
  for (const Bytes& p : m_pages) {
    // An unwritten page becomes pageSize zeros so later pages keep their offsets.
    if (p.empty()) {
      out.resize(out.size() + static_cast<std::size_t>(m_pageSize), 0);
    } else {
      out.insert(out.end(), p.begin(), p.end());
    }
  }
  return out;
}

namespace {

// An image in memory as the builder holds it: junk in front, then the pages (a
// page never written reads as zeros without being stored), then extra bytes.
class SparseImageSource final : public ByteSource {
 public:
  // The pages are taken by value, so later changes to the builder do not reach a source already
  // made.
  SparseImageSource(Bytes prefix, std::vector<Bytes> pages, std::size_t pageSize, Bytes suffix)
      : m_prefix(std::move(prefix)), m_pages(std::move(pages)), m_pageSize(pageSize), m_suffix(std::move(suffix)) {}

  std::optional<std::uint64_t> Length() const override {
    return m_prefix.size() + m_pages.size() * m_pageSize + m_suffix.size();
  }

  // Reads are clamped to the bytes left, give 0 past the end, and are split into runs that each
  // stay in one part: with a 3-byte prefix, 10 bytes at offset 0 come as 3 prefix bytes then 7
  // from page 0.
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
    const std::uint64_t length = *Length();
    if (offset >= length) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - offset));
    for (std::size_t done = 0; done < n;) done += CopyRun(offset + done, buffer.subspan(done, n - done));
    return static_cast<std::int64_t>(n);
  }

 private:
  // Copies the bytes from `at` up to the end of the part (prefix, page, suffix)
  // that holds it, no more than out takes; their number.
  std::size_t CopyRun(std::uint64_t at, std::span<std::uint8_t> out) const {
    const auto copy = [&](const Bytes& from, std::uint64_t start, std::uint64_t size) {
      const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size - start));
      // Only an unwritten page can be empty here: an empty prefix fails the first test, and the
      // suffix is reached only while offset is below the total length.
      if (from.empty()) {
        std::fill_n(out.begin(), k, std::uint8_t{0});
      } else {
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(start), k, out.begin());
      }
      return k;
    };
    if (at < m_prefix.size()) return copy(m_prefix, at, m_prefix.size());
    at -= m_prefix.size();
    const std::uint64_t pagesLength = m_pages.size() * m_pageSize;
    if (at >= pagesLength) return copy(m_suffix, at - pagesLength, m_suffix.size());
    // With 2048-byte pages, offset 4100 past the prefix is byte 4 of page 2.
    return copy(m_pages[at / m_pageSize], at % m_pageSize, m_pageSize);
  }

  Bytes m_prefix;
  std::vector<Bytes> m_pages;
  std::size_t m_pageSize;
  Bytes m_suffix;
};

}  // namespace

std::unique_ptr<ByteSource> ImageBuilder::Source(const Bytes& prefix, const Bytes& suffix) const {
  return std::make_unique<SparseImageSource>(prefix, m_pages, static_cast<std::size_t>(m_pageSize), suffix);
}

bool ImageBuilder::WriteTo(const std::string& path, const Bytes& prefix, const Bytes& suffix) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  const Bytes zeros(static_cast<std::size_t>(m_pageSize), 0);
  for (std::size_t n = 0; n < m_pages.size(); ++n) {
    const Bytes& p = m_pages[n];
    if (!p.empty()) {
      out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    } else if (n + 1 == m_pages.size()) {
      // The last page is written, so that the file has its whole length.
      out.write(reinterpret_cast<const char*>(zeros.data()), static_cast<std::streamsize>(zeros.size()));
    } else {
      // The skipped range reads back as zeros once later bytes are written past it.
      out.seekp(m_pageSize, std::ios::cur);  // a hole
    }
  }
  out.write(reinterpret_cast<const char*>(suffix.data()), static_cast<std::streamsize>(suffix.size()));
  // Also false when an earlier write or seek failed, since the stream's state is checked only
  // here.
  return static_cast<bool>(out);
}
