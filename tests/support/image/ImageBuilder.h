#pragma once
// Builds synthetic database file images of either generation for tests: a header
// page, table-definition pages with continuation chains, data pages with their
// owner, row count and row-offset table, and optional RC4 encoding of the pages.
// Damage is made by patching bytes of the result.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reader/ByteSource.h"
#include "reader/GenerationProbe.h"  // NewReader
#include "support/Layers.h"

using Bytes = std::vector<std::uint8_t>;

// One row as stored on a data page: its bytes and the high flag bits of its
// row-offset entry (for instance 0x4000 or 0x8000 in the newer generation).
struct StoredRow {
  Bytes bytes;
  std::uint16_t flags = 0;
};

class ImageBuilder {
 public:
  // generation 3 (2048-byte pages) or 4 (4096-byte pages). Starts with the
  // header page only.
  explicit ImageBuilder(int generation);

  int Generation() const { return m_generation; }
  int PageSize() const { return m_pageSize; }
  int PageCount() const { return static_cast<int>(m_pages.size()); }

  // Header page fields (stored values).
  void SetVersionByte(std::uint8_t version);
  // The database key as stored. Plain files store the first page-key mask.
  void SetStoredKey(std::uint32_t storedKey);
  std::uint32_t StoredKey() const;

  // A page of zeros at the end; returns its number.
  int AddBlankPage();
  // A table-definition page: type 2, the continuation page at offset 4 and the
  // definition body from offset 8 (cut to the page).
  int AddTableDefPage(std::uint32_t continuation = 0, const Bytes& body = {});
  void SetContinuation(int page, std::uint32_t continuation);
  // A whole definition body (what a definition holds from offset 8 of its first
  // page on) over as many table-definition pages as it needs, added at the end
  // and chained in order; returns the first page.
  int AddTableDefinition(const Bytes& body);
  // A data page owned by the table-definition page owner, holding rows stored
  // from the end of the page down, with the row-offset table after the row count.
  int AddDataPage(std::uint32_t owner, const std::vector<StoredRow>& rows = {});
  // A page of any other type (index, usage map) with the given type byte.
  int AddOtherPage(std::uint8_t type);
  // Makes page `page` a data page as AddDataPage does, extending the image to
  // hold it when needed.
  void PutDataPage(int page, std::uint32_t owner, const std::vector<StoredRow>& rows);

  // Extends the image to pageCount pages with pages never written: they read as
  // zeros, take no memory in Source and are left as holes of a sparse file by
  // WriteTo, so that images with page numbers above 65535 stay cheap.
  void ExtendTo(int pageCount);

  // A page's bytes; a page never written gets its zeros on first use.
  Bytes& PageBytes(int page);

  // Stores storedKey as the database key and enciphers every page but the header
  // as an encoded file does: RC4 under the 4 bytes of storedKey ^ first mask ^ page.
  // Pages of zeros stay zeros (never written).
  void EncodePages(std::uint32_t storedKey);

  // The file image: all pages in order.
  Bytes Image() const;
  // The image (with junk bytes in front and extra bytes behind, if given) as a
  // reader's source in memory: a copy of the pages as they are now.
  std::unique_ptr<ByteSource> Source(const Bytes& prefix = {}, const Bytes& suffix = {}) const;
  // Writes the image (with junk bytes in front and extra bytes behind, if given)
  // to path; false on failure.
  bool WriteTo(const std::string& path, const Bytes& prefix = {}, const Bytes& suffix = {}) const;

 private:
  int m_generation;
  int m_pageSize;
  std::vector<Bytes> m_pages;
};

// Little-endian helpers for tests that compose row and definition bytes.
void Put16(Bytes& b, std::size_t off, std::uint16_t v);
void Put32(Bytes& b, std::size_t off, std::uint32_t v);
