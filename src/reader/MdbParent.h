#pragma once
// The reader of one damaged database file. MdbParent declares the whole interface
// of a file, in a fixed order that both generations follow, and holds the state
// they share; Mdb3_Info reads the older generation (2048-byte pages), Mdb_Info the
// newer one (4096-byte pages).
//
// Writing the repaired database and the per-table text export are not the
// reader's: they live in src/writer (RepairedDatabaseWriter, TableExporter),
// which take a reader and read the file through it, so that the reader never
// links the database engine.
//
// Reading operations report failure by their result (false, null, -1, 0, empty
// text) and never throw. One thread at a time uses a reader.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "reader/ByteSource.h"
#include "reader/Bytes.h"
#include "reader/ColumnTypes.h"
#include "reader/DamageSink.h"
#include "reader/FileFormat.h"
#include "reader/LongValue.h"
#include "reader/PageBlocks.h"
#include "reader/PageBuffer.h"
#include "reader/ReaderLink.h"
#include "reader/ReaderTypes.h"
#include "reader/RowCell.h"
#include "reader/TableDef.h"
#include "reader/TypedValue.h"

namespace reader {

// Table-definition pages found by the page census, in ascending order. Owned by
// the caller; it stays valid after the reader is gone.
using TableDefPageList = std::unique_ptr<std::vector<std::int32_t>>;

class MdbParent {
 public:
  virtual ~MdbParent();

  MdbParent(const MdbParent&) = delete;
  MdbParent& operator=(const MdbParent&) = delete;

  // --- The operations, in their fixed order. Those whose logic is the same for
  // both generations have their one body here; the rest belong to the two readers.
  virtual RowPtr DecodeRow(std::int64_t rowStart, std::int64_t rowEnd) = 0;
  virtual std::int32_t UseBuiltInCatalogColumns();
  virtual bool IsWideTextCell(std::int32_t column, const Row* row) = 0;
  virtual void SortColumns();
  virtual std::u16string TrimTrailingZeros(const std::u16string& digits);
  virtual std::u16string DigitsToMoneyText(std::span<const std::uint8_t> digits, std::int32_t scale);
  virtual void PropagateDigitCarries(std::span<std::uint8_t> digits);
  virtual void MultiplyAddDigits(std::span<std::uint8_t> acc, std::uint32_t n, std::span<const std::uint8_t> src);
  virtual std::u16string CurrencyText(const Row& row, std::int32_t column);
  virtual std::u16string MemoText(std::int32_t column, Row* row, std::int32_t page);
  virtual bool BytesEqual(ByteView a, ByteView b, std::int64_t n);
  virtual std::int32_t NextLongValuePage(std::int32_t page);
  virtual std::u16string LongValueRecordText(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t page,
                                             std::int32_t recordRow);
  virtual std::u16string DecodeText(const Row* row, std::int32_t column, std::int32_t page) = 0;
  virtual std::u16string DateText(const Row& row, std::int32_t column);
  virtual void LoadLongValue(std::int32_t column, Row* row, std::int32_t page);
  virtual std::int32_t ReadLongValueChain(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t firstPage,
                                          std::int32_t recordRow);
  virtual bool AppendLongValueRecord(Row* row, std::int32_t column, std::uint16_t flags, std::int32_t page,
                                     std::int32_t recordRow);
  virtual std::u16string CleanObjectName(const std::u16string& name);
  virtual bool OpenSourceFile(const std::u16string& path);
  virtual std::u16string CellText(std::int32_t column, Row* row, std::int32_t page, CellTextMode mode);
  // The same text written into out, whose room is reused (what it held is
  // replaced): for callers that format cell after cell.
  void CellText(std::int32_t column, Row* row, std::int32_t page, CellTextMode mode, std::u16string& out);
  // The value of a cell of a type stored typed (ColumnStorage::Value): the
  // value CellText writes in Writer mode, as a number or a date; Kind::None
  // where that text is blank. The cell's bytes stay in the cell.
  virtual TypedValue CellValue(std::int32_t column, const Row* row);
  virtual TableDefPageList ScanPages();
  virtual bool LoadTableDef(std::int32_t page);
  virtual std::int32_t NextDataPage(std::int32_t tableDefPage, std::int32_t ordinal, std::int32_t afterPage);
  virtual std::u16string ColumnName(std::int32_t i);
  virtual std::int32_t NameColumnIndex(std::int32_t tableDefPage);
  virtual std::int32_t IdColumnIndex(std::int32_t tableDefPage);
  virtual std::int32_t FlagsColumnIndex(std::int32_t tableDefPage);
  virtual bool SelectDataPage(std::int32_t tableDefPage, std::int64_t ordinal);
  virtual RowPtr ReadRow(std::int32_t index);
  // Gives back a row ReadRow gave, no longer used: the next row read is decoded
  // into its storage.
  void RecycleRow(RowPtr row) { m_spareRow = std::move(row); }
  virtual bool FreeBuffer(void* p);
  virtual std::int32_t PageRowCount(std::int32_t page);
  virtual std::u16string LongTextAt(std::int32_t tableDefPage, std::int64_t rowOrdinal, std::int32_t column);
  virtual LongValueBytes LongBinaryAt(std::int32_t tableDefPage, std::int64_t rowOrdinal, std::int32_t column,
                                      const std::u16string& name);
  virtual std::int32_t TypeColumnIndex(std::int32_t tableDefPage);
  virtual bool ReadPage(std::int32_t page);
  virtual std::uint64_t TableRowCount(std::int64_t tableDefPage);
  virtual std::int32_t ColumnIndexByName(std::int32_t tableDefPage, const std::u16string& name);

