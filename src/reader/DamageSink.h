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

// The log lines of one table's damage, one per kind (and per column for values),
// in a fixed order: pages, rows, deleted rows, then values by column.
//   Table "Orders": 1 data page could not be used
//   Table "Orders": 2 rows could not be read
//   Table "Orders": 1 deleted row could not be read
//   Table "Orders", column "Photo": 1 value cut short (4,072 of 22,970 bytes)
//   Table "Orders", column "Notes": 1 value could not be read (0 of 812 bytes)
// No line when the tally is empty. columnName gives the name of a column position.
std::vector<std::u16string> DamageLines(const DamageTally& tally, const std::u16string& table,
                                        const std::function<std::u16string(std::int32_t)>& columnName);

}  // namespace reader
