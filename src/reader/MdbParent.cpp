#include "reader/MdbParent.h"

#include <algorithm>
#include <cstdlib>

#include "base/NumberText.h"
#include "base/Utf.h"
#include "reader/DataPageCheck.h"
#include "reader/DefinitionPages.h"
#include "reader/Rc4.h"
#include "reader/RowCursor.h"
#include "reader/SourceFile.h"
#include "reader/UsageMap.h"

namespace reader {

MdbParent::MdbParent(int generation, std::int32_t pageSize)
    : m_pageBuffer(static_cast<std::size_t>(pageSize)),
      m_generation(generation),
      m_pageSize(pageSize),
      m_columnTypes(ColumnTypesOf(generation)) {}

MdbParent::~MdbParent() = default;

// ---------------------------------------------------------------------------
// The source file and handed-out buffers.

bool MdbParent::OpenSourceFile(const std::u16string& path) {
  auto file = std::make_unique<SourceFile>();
  if (!file->Open(base::Utf16ToUtf8(path))) return false;
  return OpenSource(std::move(file));
}

bool MdbParent::OpenSource(std::unique_ptr<ByteSource> source) {
  if (!source) return false;
  m_sourceFile = std::move(source);
  m_pageBuffer.Forget();  // its bytes came from the source before
  m_blocks.SetUp(static_cast<std::size_t>(m_pageSize), m_sourceFile->BlockSize());
  m_tableDataPages.clear();
  m_deletedOnlyPages.clear();
  m_pagesByOwner.reset();
  return true;
}

void MdbParent::CopyCensusOf(const MdbParent& other) {
  if (&other == this || other.m_generation != m_generation) return;
  m_databaseKey = other.m_databaseKey;
  m_pageCount = other.m_pageCount;
  m_fileLength = other.m_fileLength;
  m_baseOffset = other.m_baseOffset;
  m_censusStamp = other.m_censusStamp;
  m_readUpToLimit = other.m_readUpToLimit;
  m_tableDefPageCount = other.m_tableDefPageCount;
  m_pageOwners = other.m_pageOwners;
  m_pageLiveRows = other.m_pageLiveRows;
  m_damagedTypeDefinitions = other.m_damagedTypeDefinitions;
  m_shortReads = 0;
  m_pageBuffer.Forget();
  m_blocks.Forget();
  m_tableDataPages.clear();
  m_deletedOnlyPages.clear();
  m_pagesByOwner.reset();
}

std::unique_ptr<ByteSource> MdbParent::ReleaseSource() {
  m_pageBuffer.Forget();
  m_blocks.SetUp(static_cast<std::size_t>(m_pageSize), 0);
  m_tableDataPages.clear();
  m_deletedOnlyPages.clear();
  m_pagesByOwner.reset();
  return std::move(m_sourceFile);
}

// ---------------------------------------------------------------------------
// Damage reports.

void MdbParent::ReportRowDamage(DamageKind kind, std::int32_t column, std::int64_t bytesRead,
                                std::int64_t bytesPromised) {
  DamageEvent event;
  event.kind = kind;
  event.tablePage = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_walkTablePage));
  event.page = m_damageRowPage;
  event.slot = m_damageRowSlot;
  event.column = column;
  event.bytesRead = bytesRead;
  event.bytesPromised = bytesPromised;
  m_damageSink->ReportDamage(event);
}

void MdbParent::NoteLostValue(std::int32_t column, std::int64_t bytesRead, std::int64_t bytesPromised) {
  DamageEvent event;
  event.kind = bytesRead > 0 ? DamageKind::ValueCut : DamageKind::ValueLost;
  event.column = column;
  event.bytesRead = bytesRead;
  event.bytesPromised = bytesPromised;
  m_rowLosses.push_back(event);
}

void MdbParent::ReportPageDamage(std::int32_t page) {
  DamageEvent event;
  event.kind = DamageKind::PageUnusable;
  event.tablePage = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_walkTablePage));
  event.page = page;
  m_damageSink->ReportDamage(event);
}

std::int64_t MdbParent::ReadSource(std::uint64_t offset, MutableByteView buffer) const {
  return m_sourceFile ? m_sourceFile->ReadAt(offset, buffer) : -1;
}