  // Long values read for their text or only to be looked at (memo text; OLE
  // values outside Writer mode) are read only up to this many bytes from their
  // start, and what lies beyond is neither read nor reported: for a caller that
  // shows a bounded part of each value, and sets the limit only while it does.
  // 0 (as a reader starts) reads every value whole. An OLE value loaded into its
  // cell (Writer mode, LoadLongValue) is read whole in any case.
  void SetLongValueLimit(std::uint32_t bytes) { m_longValueLimit = bytes; }
  std::uint32_t LongValueLimit() const { return m_longValueLimit; }

  // Reads from an image in memory (or any other source) instead of a file; false
  // for no source. Like OpenSourceFile, it precedes the page census.
  bool OpenSource(std::unique_ptr<ByteSource> source);

  // The data pages of a table, ascending, as its walks (SelectDataPage,
  // NextDataPage, TableRowCount) take them: the pages its usage map names where
  // the map can be trusted, else every page the census gives it by owner field
  // (UsageMap.cpp says when a map is trusted). Worked out once per table after
  // each census; uses the page buffer.
  const std::vector<std::int32_t>& TableDataPages(std::int32_t tableDefPage);
  // How many data pages the census found whose owner field names page, wherever they lie.
  std::size_t CensusPagesOwnedBy(std::int32_t page);

  // s unchanged when each of its first n characters is below 0x80, else empty
  // text (a column name that is not plain ASCII takes a "Column_" name).
  static std::u16string AsciiOnly(const std::u16string& s, std::int32_t n);
  // The name without any character whose code is 1 to 31 and without any ".",
  // "!", "[", "]" or "`" (the body of CleanObjectName).
  static std::u16string CleanName(std::u16string_view name);

