/*
 * Counts reported damage by kind and column, then turns those counts and a table's definition
 * facts into ordered log lines. DamageTally merges events into a map keyed by (kind, column), and
 * Total sums one kind across all its columns. TableFacts::Shortfall and LostRows set the walk's
 * recovered rows against the recorded count and the tally. DamageLines reads both, with a
 * caller-supplied column-name function, and builds at most one line per kind (per column for
 * values), marking those that name lost rows, names or indexes.
 */
#include "reader/DamageSink.h"

#include <algorithm>
#include <string>

#include "base/NumberText.h"

namespace reader {

void DamageTally::ReportDamage(const DamageEvent& event) {
  // operator[] creates a zeroed Count the first time a pair is seen; rows and pages share column
  // -1, so three RowUnreadable events on different pages become one entry with 3 events.
  Count& count = m_counts[{event.kind, event.column}];
  ++count.events;
  // Bytes are summed over all events of the pair, so a column's line shows the bytes of all its
  // cut values together.
  count.bytesRead += event.bytesRead;
  count.bytesPromised += event.bytesPromised;
}

// Sums event counts, not bytes, over every column of the kind; 0 when the kind was never reported.
std::int64_t DamageTally::Total(DamageKind kind) const {
  std::int64_t total = 0;
  for (const auto& [key, count] : m_counts) {
    if (key.first == kind) total += count.events;
  }
  return total;
}

void DamageTally::Clear() { m_counts.clear(); }

namespace {

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// Counted(1, u"row", u"rows") gives "1 row"; any other n, 0 included, takes the plural.
std::u16string Counted(std::int64_t n, const char16_t* one, const char16_t* many) {
  return base::GroupedNumberText(n) + u" " + (n == 1 ? one : many);
}

std::u16string Bytes(const DamageTally::Count& count) {
  // No byte note when no positive length was promised.
  if (count.bytesPromised <= 0) return {};
  return u" (" + base::GroupedNumberText(count.bytesRead) + u" of " + base::GroupedNumberText(count.bytesPromised) +
         u" bytes)";
}

}  // namespace

std::int64_t TableFacts::Shortfall() const {
  // A walk that stopped early proves nothing about missing rows, so it claims no shortfall.
  if (!walkedWhole) return 0;
  // Clamped at 0: 52 recorded and 60 recovered gives 0 (a stale count); 52 and 12 gives 40.
  return std::max<std::int64_t>(static_cast<std::int64_t>(recordedRows) - recoveredRows, 0);
}

// With shortfall 40 and 3 unreadable live rows the loss is 40, the unreadable rows counted among
// the missing; with shortfall 0 it is 3. Unreadable deleted rows are added on top in every case.
std::int64_t LostRows(const DamageTally& tally, const TableFacts& facts) {
  // A live row that could not be read is one of the rows the walk fell short by,
  // where the definition's count is right.
  return std::max(facts.Shortfall(), tally.Total(DamageKind::RowUnreadable)) +
         tally.Total(DamageKind::DeletedRowUnreadable);
}

// Lines come out in the order of the blocks below; the column-name, index, row and shortfall lines
// are marked as losses, the page and value lines are not. columnName is called only for value
// entries.
std::vector<DamageLine> DamageLines(const DamageTally& tally, const TableFacts& facts, const std::u16string& table,
                                    const std::function<std::u16string(std::int32_t)>& columnName) {
  std::vector<DamageLine> lines;
  const std::u16string head = u"Table " + Quoted(table);
  const auto add = [&](std::u16string text, bool loss) { lines.push_back({std::move(text), loss}); };

  if (const std::vector<std::u16string>& names = facts.unreadableColumnNames; !names.empty()) {
    // The first names, then how many more: a definition whose names are all damaged
    // has hundreds.
    constexpr std::size_t kNamed = 10;
    std::u16string list;
    // At most ten names; with 14 the list ends "and 4 more".
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) list += (i > 0 ? u", " : u"") + names[i];
    if (names.size() > kNamed) list += u" and " + base::GroupedNumberText(names.size() - kNamed) + u" more";
    const auto n = static_cast<std::int64_t>(names.size());
    add(head +
            (n == 1 ? u": the name of 1 column could not be read: "
                    : u": the names of " + base::GroupedNumberText(n) + u" columns could not be read: ") +
            list + u".",
        true);
  }
  if (facts.unreadableIndexes > 0) {
    add(head + u": " + Counted(facts.unreadableIndexes, u"index", u"indexes") + u" could not be read.", true);
  }

  // Adds a line for a kind only when its total is above zero.
  const auto whole = [&](DamageKind kind, const char16_t* one, const char16_t* many, const char16_t* what, bool loss) {
    const std::int64_t n = tally.Total(kind);
    if (n > 0) add(head + u": " + Counted(n, one, many) + u" " + what, loss);
  };
  whole(DamageKind::PageUnusable, u"data page", u"data pages", u"could not be used", false);
  const auto mapped = [&](std::int64_t n, const std::u16string& why) {
    if (n > 0) {
      add(head + u": " + Counted(n, u"data page", u"data pages") + u" its usage map names could not be used (" + why +
              u")",
          false);
    }
  };
  const MappedPageLosses& pages = facts.mappedPages;
  mapped(pages.pastEnd, u"past the end of the file");
  mapped(pages.zeroed, u"zeroed");
  mapped(pages.notOwned, pages.notOwned == 1 ? u"it no longer names the table as its owner"
                                             : u"they no longer name the table as their owner");
  whole(DamageKind::RowUnreadable, u"row", u"rows", u"could not be read", true);
  whole(DamageKind::DeletedRowUnreadable, u"deleted row", u"deleted rows", u"could not be read", true);
  // The map orders by kind, then column, so every ValueCut line comes before any ValueLost line,
  // each in ascending column position.
  for (const auto& [key, count] : tally.Totals()) {
    const auto [kind, column] = key;
    if (kind != DamageKind::ValueCut && kind != DamageKind::ValueLost) continue;
    const std::u16string what = kind == DamageKind::ValueCut ? u" cut short" : u" could not be read";
    add(head + u", column " + Quoted(columnName(column)) + u": " + Counted(count.events, u"value", u"values") + what +
            Bytes(count),
        false);
  }
  if (const std::int64_t shortfall = facts.Shortfall(); shortfall > 0) {
    // Equals recoveredRows whenever there is a shortfall: 52 recorded and a shortfall of 40 print
    // "12 of the 52 rows".
    const std::int64_t recovered = static_cast<std::int64_t>(facts.recordedRows) - shortfall;
    add(head + u": " + base::GroupedNumberText(recovered) + u" of the " +
            (facts.recordedRows == 1
                 ? u"1 row its definition records was recovered."
                 : base::GroupedNumberText(facts.recordedRows) + u" rows its definition records were recovered."),
        true);
  }
  return lines;
}

}  // namespace reader
