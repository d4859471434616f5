// The log lines of a table's damage and losses: their words, their order, which of them name a
// loss, and the rows the losses come to.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/Utf.h"
#include "reader/DamageSink.h"
#include "support/Layers.h"

namespace {

// Column 2 is named Photo and every other column Notes, so the value lost in column 3 below is
// reported under Notes.
std::u16string ColumnNameOf(std::int32_t c) { return c == 2 ? u"Photo" : u"Notes"; }

// Reports the same event times over. Column -1 marks events about rows or pages rather than a
// column's value.
void Report(DamageTally& tally, DamageKind kind, std::int32_t column, std::int64_t read, std::int64_t promised,
            int times = 1) {
  for (int i = 0; i < times; ++i) {
    DamageEvent event;
    event.kind = kind;
    event.column = column;
    event.bytesRead = read;
    event.bytesPromised = promised;
    tally.ReportDamage(event);
  }
}

// Only the wording is kept, so the expectations below check text and order together.
std::vector<std::u16string> Texts(const std::vector<DamageLine>& lines) {
  std::vector<std::u16string> texts;
  for (const DamageLine& line : lines) texts.push_back(line.text);
  return texts;
}

// Lines come in a fixed order: unreadable names, indexes, unusable pages, mapped pages by reason,
// unreadable rows, deleted rows, per-column values, then the row shortfall. Counts are grouped by
// thousands, as in 1,204 and 22,970.
TEST(DamageLines, EveryKindInItsPlaceWithGroupedNumbers) {
  DamageTally tally;
  Report(tally, DamageKind::ValueCut, 2, 4072, 22970);
  Report(tally, DamageKind::RowUnreadable, -1, 0, 0, 2);
  Report(tally, DamageKind::PageUnusable, -1, 0, 0);
  Report(tally, DamageKind::DeletedRowUnreadable, -1, 0, 0);
  Report(tally, DamageKind::ValueLost, 3, 0, 812);
  TableFacts facts;
  facts.unreadableColumnNames = {u"Column_3", u"Column_7"};
  facts.unreadableIndexes = 1;
  // The three counts appear as past the end of the file, zeroed, and no longer owned, in that
  // order in the lines.
  facts.mappedPages = {1204, 3, 1};
  facts.recordedRows = 5200;
  facts.recoveredRows = 1234;
  facts.walkedWhole = true;
  const std::vector<DamageLine> lines = DamageLines(tally, facts, u"Orders", ColumnNameOf);
  EXPECT_EQ(Texts(lines),
            (std::vector<std::u16string>{
                u"Table \"Orders\": the names of 2 columns could not be read: Column_3, Column_7.",
                u"Table \"Orders\": 1 index could not be read.",
                u"Table \"Orders\": 1 data page could not be used",
                u"Table \"Orders\": 1,204 data pages its usage map names could not be used (past the end of the file)",
                u"Table \"Orders\": 3 data pages its usage map names could not be used (zeroed)",
                u"Table \"Orders\": 1 data page its usage map names could not be used (it no longer names the table "
                u"as its owner)",
                u"Table \"Orders\": 2 rows could not be read",
                u"Table \"Orders\": 1 deleted row could not be read",
                u"Table \"Orders\", column \"Photo\": 1 value cut short (4,072 of 22,970 bytes)",
                u"Table \"Orders\", column \"Notes\": 1 value could not be read (0 of 812 bytes)",
                u"Table \"Orders\": 1,234 of the 5,200 rows its definition records were recovered.",
            }));
  // Lines that name what was lost, and those about damage to what was kept.
  std::vector<bool> losses;
  for (const DamageLine& line : lines) losses.push_back(line.loss);
  // The lines that count as losses are the column names, the indexes, the unreadable live and
  // deleted rows, and the shortfall. Damaged pages and cut or lost values are not counted as
  // losses.
  EXPECT_EQ(losses, (std::vector<bool>{true, true, false, false, false, false, true, true, false, false, true}));
  // The shortfall takes in the rows that could not be read; the deleted ones come on top.
  EXPECT_EQ(LostRows(tally, facts), 5200 - 1234 + 1);
}

// Counts of one take the singular (the name of 1 column, was, it ... its owner). A list of names
// stops after ten with the rest counted.
TEST(DamageLines, SingularAndPluralAndTheLongestListOfNames) {
  TableFacts facts;
  facts.unreadableColumnNames = {u"Column_1"};
  facts.unreadableIndexes = 2;
  facts.mappedPages.notOwned = 2;
  facts.recordedRows = 1;
  // The recovered count is left at its default, which reads as "0 of the 1 row".
  facts.walkedWhole = true;
  EXPECT_EQ(Texts(DamageLines(DamageTally(), facts, u"T", ColumnNameOf)),
            (std::vector<std::u16string>{
                u"Table \"T\": the name of 1 column could not be read: Column_1.",
                u"Table \"T\": 2 indexes could not be read.",
                u"Table \"T\": 2 data pages its usage map names could not be used (they no longer name the table as "
                u"their owner)",
                u"Table \"T\": 0 of the 1 row its definition records was recovered.",
            }));
  TableFacts many;
  for (int i = 1; i <= 13; ++i) many.unreadableColumnNames.push_back(u"Column_" + base::Utf8ToUtf16(std::to_string(i)));
  EXPECT_EQ(Texts(DamageLines(DamageTally(), many, u"T", ColumnNameOf)),
            (std::vector<std::u16string>{u"Table \"T\": the names of 13 columns could not be read: Column_1, "
                                         u"Column_2, Column_3, Column_4, Column_5, Column_6, Column_7, Column_8, "
                                         u"Column_9, Column_10 and 3 more."}));
}

// No shortfall line where none can be told: as many rows or more than the definition records
// (the count may be stale), or a walk that did not go through every page. Rows that could not be
// read are lost all the same.
TEST(DamageLines, AShortfallOnlyWhereItCanBeTold) {
  struct Case {
    const char* what;
    std::uint32_t recorded;
    std::int64_t recovered;
    bool whole;
    std::int64_t unreadable;
    bool shortfallLine;
    std::int64_t lost;
  };
  // With 10 recorded and 7 recovered, the shortfall of 3 takes in the 2 unreadable rows, so 3 are
  // lost. With 12 recovered the count is stale: there is no shortfall, and only the 3 unreadable
  // rows are lost.
  const Case cases[] = {
      {"as many as recorded", 52, 52, true, 0, false, 0},
      {"more than recorded", 52, 60, true, 0, false, 0},
      {"a walk that was stopped", 52, 10, false, 0, false, 0},
      {"rows that could not be read beside a stale count", 10, 12, true, 3, false, 3},
      {"rows that could not be read within the shortfall", 10, 7, true, 2, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DamageTally tally;
    if (c.unreadable > 0) Report(tally, DamageKind::RowUnreadable, -1, 0, 0, static_cast<int>(c.unreadable));
    TableFacts facts;
    facts.recordedRows = c.recorded;
    facts.recoveredRows = c.recovered;
    facts.walkedWhole = c.whole;
    const std::vector<DamageLine> lines = DamageLines(tally, facts, u"T", ColumnNameOf);
    // The shortfall line is the only one that mentions what the definition records.
    const bool shortfall = std::any_of(lines.begin(), lines.end(), [](const DamageLine& line) {
      return line.text.find(u"its definition records") != std::u16string::npos;
    });
    EXPECT_EQ(shortfall, c.shortfallLine);
    EXPECT_EQ(LostRows(tally, facts), c.lost);
  }
  // With no damage reported and no facts set, no line is written at all.
  EXPECT_TRUE(DamageLines(DamageTally(), TableFacts(), u"T", ColumnNameOf).empty());
}

}  // namespace