  // --- The loaded table, in the same terms for both generations.
  // The number of columns in the current column list.
  std::int32_t ColumnCount() const {
    return static_cast<std::int32_t>(Generation() == 3 ? m_columns3.size() : m_columns.size());
  }
  // The stored fields of column i of the current list; all zero outside it.
  ColumnFields ColumnAt(std::int32_t i) const;
  // What this generation makes of a column type code: its text, its storage in
  // the repaired database, its type word (ColumnTypes.h).
  const ColumnTypeInfo& TypeInfo(std::uint8_t code) const { return *m_columnTypes[code]; }
  // The row count the current definition stores.
  std::uint32_t DefinitionRowCount() const;
  // What of the current definition could not be read: the positions of the columns
  // (among the RowColumnCount() a row has) whose names could not be read, which
  // "Column_" names stand for, and the number of the indexes it declares that could
  // not be read.
  std::vector<std::int32_t> UnreadableColumnNames() const;
  std::int64_t UnreadableIndexCount() const { return m_lostIndexes; }
  // What the current definition records and what of it could not be read, as a
  // table's damage lines take it (the walk's part left empty).
  TableFacts DefinitionFacts() const;
  // The indexes of the table defined at tableDefPage, read from its definition,
  // which becomes the current one; empty when it cannot be read or has none.
  // readable, when given, tells whether the definition could be read.
  std::vector<IndexInfo> ReadIndexes(std::int32_t tableDefPage, bool* readable = nullptr);
  // Replaces the current column list with the engine's own layout of the saved
  // queries' system table, for a definition that cannot be read: 1 where this
  // generation has such a layout (the newer one), 0 where it has none.
  std::int32_t UseBuiltInQueryColumns();

  // --- The file and the links the reader reports through.
  bool HasSource() const { return m_sourceFile != nullptr; }
  // The file or image pages are read from; null before one is opened.
  const ByteSource* Source() const { return m_sourceFile.get(); }
  // Page reads that came back shorter than a page although the page lies within
  // the length the census saw (the file was cut short since), counted from the
  // census on.
  std::uint64_t ShortReads() const { return m_shortReads; }
  // Why the file is no longer the one the census read (its length or time of
  // change differ, or it cannot be examined); empty while it is the same.
  std::u16string SourceChange() const;
  // The same, or where the file's stamp is the same, how many page reads came back
  // short since ShortReads() was shortReadsBefore; empty when neither.
  std::u16string SourceChangeSince(std::uint64_t shortReadsBefore) const;
  // The number of whole pages in the file; the upper bound of every page number.
  std::uint64_t PageCount() const { return m_pageCount; }
  // Whether the census read the file only up to the largest file the format can
  // address (AddressableLength), the file being longer.
  bool ReadUpToLimit() const { return m_readUpToLimit; }
  static constexpr std::uint64_t AddressableLength() { return kMaxFileLength; }
  // The pages of the largest file the format can address: no page number a structure
  // of a file names can be this or more.
  std::uint64_t AddressablePageCount() const { return AddressablePages(kMaxFileLength); }
  // Whether a page holds a table definition: its type byte says so, or the
  // census took it for one whose type byte is damaged. Uses the page buffer.
  bool IsTableDefinitionPage(std::int32_t page);
  void SetDatabaseKey(std::uint32_t key) { m_databaseKey = key; }
  ReaderFrame* Frame() const { return m_frame; }
  void SetFrame(ReaderFrame* frame) { m_frame = frame; }
  void SetProgressSink(ProgressSink* sink) { m_progressWnd = sink; }
  // Where the reader reports what it could not read; null puts back its own
  // sink, a DamageTally that nobody reads. The sink must outlive its use.
  void SetDamageSink(DamageSink* sink) { m_damageSink = sink != nullptr ? sink : &m_ownDamageTally; }
  DamageSink& Damage() const { return *m_damageSink; }
  // Reports damage met on the row last read by ReadRow (column -1: the row
  // itself) of the table being walked.
  void ReportRowDamage(DamageKind kind, std::int32_t column, std::int64_t bytesRead = 0,
                       std::int64_t bytesPromised = 0);
  // Reports a data page of the walked table that cannot be used.
  void ReportPageDamage(std::int32_t page);

