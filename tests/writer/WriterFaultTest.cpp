// Failures of the repaired database's file while the writer runs: a full disk
// or an input/output error when the database is made, when a table is made, when
// rows are committed in the middle of a table and when a table's last rows are
// committed. Each run reports the failure with the engine's description, never
// "completed"; the engine is ended and the tree enabled again.

#include <cctype>

#include "WriterTestSupport.h"
#include "support/Layers.h"
#include "support/writer/FaultVfs.h"
#include "support/writer/SyntheticDatabase.h"

namespace writertest {
namespace {

// Where the fault begins.
enum class When { Creation, FirstTable, FirstTablesLastRows, MidTable, SavedQueries };

struct Case {
  const char* what;
  When when;
  faultvfs::Fault fault;
  WriteOutcome outcome;
  bool closeFailed;
  long code;
  // What the kept file holds of the checked tables: those it holds in part (with their rows) and
  // those it does not hold; the text names both.
  std::vector<WriteResult::TablePart> inPart;
  std::vector<std::u16string> notWritten;
  const char16_t* tablesText;
};

class WriterFault : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { faultvfs::Install(); }
  void TearDown() override { faultvfs::Disarm(); }
};

const std::u16string kNeither = u" Not written: 2 of the 2 checked tables (\"First\", \"Second\").";

const Case kCases[] = {
    {"disk full when the database is made",
     When::Creation,
     faultvfs::Fault::DiskFull,
     WriteOutcome::NotCreated,
     false,
     DaoErrorDiskFull,
     {},
     {},
     u""},
    {"input/output error when the first table is made",
     When::FirstTable,
     faultvfs::Fault::IoError,
     WriteOutcome::Failed,
     false,
     DaoErrorDiskIo,
     {},
     {u"First", u"Second"},
     kNeither.c_str()},
    // The rows of the first commit are in the file; the last ones are lost with the failure.
    {"disk full when a table's last rows are committed",
     When::FirstTablesLastRows,
     faultvfs::Fault::DiskFull,
     WriteOutcome::Failed,
     true,
     DaoErrorDiskFull,
     {{u"First", kDaoRowsPerCommit}},
     {u"Second"},
     u" Written in part: \"First\" (20,000 of its rows are in the kept file). Not written: 1 of the 2 checked tables "
     u"(\"Second\")."},
    // The table's creation shares the transaction of its first rows: neither is in the file.
    {"disk full in the middle of a table",
     When::MidTable,
     faultvfs::Fault::DiskFull,
     WriteOutcome::Failed,
     false,
     DaoErrorDiskFull,
     {},
     {u"First", u"Second"},
     kNeither.c_str()},
    {"disk full when the saved queries are written",
     When::SavedQueries,
     faultvfs::Fault::DiskFull,
     WriteOutcome::Failed,
     false,
     DaoErrorDiskFull,
     {},
     {},
     u""},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p);
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, WriterFault, ::testing::ValuesIn(kCases), CaseName);