std::uint64_t MdbParent::SourceLength() const { return m_sourceFile ? m_sourceFile->Length().value_or(0) : 0; }

std::u16string MdbParent::SourceChange() const {
  if (!m_sourceFile) return u"the damaged file is no longer open.";
  const std::optional<SourceStamp> now = m_sourceFile->Stamp();
  if (now.has_value() != m_censusStamp.has_value()) return u"the damaged file can no longer be examined.";
  if (!now) return u"";
  auto number = [](std::uint64_t n) { return base::GroupedNumberText(n); };
  if (now->length != m_censusStamp->length) {
    return u"the damaged file was changed by another program while it was read: its length went from " +
           number(m_censusStamp->length) + u" to " + number(now->length) + u" bytes.";
  }
  if (*now != *m_censusStamp) return u"the damaged file was changed by another program after it was scanned.";
  return u"";
}

std::u16string MdbParent::SourceChangeSince(std::uint64_t shortReadsBefore) const {
  std::u16string change = SourceChange();
  if (change.empty() && m_shortReads > shortReadsBefore) {
    change = base::GroupedNumberText(m_shortReads - shortReadsBefore) +
             u" page reads of the damaged file came back short: the file was cut short while it was read.";
  }
  return change;
}

bool MdbParent::FreeBuffer(void* p) {
  if (p == nullptr) return false;
  std::free(p);
  return true;
}

// ---------------------------------------------------------------------------
// Page reading and decipher.

int MdbParent::PagePlausibility(ByteView page) const {
  if (page.size() < 16) return 0;
  const std::uint8_t type = page[kPageTypeAt];
  // A page that was never written reads as zeros, in plain and encoded files alike.
  if (type == 0 && AllZero(page)) return 1;
  // A data page, or the first page of a definition, whose type byte alone is damaged.
  if (!IsKnownPageType(type)) {
    return DataPageFieldsSound(page, RowCountOffset()) || ReadsAsDefinitionFirstPage(page, m_generation) ? 1 : 0;
  }
  if (page[kPageMarkerAt] != kPageMarker) return 0;
  const auto size = static_cast<std::int64_t>(page.size());
  const std::uint16_t freeSpace = u16le(page, kFreeSpaceAt);
  switch (type) {
    case PageTypeByte(PageType::Data): {
      const std::int64_t rows = u16le(page, RowCountOffset());
      const std::int64_t tableEnd = RowCountOffset() + 2 + 2 * rows;
      return (freeSpace <= size && tableEnd <= size) ? 3 : 0;
    }
    case PageTypeByte(PageType::TableDefinition): {
      const std::uint32_t next = u32le(page, kNextDefinitionPageAt);
      const bool headerOk = m_generation == 3 ? (page[kFreeSpaceAt] == kOlderDefinitionTag[0] &&
                                                 page[kFreeSpaceAt + 1] == kOlderDefinitionTag[1])
                                              : freeSpace <= size;
      return (headerOk && next < m_pageCount) ? 3 : 0;
    }
    case PageTypeByte(PageType::IndexNode):
    case PageTypeByte(PageType::IndexLeaf): return freeSpace <= size ? 2 : 0;
    case PageTypeByte(PageType::UsageMap):  // and other pages the reader does not look into
    case 8:
    case 9: return 2;
    default: return 0;
  }
}

bool MdbParent::ReadStoredPage(std::int32_t page) {
  const MutableByteView bytes = m_pageBuffer.Fill();
  const std::uint64_t offset = static_cast<std::uint64_t>(m_baseOffset) +
                               static_cast<std::uint64_t>(page) * static_cast<std::uint64_t>(m_pageSize);
  const std::int64_t n = ReadSource(offset, bytes);
  // Zeros where the read gave nothing: after a short read, and everywhere after
  // a failed one.
  const auto got = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(bytes.size())));
  if (got < bytes.size()) ++m_shortReads;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), std::uint8_t{0});
  return n >= 0;
}

