// What damage took, as the save counts it: the closing words of a save with and without losses
// and notes, and the objects the scan found named in the file's catalog but could not read, which
// the save names once each and counts.

#include "WriterTestSupport.h"

namespace writertest {
namespace {

// Checks how a save's counts become its closing words, and how objects the scan could not read are
// logged and counted. Holding fills a WriteResult with fixed counts that match kHolds, so each
// case varies only the outcome, the losses and the notes before SaveOutcomeText renders it. The
// last test scans a real fixture, puts scan losses and queries without rows into the save request,
// saves one table, and then checks the log lines, their order and the loss counts.
WriteResult Holding(WriteOutcome outcome) {
  WriteResult r;
  r.outcome = outcome;
  r.databasePath = u"/out/DB.MDB/Rep_DB.sqlite";
  r.tablesSaved = 9;
  r.rowsSaved = 4032;
  r.indexesSaved = 34;
  r.queriesSaved = 22;
  r.relationshipsSaved = 7;
  return r;
}

// The counts of Holding as SaveOutcomeText gives them: tables, rows, indexes, saved queries,
// relationships, with thousands separated by commas (4032 reads 4,032).
const std::u16string kHolds = u"9 tables with 4,032 rows, 34 indexes, 22 saved queries, 7 relationships";

TEST(LossCount, TheClosingWordsCountEveryLossAndEveryNote) {
  struct Case {
    const char* what;
    WriteResult::Losses lost;
    std::int32_t notes;
    const char16_t* tail;
  };
  // Losses are listed in the order tables, rows, saved queries, column names, indexes, as the
  // expected texts show: {2, 52, 1, 3, 1} reads "2 tables, 52 rows, 1 saved query, 3 column names,
  // 1 index". A count of 0 is left out and a count of 1 takes the singular.
  const Case cases[] = {
      {"nothing lost, nothing left out", {}, 0, u"; nothing was left out."},
      {"notes alone", {}, 3, u"; 3 objects left out or changed, each named in the log with its reason."},
      {"every kind of loss and notes",
       {2, 52, 1, 3, 1},
       3,
       u". Lost to damage, each named in the log: 2 tables, 52 rows, 1 saved query, 3 column names, 1 index. 3 "
       u"objects left out or changed, each named in the log with its reason."},
      {"losses alone, the counts of 0 left out",
       {0, 1204, 0, 0, 2},
       0,
       u". Lost to damage, each named in the log: 1,204 rows, 2 indexes."},
      {"one of each",
       {1, 1, 2, 1, 0},
       1,
       u". Lost to damage, each named in the log: 1 table, 1 row, 2 saved queries, 1 column name. 1 object left out "
       u"or changed, each named in the log with its reason."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh result for each case, so one case's losses and notes never carry into the next.
    WriteResult r = Holding(WriteOutcome::Completed);
    r.lost = c.lost;
    r.notesLogged = c.notes;
    EXPECT_EQ(SaveOutcomeText(r),
              u"Saving process completed. The repaired database /out/DB.MDB/Rep_DB.sqlite holds " + kHolds + c.tail);
  }
}

TEST(LossCount, AStoppedAndAnIncompleteSaveCountTheSame) {
  // A stopped save frames the same counts as what was saved before the stop.
  WriteResult stopped = Holding(WriteOutcome::Stopped);
  stopped.lost.rows = 5;
  EXPECT_EQ(SaveOutcomeText(stopped),
            u"Saving process stopped: the repaired database /out/DB.MDB/Rep_DB.sqlite holds "
            u"what was saved before the stop: " +
                kHolds + u". Lost to damage, each named in the log: 5 rows.");
  // With no losses, the "Lost to damage" sentence is dropped and the text closes with a period.
  stopped.lost = {};
  EXPECT_EQ(SaveOutcomeText(stopped),
            u"Saving process stopped: the repaired database /out/DB.MDB/Rep_DB.sqlite holds "
            u"what was saved before the stop: " +
                kHolds + u".");

  WriteResult incomplete = Holding(WriteOutcome::Incomplete);
  // The reason for an incomplete save leads the text; the counts follow it after " It holds ".
  incomplete.sourceChange = u"the damaged file was changed by another program after it was scanned.";
  incomplete.lost.tables = 1;
  incomplete.notesLogged = 2;
  const std::u16string text = SaveOutcomeText(incomplete);
  EXPECT_TRUE(text.starts_with(u"Saving process incomplete: the damaged file was changed")) << Utf16ToUtf8(text);
  EXPECT_TRUE(text.ends_with(u" It holds " + kHolds +
                             u". Lost to damage, each named in the log: 1 table. 2 objects left out or changed, each "
                             u"named in the log with its reason."))
      << Utf16ToUtf8(text);
}

// The tables and saved queries the scan found named in the catalog but could not read: the save
// names each once, with why, before the tables it writes; a checked saved query without rows that
// the scan also named is named once. All of them are counted among what was lost.
TEST(LossCount, WhatTheScanCouldNotReadIsNamedOnceAndCounted) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet4/testV2000.mdb", 4});
  ASSERT_TRUE(f.Complete());
  Save save;
  // Orders has an empty reason, so its expected line has no reason in parentheses.
  save.request.scanLosses = {
      {CatalogLoss::Kind::Table, u"Table15", 57, u"its definition page 57 lies past the end of the file"},
      {CatalogLoss::Kind::SavedQuery, u"Totals", 0, u"its rows in MSysQueries could not be found"},
      {CatalogLoss::Kind::Table, u"Orders", 61, u""},
  };
  // Totals is both a scan loss and a query without rows, so the count stays at 2 saved queries
  // (Totals and Monthly), not 3.
  save.request.queriesWithoutRows = {u"Totals", u"Monthly"};
  // Only Table1 is written; every named loss comes from the request, not from the tables saved.
  const WriteResult& result = save.Run(*f.reader, {{f.catalog.at("Table1"), u"Table1"}});
  ASSERT_EQ(result.outcome, WriteOutcome::Completed);
  const std::vector<std::u16string>& log = save.frame.log;
  const std::vector<std::u16string> named = {
      u"Table \"Table15\" is not saved: the catalog names it, but its definition could not be read (its definition "
      u"page 57 lies past the end of the file).",
      u"Saved query \"Totals\" is not saved: the catalog names it, but its statement could not be read (its rows in "
      u"MSysQueries could not be found).",
      u"Table \"Orders\" is not saved: the catalog names it, but its definition could not be read.",
      u"Saved query \"Monthly\" is not saved: its rows in MSysQueries could not be read, so its statement cannot be "
      u"rebuilt.",
  };
  for (const std::u16string& line : named) {
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << Utf16ToUtf8(line);
  }
  // Totals appears in exactly one log line, which shows its two sources give a single line.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::u16string& line) { return line.find(u"\"Totals\"") != std::u16string::npos; }),
            1);
  // The catalog's losses come before the first table's rows.
  const auto first = std::find(log.begin(), log.end(), named[0]);
  // Both iterators point into the same log, so comparing them compares the positions of the two
  // lines.
  const auto table = std::find_if(log.begin(), log.end(),
                                  [](const std::u16string& line) { return line.starts_with(u"Inserting Data into"); });
  EXPECT_LT(first, table);
  EXPECT_EQ(result.lost.tables, 2);
  EXPECT_EQ(result.lost.savedQueries, 2);
  // Catalog losses count as lost and not as notes, so no note is logged.
  EXPECT_EQ(result.notesLogged, 0);
  EXPECT_TRUE(SaveOutcomeText(result).ends_with(u". Lost to damage, each named in the log: 2 tables, 2 saved queries."))
      << Utf16ToUtf8(SaveOutcomeText(result));
}

}  // namespace
}  // namespace writertest