TEST_P(WriterFault, IsReportedWithTheEnginesDescriptionAndEverythingIsClosed) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  SyntheticDatabase db(4);
  std::vector<SyntheticRow> rows;
  // More rows than the engine commits at once, so that a commit falls in the table.
  for (int r = 0; r < kDaoRowsPerCommit + 500; ++r) rows.push_back({{I32Bytes(r), db.TextValue(u"some text")}});
  db.AddTable(u"First", {{u"id", 4}, {u"note", 10}}, rows);
  db.AddTable(u"Second", {{u"id", 4}}, {{{I32Bytes(1)}}});
  std::unique_ptr<MdbParent> reader = db.Open();
  ASSERT_NE(reader, nullptr);

  Save save;
  save.request.queries = {{u"Q", u"SELECT * FROM First;"}};
  save.request.relationships = {{u"R", u"Second", u"id", u"First", u"id", 0, 1, 0}};
  int lastTableEnds = 0;
  switch (c.when) {
    case When::Creation: faultvfs::Arm(c.fault); break;
    case When::FirstTable:
      save.frame.onTreeEnabled = [&](bool enabled) {
        if (!enabled) faultvfs::Arm(c.fault);
      };
      break;
    case When::FirstTablesLastRows:
      // After the first commit of the table's rows, the next one fails.
      save.frame.onLogLine = [&](const std::u16string& line) {
        if (line == u"Inserting Data into  Table \" First \" ") faultvfs::Arm(c.fault, 1 << 30);
      };
      save.frame.onProgressPos = [&](std::uint32_t pos) {
        if (pos > static_cast<std::uint32_t>(kDaoRowsPerCommit) && pos != static_cast<std::uint32_t>(rows.size() + 1)) {
          faultvfs::Arm(c.fault);
        }
      };
      break;
    case When::MidTable:
      save.frame.onLogLine = [&](const std::u16string& line) {
        if (line == u"Inserting Data into  Table \" First \" ") faultvfs::Arm(c.fault);
      };
      break;
    case When::SavedQueries:
      // The last table's progress ends twice: its rows read, then committed.
      save.frame.onLogLine = [&](const std::u16string& line) {
        if (line == u"Inserting Data into  Table \" Second \" ") {
          save.frame.onProgressPos = [&](std::uint32_t pos) {
            if (pos == 2 && ++lastTableEnds == 2) faultvfs::Arm(c.fault);
          };
        }
      };
      break;
  }
  save.request.indexes = db.Indexes();
  const WriteResult& result = save.Run(*reader, db.Tables());
  faultvfs::Disarm();

  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.closeFailed, c.closeFailed);
  EXPECT_EQ(result.errorCode, c.code);
  EXPECT_GT(faultvfs::Refused(), 0);
  EXPECT_FALSE(result.errorDescription.empty());
  const std::u16string text = SaveOutcomeText(result);
  EXPECT_EQ(text.find(u"completed"), std::u16string::npos);
  EXPECT_NE(text.find(result.errorDescription), std::u16string::npos);
  // The engine is ended and the tree enabled again on every way out.
  EXPECT_EQ(DaoEngineUsers(), 0);
  EXPECT_TRUE(save.frame.treeEnabled);
  // Nothing is ever left under the final name.
  EXPECT_FALSE(std::filesystem::exists(save.path));
  if (c.when == When::Creation) {
    EXPECT_TRUE(save.frame.treeChanges.empty());
    EXPECT_TRUE(save.frame.messages.empty());
    // The file made for the database is removed again.
    EXPECT_FALSE(std::filesystem::exists(save.path + ".incomplete"));
    EXPECT_NE(text.find(u"Nothing was written."), std::u16string::npos);
    return;
  }
  // The file keeps the name that says it is incomplete, and the text says where it is and what
  // was not written.
  EXPECT_EQ(result.databasePath, Utf8ToUtf16(save.path + ".incomplete"));
  EXPECT_TRUE(std::filesystem::exists(save.path + ".incomplete"));
  EXPECT_NE(text.find(u"The incomplete database is kept as " + result.databasePath + u"."), std::u16string::npos);
  EXPECT_EQ(result.tablesInPart, c.inPart);
  EXPECT_EQ(result.tablesNotWritten, c.notWritten);
  if (c.when == When::SavedQueries) {
    EXPECT_EQ(result.tablesSaved, 2);
    EXPECT_EQ(text.find(u"Written in part"), std::u16string::npos) << Utf16ToUtf8(text);
    EXPECT_EQ(text.find(u"Not written: "), std::u16string::npos) << Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"Not written, or only in part: the saved queries and the relationships."),
              std::u16string::npos)
        << Utf16ToUtf8(text);
  } else {
    EXPECT_NE(text.find(std::u16string(c.tablesText) +
                        u" Not written, or only in part: the indexes, the saved queries and the relationships."),
              std::u16string::npos)
        << Utf16ToUtf8(text);
  }
  // The counts are what the kept file holds.
  ExpectTheKeptFileHoldsWhatTheResultCounts(save.path, result);
  EXPECT_EQ(save.frame.treeChanges, (std::vector<bool>{false, true}));
  // A failed commit loses the rows since the last one, and says so.
  if (c.when != When::FirstTable && c.when != When::SavedQueries) {
    EXPECT_NE(result.errorDescription.find(u"rows added since the last commit were lost"), std::u16string::npos)
        << Utf16ToUtf8(result.errorDescription);
  }
  // No table is made after the failure.
  if (c.when != When::SavedQueries) {
    EXPECT_EQ(std::count(save.frame.log.begin(), save.frame.log.end(), u"Inserting Data into  Table \" Second \" "), 0);
  }
}

// A failure of the disk thrown out of the middle of a table's rows leaves the reader as it was
// before the save: its own damage sink (not the tally of the table being written, which is gone)
// and its own choice of deleted rows. Listing a damaged table through the same reader afterwards
// reports to the reader's sink and walks the pages of its choice.
TEST(WriterFaultAndReader, AFailureMidTableGivesTheReaderBackItsSinkAndDeletedRowsChoice) {
  faultvfs::Install();
  SyntheticDatabase db(4);
  std::vector<SyntheticRow> rows;
  for (int r = 0; r < kDaoRowsPerCommit + 500; ++r) rows.push_back({{I32Bytes(r), db.TextValue(u"some text")}});
  db.AddTable(u"First", {{u"id", 4}, {u"note", 10}}, rows);
  // A table of three rows on one data page, the offset entry of its last row pointing into the
  // page's header.
  const std::int32_t damaged =
      db.AddTable(u"Damaged", {{u"id", 4}}, {{{I32Bytes(1)}}, {{I32Bytes(2)}}, {{I32Bytes(3)}}});
  Bytes& page = db.Image().PageBytes(db.Image().PageCount() - 1);
  page[18] = 5;
  page[19] = 0;
  std::unique_ptr<MdbParent> reader = db.Open();
  ASSERT_NE(reader, nullptr);
  reader->SetDeletedRowsWanted(true);
  DamageSink* const own = &reader->Damage();

  Save save;
  save.frame.showDeleted = false;
  save.frame.onLogLine = [](const std::u16string& line) {
    if (line == u"Inserting Data into  Table \" First \" ") faultvfs::Arm(faultvfs::Fault::DiskFull);
  };
  const WriteResult& result = save.Run(*reader, {db.Tables()[0]});
  faultvfs::Disarm();
  ASSERT_EQ(result.outcome, WriteOutcome::Failed);
  ASSERT_EQ(result.errorCode, DaoErrorDiskFull);

  EXPECT_EQ(&reader->Damage(), own);
  EXPECT_TRUE(reader->DeletedRowsWanted());
  auto* tally = dynamic_cast<DamageTally*>(&reader->Damage());
  ASSERT_NE(tally, nullptr);
  tally->Clear();
  ASSERT_TRUE(reader->LoadTableDef(damaged));
  std::vector<std::int32_t> ids;
  for (RowCursor cursor(*reader, damaged); cursor.Next();) {
    ids.push_back(static_cast<std::int32_t>(cursor.Cells().at(0).Bytes(4)[0]));
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(tally->Total(DamageKind::RowUnreadable), 1);
}

}  // namespace
}  // namespace writertest