bool MdbParent::ReadPage(std::int32_t page) {
  // Pages 1 .. m_pageCount - 1 are whole pages of the file; page 0 is the header.
  if (page <= 0 || static_cast<std::uint64_t>(page) >= m_pageCount) return false;
  if (m_blocks.Enabled() && ReadPageInBlock(page)) return true;
  return ReadPageAlone(page);
}

bool MdbParent::ReadPageAlone(std::int32_t page) {
  if (!ReadStoredPage(page)) return false;
  DecipherIfEncoded(page, m_pageBuffer.Fill());
  m_pageBuffer.Hold(page);
  return true;
}

bool MdbParent::ReadPageInBlock(std::int32_t page) {
  if (!m_sourceFile) return false;
  const PageBlocks::Held held =
      m_blocks.Page(*m_sourceFile, static_cast<std::uint64_t>(m_baseOffset), static_cast<std::uint64_t>(page));
  // A page its block does not give whole (a read that failed, a file cut short
  // since the census) is read alone: a bad stretch of the disk costs the pages
  // that lie in it and no others, and a short page is counted as it always is.
  const auto size = static_cast<std::size_t>(m_pageSize);
  if (held.bytes == nullptr || held.got < size) return false;
  // The page's bytes are deciphered in the block the first time it is taken;
  // from then on the block holds the page as it reads.
  if (!*held.prepared) {
    DecipherIfEncoded(page, MutableByteView(held.bytes, size));
    *held.prepared = true;
  }
  m_pageBuffer.HoldInPlace(page, held.bytes);
  return true;
}

bool MdbParent::LoadPage(std::int32_t page) {
  const bool inRange = page > 0 && static_cast<std::uint64_t>(page) < m_pageCount;
  if (!inRange) return false;
  if (m_pageBuffer.HeldPage() == page || m_pageBuffer.Recall(page)) return true;
  // A page a block holds is taken from it without a read.
  return ReadPage(page);
}

std::uint32_t MdbParent::PageKey() const {
  // A file whose pages do not start at 0 carries junk in front: its header, and so
  // its key, cannot be trusted, and no page is deciphered.
  if (m_baseOffset != 0) return 0;
  // A file that is not encoded stores exactly the first mask as its key.
  if (m_databaseKey == kFirstPageKeyMask) return 0;
  return m_databaseKey;
}

void MdbParent::DecipherIfEncoded(std::int32_t page, MutableByteView bytes) {
  const std::uint32_t key = PageKey();
  if (key == 0) return;

  // An encoded file: decide between the stored bytes and the deciphered ones by
  // which of them reads as a page, not by the stored type byte alone (ciphertext
  // can start with 1 or 2, and pages never written stay zeros).
  m_storedPage.assign(bytes.begin(), bytes.end());
  const ByteView stored(m_storedPage.data(), m_storedPage.size());
  const auto restore = [&] { std::copy(m_storedPage.begin(), m_storedPage.end(), bytes.begin()); };
  const int storedScore = PagePlausibility(stored);
  const auto pageNumber = static_cast<std::uint32_t>(page);
  Rc4CryptWithKey32(key ^ kFirstPageKeyMask ^ pageNumber, bytes);
  const int decipheredScore = PagePlausibility(bytes);
  if (decipheredScore > 0 && decipheredScore >= storedScore) return;
  if (storedScore > 0) {
    restore();
    return;
  }

  // Neither reads as a page: the type byte decides, then a second key.
  if (stored[kPageTypeAt] == PageTypeByte(PageType::Data) ||
      stored[kPageTypeAt] == PageTypeByte(PageType::TableDefinition)) {
    restore();
    return;
  }
  if (bytes[kPageTypeAt] == PageTypeByte(PageType::Data) ||
      bytes[kPageTypeAt] == PageTypeByte(PageType::TableDefinition))
    return;
  restore();
  Rc4CryptWithKey32(key ^ kFirstPageKeyMask ^ kSecondPageKeyMask ^ pageNumber, bytes);
}

// ---------------------------------------------------------------------------
// Page census and data-page walk.

std::uint64_t MdbParent::AddressablePages(std::uint64_t length) const {
  const auto pageSize = static_cast<std::uint64_t>(m_pageSize);
  return std::min(length, kMaxFileLength) / pageSize;
}