  // Whether the rows marked deleted are wanted: a table's walk then also takes
  // the pages whose owner field names the table but whose usage map leaves them
  // out, for their deleted rows alone (DeletedRowsOnly).
  void SetDeletedRowsWanted(bool wanted);
  bool DeletedRowsWanted() const { return m_deletedRowsWanted; }
  // Whether a page of the table's walk gives only its deleted rows: a page the
  // owner field gives the table that its trusted usage map does not name.
  bool DeletedRowsOnly(std::int32_t tableDefPage, std::int32_t page);
  // Gives up the source (the file's lock goes with it); null when none is held.
  std::unique_ptr<ByteSource> ReleaseSource();
  // The source's length in bytes now; 0 without a source.
  std::uint64_t SourceLength() const;
  // Takes the number of whole pages from the source's length as it is now, as
  // the census and each data-page selection do.
  void CountPages();

  // Takes what other's census found (page count, base offset, page owners, the
  // stamp of the file, ...) as its own, with other's database key, so that this
  // reader, given a source of the same bytes, reads every page as other reads it
  // without a census of its own. Both must be of the same generation.
  void CopyCensusOf(const MdbParent& other);

  // --- What the page census found.
  // The length of the file when the census read it.
  std::uint64_t FileLength() const { return m_fileLength; }
  // The file offset of page 0.
  std::int64_t BaseOffset() const { return m_baseOffset; }
  std::uint32_t DatabaseKey() const { return m_databaseKey; }
  // The owner of each page the census classified: the table-definition page a
  // data page names, else 0.
  const std::vector<std::int32_t>& PageOwners() const { return m_pageOwners; }
  // The number of table-definition pages it found.
  std::int32_t DefinitionPageCount() const { return m_tableDefPageCount; }

  // --- The data-page walk.
  // The data page rows are read from: the one SelectDataPage selected, -1 after
  // the walk has ended, 0 before the first selection.
  std::int32_t CurrentPage() const { return m_currentPage; }
  // The row count of the current data page as stored (after LoadTableDef: the
  // low 16 bits of the table's stored row count).
  std::uint16_t CurrentPageRowCount() const { return m_pageRowCount; }
  // The table whose data pages the walk takes.
  std::int64_t WalkedTable() const { return m_walkTablePage; }
  // Makes page the current data page (ReadRow, DecodeRow and the long values
  // read from it); a walk goes on after it.
  void SetCurrentPage(std::int32_t page) { m_currentPage = page; }
  // Puts the walk on the table's data pages after afterPage: the next selection
  // with an ordinal above 1 continues from there.
  void PresetWalk(std::int64_t tableDefPage, std::int32_t afterPage) {
    m_walkTablePage = tableDefPage;
    m_currentPage = afterPage;
  }
  // The page the page buffer holds, -1 for none.
  std::int32_t HeldPage() const { return m_pageBuffer.HeldPage(); }

  // --- The loaded table's definition beyond its columns' fields.
  // The column count the current definition declares (its header's).
  std::uint16_t DeclaredColumnCount() const;
  // Sets it, as a damaged definition may declare more or fewer columns than the
  // list holds.
  void SetDeclaredColumnCount(std::uint16_t count);
  // The length column i's name has in the definition (bytes as stored, or the
  // characters of a "Column_" name); 0 outside the list.
  std::uint16_t ColumnNameLength(std::int32_t i) const;
  // Replaces the current column list with columns of the given fields and names,
  // and the declared column count with their number: for rows whose columns are
  // known apart from a definition in the file.
  void UseColumns(const std::vector<ColumnLayout>& columns);

  // --- Facts of the generation.
  std::int32_t PageSize() const { return m_pageSize; }
  int Generation() const { return m_generation; }
  // Offset of a data page's row count (older 8, newer 12).
  std::int32_t RowCountOffset() const {
    return static_cast<std::int32_t>(m_generation == 3 ? OlderLayout::kRowCountAt : NewerLayout::kRowCountAt);
  }
  // The page buffer as a span of one page.
  ByteView Page() const { return m_pageBuffer.View(); }
  // The page in the page buffer: read by ReadPage unless the buffer holds it
  // already or still keeps it from before, so that a data page is read from the
  // file once for all its rows, also when each row's long value lies on pages of
  // its own. False when it cannot be read.
  bool LoadPage(std::int32_t page);
  // True when the frame asks the reader's loops to end.
  bool StopRequested() const { return m_frame != nullptr && m_frame->StopRequested(); }

