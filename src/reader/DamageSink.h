#pragma once
// What the reader could not read, as it meets it: a row it cannot decode, a value
// it cuts short or loses, a data page of a table's walk it cannot use. The reader
// reports each to its damage sink and goes on with what it could read; the values
// it gives back stay what it recovered. Whoever lists or saves a table puts a sink
// of its own in place for that table and reports what it gathered (DamageLines).
//
// The reader reports through this interface only, like its frame link: it knows
// no window and no log.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace reader {

enum class DamageKind : std::uint8_t {
  // A row slot whose row-offset entry names a row that cannot be decoded.
  RowUnreadable,
  // A row slot of a deleted row that cannot be decoded.
  DeletedRowUnreadable,
  // A value the row or its long-value chain holds only in part: bytes read of
  // the bytes promised. Values of deleted rows are not reported: their space is
  // free for other rows, so what is left of them is all there is.
  ValueCut,
  // A value the row says is there, of which nothing could be read.
  ValueLost,
  // A data page of the table's walk that cannot be read, or whose row-offset
  // table does not fit in the page.
  PageUnusable,
};

struct DamageEvent {
  DamageKind kind = DamageKind::RowUnreadable;
  std::int32_t tablePage = 0;      // the table's definition page
  std::int32_t page = 0;           // the data page the row lies on
  std::int32_t slot = -1;          // the row slot on that page; -1 for a whole page
  std::int32_t column = -1;        // the column (position in the column list); -1 for a row or page
  std::int64_t bytesRead = 0;      // values: the bytes read
  std::int64_t bytesPromised = 0;  // values: the length the row promised
};

class DamageSink {
 public:
  virtual ~DamageSink() = default;
  virtual void ReportDamage(const DamageEvent& event) = 0;
};

// The default sink: counts what it is told, by kind and column, with the bytes of
// the values it was told about. Its memory does not grow with the events.
class DamageTally : public DamageSink {
 public:
  struct Count {
    std::int64_t events = 0;
    std::int64_t bytesRead = 0;
    std::int64_t bytesPromised = 0;
  };
  // (kind, column) -> count; rows and pages have column -1.
  using Counts = std::map<std::pair<DamageKind, std::int32_t>, Count>;

  void ReportDamage(const DamageEvent& event) override;

  const Counts& Totals() const { return m_counts; }
  bool Empty() const { return m_counts.empty(); }
  std::int64_t Total(DamageKind kind) const;
  void Clear();

 private:
  Counts m_counts;
};

// The data pages a table's usage map names that its walks cannot use, by why:
// they lie past the end of the file, they are zeroed, or they no longer name the
// table as their owner (another table's page, a page of another kind, a page whose
// owner field or type byte is damaged). UnusableMappedPages (UsageMap.h) counts them.
struct MappedPageLosses {
  std::int64_t pastEnd = 0;
  std::int64_t zeroed = 0;
  std::int64_t notOwned = 0;

  bool Any() const { return pastEnd > 0 || zeroed > 0 || notOwned > 0; }
};

// What a table's definition and usage map say it held, set against what came back
// of it, beyond the damage its walk reported to the sink.
struct TableFacts {
  // The "Column_" names that stand for the names that could not be read.
  std::vector<std::u16string> unreadableColumnNames;
  // The indexes the definition declares that could not be read.
  std::int64_t unreadableIndexes = 0;
  MappedPageLosses mappedPages;
  // The row count the definition records, and the rows of the table the walk gave
  // that are not marked deleted (listed or not).
  std::uint32_t recordedRows = 0;
  std::int64_t recoveredRows = 0;
  // Whether the walk went through all of the table's data pages (not stopped).
  bool walkedWhole = false;

  // The rows the definition records that did not come back; 0 for a walk that did
  // not go through every page, and where as many or more came back (the stored
  // count may be stale).
  std::int64_t Shortfall() const;
};

// The rows of a table lost to damage, as its lines name them: those the walk fell
// short of the definition's count, or those it found but could not read where that
// is more (a stale count), and the deleted rows it could not read.
std::int64_t LostRows(const DamageTally& tally, const TableFacts& facts);

// One log line about a table, and whether it names something lost (rows, column
// names, indexes: counted among the losses) rather than damage to what was kept
// (pages, values).
struct DamageLine {
  std::u16string text;
  bool loss = false;
};

// The log lines of one table's damage and losses, one per kind (and per column for
// values), in a fixed order: what of the definition could not be read, the pages,
// the rows, the values by column, and last the rows that fell short:
//   Table "Orders": the names of 2 columns could not be read: Column_3, Column_7.
//   Table "Orders": 1 index could not be read.
//   Table "Orders": 1 data page could not be used
//   Table "Orders": 1,204 data pages its usage map names could not be used (past the end of the file)
//   Table "Orders": 3 data pages its usage map names could not be used (zeroed)
//   Table "Orders": 1 data page its usage map names could not be used (it no longer names the table as its owner)
//   Table "Orders": 2 rows could not be read
//   Table "Orders": 1 deleted row could not be read
//   Table "Orders", column "Photo": 1 value cut short (4,072 of 22,970 bytes)
//   Table "Orders", column "Notes": 1 value could not be read (0 of 812 bytes)
//   Table "Orders": 12 of the 52 rows its definition records were recovered.
// No line when nothing was lost. columnName gives the name of a column position.
std::vector<DamageLine> DamageLines(const DamageTally& tally, const TableFacts& facts, const std::u16string& table,
                                    const std::function<std::u16string(std::int32_t)>& columnName);

}  // namespace reader