bool MdbParent::IsTableDefinitionPage(std::int32_t page) {
  if (std::binary_search(m_damagedTypeDefinitions.begin(), m_damagedTypeDefinitions.end(), page)) return true;
  return ReadPage(page) && Page()[kPageTypeAt] == PageTypeByte(PageType::TableDefinition);
}

TableDefPageList MdbParent::ScanPages() {
  m_pageOwners.clear();
  m_pageLiveRows.clear();
  m_tableDataPages.clear();
  m_deletedOnlyPages.clear();
  m_damagedTypeDefinitions.clear();
  m_pagesByOwner.reset();
  m_tableDefPageCount = 0;
  // Pages are read afresh, from where the census finds page 0.
  m_pageBuffer.Forget();
  m_blocks.Forget();
  const std::uint64_t length = SourceLength();
  const auto pageSize = static_cast<std::uint64_t>(m_pageSize);
  m_fileLength = length;
  m_censusStamp = m_sourceFile ? m_sourceFile->Stamp() : std::nullopt;
  m_shortReads = 0;
  m_baseOffset = static_cast<std::int64_t>(length % pageSize);
  // Pages beyond the largest file the format can address hold nothing of it, and
  // would cost memory and time for every page a damaged length claims.
  m_pageCount = AddressablePages(length);
  m_readUpToLimit = length / pageSize > m_pageCount;

  std::uint8_t header[static_cast<std::size_t>(kHeaderProbeLength)] = {};
  const std::int64_t got = ReadSource(0, header);
  if (got < 0) std::fill(std::begin(header), std::end(header), std::uint8_t{0});
  const ByteView head(header, sizeof header);
  const bool soundHeader =
      (head[kPageTypeAt] == 0 && head[kHeaderVersionOffset] == 0) ||
      (u16le(head, kHeaderSignatureOffset) == kHeaderSignature && u16le(head, kHeaderMagicOffset) == kHeaderMagic);
  if (soundHeader) m_baseOffset = 0;

  if (m_pageCount < 2) return nullptr;

  auto list = std::make_unique<std::vector<std::int32_t>>();
  m_pageOwners.reserve(static_cast<std::size_t>(m_pageCount));
  m_pageLiveRows.reserve(static_cast<std::size_t>(m_pageCount));
  if (m_progressWnd) m_progressWnd->SendProgressRange(0, static_cast<std::uint32_t>(m_pageCount));

  // Pages whose type byte is no page type but whose other fields read as a data
  // page's, with the owner they name: data pages once that owner proves to be a
  // table-definition page of the census.
  std::vector<std::pair<std::size_t, std::int32_t>> damagedType;
  // Pages whose type byte is no page type but whose other bytes read as the first
  // page of a definition: definitions once their usage map reads.
  std::vector<std::int32_t> definitionShaped;

  const std::uint64_t lastPage = m_pageCount;
  bool pageRead = false;
  for (std::uint64_t k = 0; k < lastPage && !StopRequested(); ++k) {
    if (m_progressWnd) m_progressWnd->SendProgressPos(static_cast<std::uint32_t>(m_generation == 3 ? k + 1 : k));
    std::int32_t owner = 0;
    std::int64_t liveRows = 0;
    if (k != 0 && pageRead) {
      const std::uint8_t type = m_pageBuffer[kPageTypeAt];
      if (type == PageTypeByte(PageType::Data)) {
        owner = i32le(Page(), kPageOwnerAt);
        liveRows = LiveRowsOnPage(Page(), RowCountOffset(), m_generation == 3);
      } else if (type == PageTypeByte(PageType::TableDefinition)) {
        list->push_back(static_cast<std::int32_t>(k));
        ++m_tableDefPageCount;
      } else if (!IsKnownPageType(type)) {
        if (DataPageFieldsSound(Page(), RowCountOffset())) {
          damagedType.emplace_back(static_cast<std::size_t>(k), i32le(Page(), kPageOwnerAt));
          liveRows = LiveRowsOnPage(Page(), RowCountOffset(), m_generation == 3);
        } else if (ReadsAsDefinitionFirstPage(Page(), m_generation)) {
          definitionShaped.push_back(static_cast<std::int32_t>(k));
        }
      }
    }
    m_pageOwners.push_back(owner);
    m_pageLiveRows.push_back(static_cast<std::uint16_t>(std::clamp<std::int64_t>(liveRows, 0, 0xFFFF)));
    if (k + 1 < lastPage) pageRead = ReadPage(static_cast<std::int32_t>(k + 1));
  }
  if (!definitionShaped.empty()) {
    for (const std::int32_t page : definitionShaped) {
      // Its usage map is a live record that reads as a map (a table that was
      // dropped leaves its map deleted); the table need not own a data page.
      if (!ReadPage(page)) continue;
      const std::uint32_t map = u32le(Page(), DefinitionOffset(m_generation == 3 ? OlderLayout::kHeaderUsageMapAt
                                                                                 : NewerLayout::kHeaderUsageMapAt));
      if (!ReadUsageMap(*this, map)) continue;
      m_damagedTypeDefinitions.push_back(page);
      list->insert(std::lower_bound(list->begin(), list->end(), page), page);
      ++m_tableDefPageCount;
    }
  }
  for (const auto& [page, owner] : damagedType) {
    if (std::binary_search(list->begin(), list->end(), owner)) m_pageOwners[page] = owner;
  }
  if (m_progressWnd) m_progressWnd->SendProgressPos(static_cast<std::uint32_t>(m_pageCount));
  return list;
}