  // --- Rows.
  // The number of cells a row of the current table gets: the smaller of the
  // definition's column count and the column list's size.
  std::int32_t RowColumnCount() const;
  // Release a cell's value bytes (false when it had none), or a whole row, every
  // cell's bytes and then the array (false for no row); what is released is left
  // empty. Dropping a RowPtr releases it just as well.
  bool FreeBuffer(RowCell& cell);
  bool FreeBuffer(RowPtr& row);

  // Whether a page's bytes read as a page of this generation: a known type byte
  // with a sound header, a data page or a definition's first page whose type byte
  // alone is damaged, or a page of zeros that was never written. 0 for no; a
  // higher score for more evidence (used to tell plain from enciphered pages).
  int PagePlausibility(ByteView page) const;

 protected:
  MdbParent(int generation, std::int32_t pageSize);

 private:
  // The two generations' readers and the definition reader's format traits
  // (TableDefinition.cpp) work on the state directly.
  friend class Mdb3_Info;
  friend class Mdb_Info;
  friend struct DefinitionState;
  friend struct OlderFormat;
  friend struct NewerFormat;

  // State, in the order the file layout work needs it.
  // The damaged file (a SourceFile, locked while held) or an image in memory;
  // null before one is opened.
  std::unique_ptr<ByteSource> m_sourceFile;
  TableDefHeader m_tableDef;
  TableDefHeader3 m_tableDef3;
  std::uint16_t m_pageRowCount = 0;
  std::int32_t m_currentPage = 0;
  ReaderFrame* m_frame = nullptr;
  std::vector<ColumnDef> m_columns;
  std::vector<ColumnDef3> m_columns3;
  std::int32_t m_tableDefPageCount = 0;
  std::uint64_t m_pageCount = 0;
  std::uint64_t m_fileLength = 0;
  std::int64_t m_baseOffset = 0;
  std::int64_t m_walkTablePage = 0;
  // The long value being assembled: its length, and the bytes appended so far.
  std::int32_t m_longValueSize = 0;
  std::int64_t m_longValueCursor = 0;
  PageBuffer m_pageBuffer;
  // The source's pages read in blocks, where it reads them so (a file); the page
  // buffer then holds the blocks' pages in place.
  PageBlocks m_blocks;
  // A page as stored, while its decipherment is tried in its place.
  std::vector<std::uint8_t> m_storedPage;
  ProgressSink* m_progressWnd = nullptr;
  std::uint32_t m_databaseKey = 0;
  std::vector<std::int32_t> m_pageOwners;  // page census: owner of each data page, else 0
  // Page census: the live rows (neither deleted nor a moved row's stub) of each
  // data page as read then, else 0.
  std::vector<std::uint16_t> m_pageLiveRows;
  // A row given back by RecycleRow, decoded into next.
  RowPtr m_spareRow;
  std::vector<LogicalIndexEntry> m_logicalIndexes;
  std::vector<LogicalIndexEntry3> m_logicalIndexes3;
  std::vector<std::u16string> m_indexNames;
  std::vector<RealIndexEntry> m_realIndexes;
  std::vector<IndexInfo> m_indexInfos;
  std::uint8_t m_collectIndexes = 0;
  // The indexes the current definition declares that could not be read.
  std::int64_t m_lostIndexes = 0;