std::int32_t MdbParent::NextDataPage(std::int32_t tableDefPage, std::int32_t ordinal, std::int32_t afterPage) {
  // Page 0 is the file header: no table is defined there, and entry 0 means "no owner".
  if (tableDefPage <= 0 || StopRequested()) return -1;
  const std::int64_t from = ordinal == 1 ? 1 : static_cast<std::int64_t>(afterPage) + 1;
  const std::vector<std::int32_t>& pages = TableDataPages(tableDefPage);
  const auto next =
      std::lower_bound(pages.begin(), pages.end(), from, [](std::int32_t page, std::int64_t at) { return page < at; });
  if (next == pages.end() || static_cast<std::uint64_t>(*next) >= m_pageCount) return -1;
  return *next;
}

void MdbParent::CountPages() {
  if (m_sourceFile) {
    if (auto length = m_sourceFile->Length()) {
      m_pageCount = AddressablePages(*length);
      m_blocks.DropPast(*length);
    }
  }
}

bool MdbParent::SelectDataPage(std::int32_t tableDefPage, std::int64_t ordinal) {
  // The file's length is looked at once per walk: a page cut off during the walk
  // reads short (and is counted so) and gives no rows. Where pages are read in
  // blocks, a block read before the cut would still give them: at each step the
  // blocks that hold bytes the file no longer has are let go.
  if (ordinal == 1) {
    CountPages();
  } else if (m_blocks.Enabled() && m_sourceFile) {
    if (auto length = m_sourceFile->Length()) m_blocks.DropPast(*length);
  }
  const std::int32_t after = m_currentPage < 0 ? 0 : m_currentPage;
  m_currentPage = 0;
  if (ordinal == 1) m_walkTablePage = tableDefPage;
  // The walked table keeps its page numbers in the low 32 bits.
  const auto walked = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_walkTablePage));
  m_currentPage = NextDataPage(walked, ordinal == 1 ? 1 : 2, after);
  if (m_currentPage == -1) return false;
  m_pageRowCount = static_cast<std::uint16_t>(PageRowCount(m_currentPage));
  return true;
}

std::int32_t MdbParent::PageRowCount(std::int32_t page) {
  if (!ReadPage(page)) return 0;
  return u16le(Page(), RowCountOffset());
}

std::uint64_t MdbParent::TableRowCount(std::int64_t tableDefPage) {
  const auto table = static_cast<std::int32_t>(static_cast<std::uint32_t>(tableDefPage));
  std::uint64_t total = 0;
  for (RowCursor rows(*this, table); rows.NextPage();) total += static_cast<std::uint64_t>(rows.SlotCount());
  return total;
}

}  // namespace reader