  // Notes a value of the row being decoded that could not be read, or only in
  // part; ReadRow reports the notes once it knows whether the row is deleted.
  void NoteLostValue(std::int32_t column, std::int64_t bytesRead, std::int64_t bytesPromised);
  // Reads page bytes as stored into the page buffer, zeros where the file has
  // none. False when the read failed.
  bool ReadStoredPage(std::int32_t page);
  // ReadPage, once the page number is known to be in range: from the block that
  // holds the page (PageBlocks), where the block gives it whole; else the page
  // alone, into the page buffer's own bytes.
  bool ReadPageInBlock(std::int32_t page);
  bool ReadPageAlone(std::int32_t page);
  // Leaves a page's bytes as stored, or deciphers them in place, whichever reads
  // as a page (a file not encoded: as stored).
  void DecipherIfEncoded(std::int32_t page, MutableByteView bytes);
  // The key pages are deciphered with; 0 when they are read as stored.
  std::uint32_t PageKey() const;
  // Reads from the source; -1 when there is none or the read failed.
  std::int64_t ReadSource(std::uint64_t offset, MutableByteView buffer) const;
  // The whole pages of a file of the given length, up to the largest file the
  // format can address.
  std::uint64_t AddressablePages(std::uint64_t length) const;
  // The text of a text cell's value, as this generation stores text; " " for a
  // cell without a value.
  void TextOfCell(const Row* row, std::int32_t column, std::u16string& out) const;
  // Text bytes as this generation stores them, decoded.
  void DecodeStoredText(ByteView value, std::u16string& out) const;
  // MemoText into out.
  void MemoTextInto(std::int32_t column, Row* row, std::int32_t page, std::u16string& out);
  // The long value a memo or OLE cell refers to, into value (what it held is
  // replaced, its room reused); what cannot be read of it is reported. The cell
  // is left as it was.
  void ReadLongValue(std::int32_t column, Row* row, std::vector<std::uint8_t>& value);
  // Assembles a chain or single record's value into value, as ReadLongValueChain
  // does in a cell.
  std::int32_t ReadLongValueChainInto(std::vector<std::uint8_t>& value, std::uint16_t flags, std::int32_t firstPage,
                                      std::int32_t recordRow);
  // Appends a record's share of the value at m_longValueCursor, as
  // AppendLongValueRecord does in a cell; link gets the record's link to the
  // next one.
  bool AppendLongValueRecordInto(std::vector<std::uint8_t>& value, std::uint16_t flags, std::int32_t page,
                                 std::int32_t recordRow, LongValueLink& link);
  // Copies the bytes of record `row` of a long-value page into `into` from
  // offset `at` on (`into` then ends with them). Where pages are read as stored
  // the record is read from the file alone, without the rest of its page. False
  // when the page has no such record.
  bool CopyLongValueRecord(std::int32_t page, std::int32_t row, std::vector<std::uint8_t>& into, std::size_t at);

  // The pages of the table's usage map when the map can be trusted.
  std::optional<std::vector<std::int32_t>> TrustedUsageMap(std::int32_t tableDefPage);

  // The file's stamp when the census read it.
  std::optional<SourceStamp> m_censusStamp;
  std::uint64_t m_shortReads = 0;
  // TableDataPages of each table walked since the census, and for each the pages
  // among them that give only their deleted rows.
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_tableDataPages;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_deletedOnlyPages;
  bool m_deletedRowsWanted = false;
  // Census: definitions whose type byte is damaged, ascending; whether the file
  // was read only up to the addressable limit.
  std::vector<std::int32_t> m_damagedTypeDefinitions;
  bool m_readUpToLimit = false;
  // The damage sink, and the row ReadRow read last (its page and slot).
  DamageTally m_ownDamageTally;
  DamageSink* m_damageSink = &m_ownDamageTally;
  std::int32_t m_damageRowPage = 0;
  std::int32_t m_damageRowSlot = -1;
  std::vector<DamageEvent> m_rowLosses;
  // The long value a memo's text is decoded from, kept for its room.
  std::vector<std::uint8_t> m_longValueBytes;
  std::uint32_t m_longValueLimit = 0;
  // The census's data pages by owner, ascending, made at the first walk after the census.
  std::optional<std::unordered_map<std::int32_t, std::vector<std::int32_t>>> m_pagesByOwner;
  // m_pagesByOwner, made now where it is not made yet.
  const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& PagesByOwner();
  const int m_generation;
  const std::int32_t m_pageSize;
  // What this generation makes of each column type code.
  const ColumnTypeTable& m_columnTypes;
};

}  // namespace reader
