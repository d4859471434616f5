// Save as a user meets it where things go wrong or are unusual: folders reached through
// symbolic links, a damaged file with a very long name, nothing checked, the damaged file cut
// short before or during the save, and a save whose process is killed. Each through the frame's
// commands with the save worker running; what is on disk afterwards is looked at directly.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <set>

#include "WriterTestSupport.h"
#include "controller/RecoveryRoad.h"
#include "writer/SaveFolder.h"

namespace writertest {
namespace {

namespace fs = std::filesystem;

const std::u16string kCompleted = u"Saving process completed. The repaired database ";

// Every file below a folder, by its path relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_regular_file(ignored)) files.push_back(fs::relative(it->path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A writable copy of a fixture in the folder, under the given name.
std::string CopyOf(const std::string& relative, const std::string& folder, const std::string& name) {
  const std::string copy = folder + "/" + name;
  fs::copy_file(FixturePath(relative), copy);
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
  return copy;
}

class SaveOutcomeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }
  void SaveInto(RecoveryRoad& road, const std::string& folder) {
    road.ui.prompts.QueueFolder(U16(folder));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    ASSERT_TRUE(road.AwaitWorkerEnd());
  }
  TempDir out;
};

// Where the save goes: each case prepares the damaged file and the chosen folder, and says
// where the database must end up (relative to the real folder behind the chosen one), or that
// nothing is made at all.
TEST_F(SaveOutcomeRoad, TheDatabaseEndsUpUnderItsNameOrNothingIsMade) {
  struct Case {
    const char* what;
    // Makes the source file and returns the folder the user chooses.
    std::function<std::string(const std::string& work, std::string& source)> arrange;
    bool uncheckEverything;
    const char* expected;  // the database, below the real folder; null: nothing is made
  };
  const std::string longStem(246, 'a');  // with ".mdb", 250 bytes: longer than any folder name it can give
  const Case cases[] = {
      {"a chosen folder that is a symbolic link",
       [](const std::string& work, std::string& source) {
         source = FixturePath("jet3/testV1997.mdb");
         fs::create_directory(work + "/real");
         fs::create_directory_symlink(work + "/real", work + "/link");
         return work + "/link";
       },
       false, "TESTV1997.MDB/Rep_TESTV1997.sqlite"},
      {"a chosen folder below a linked parent",
       [](const std::string& work, std::string& source) {
         source = FixturePath("jet4/testV2000.mdb");
         fs::create_directories(work + "/real/inner");
         fs::create_directory_symlink(work + "/real", work + "/linked-home");
         return work + "/linked-home/inner";
       },
       false, "inner/TESTV2000.MDB/Rep_TESTV2000.sqlite"},
      {"a damaged file whose name is 250 bytes long",
       [&](const std::string& work, std::string& source) {
         fs::create_directory(work + "/real");
         source = CopyOf("jet3/testV1997.mdb", work, longStem + ".mdb");
         return work + "/real";
       },
       false, nullptr},
      {"nothing checked",
       [](const std::string& work, std::string& source) {
         source = FixturePath("jet3/testV1997.mdb");
         fs::create_directory(work + "/real");
         return work + "/real";
       },
       true, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string work = out.File(std::to_string(++n));
    fs::create_directory(work);
    std::string source;
    const std::string chosen = c.arrange(work, source);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(source));
    if (c.uncheckEverything) {
      for (const std::u16string& root : road.Children(ui::kNoItem)) road.ui.tree.SetChecked(road.Root(root), false);
    }
    road.ui.prompts.ClearRecords();
    SaveInto(road, chosen);
    const std::vector<std::string> files = FilesBelow(work + "/real");
    if (c.uncheckEverything) {
      // It says so, and makes neither folder nor file.
      EXPECT_EQ(road.ui.prompts.MessageTexts(),
                std::vector<std::u16string>{u"Nothing is checked: check the tables, saved queries or relationships "
                                            u"to save, then click Save again."});
      EXPECT_TRUE(fs::is_empty(work + "/real"));
      EXPECT_EQ(road.frame.IsProcessRunning(), 0);
      continue;
    }
    const std::u16string line = road.LogLines().back();
    EXPECT_TRUE(line.starts_with(kCompleted + road.frame.m_saveResult.databasePath + u" holds ")) << U8(line);
    ASSERT_EQ(files.size(), 1u);
    if (c.expected != nullptr) {
      EXPECT_EQ(files[0], c.expected);
    } else {
      // The long name is shortened so that the folder and the file fit the file system.
      const fs::path database(files[0]);
      EXPECT_LE(database.parent_path().string().size(), kMaxNameBytes);
      EXPECT_TRUE(database.filename().string().starts_with("Rep_AAAA"));
      EXPECT_TRUE(database.filename().string().ends_with(".sqlite"));
    }
    const std::string real = fs::canonical(work + "/real").string();
    EXPECT_EQ(U8(road.frame.m_saveResult.databasePath), real + "/" + files[0]);
    SqliteFile db(U8(road.frame.m_saveResult.databasePath));
    EXPECT_EQ(db.Value("PRAGMA integrity_check").text, u"ok");
  }
}

// The damaged file is changed by another program (the lock is only advisory): cut short after
// the scan, nothing is written; cut short while the rows are read, the save says it is
// incomplete and why, and the file never gets the final name.
TEST_F(SaveOutcomeRoad, ADamagedFileCutShortIsNeverReportedAsSaved) {
  for (const bool duringSave : {false, true}) {
    SCOPED_TRACE(duringSave ? "cut short during the save" : "cut short between scan and save");
    const std::string work = out.File(duringSave ? "during" : "before");
    fs::create_directory(work);
    const std::string source = CopyOf("bench/bench-100k.mdb", work, "bench.mdb");
    const auto length = fs::file_size(source);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(source, FileSettingsDialog::kStandardMode, false, true));
    road.ui.prompts.ClearRecords();
    const std::string chosen = work + "/out";
    fs::create_directory(chosen);
    if (duringSave) {
      Latch latch;
      road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos > 1000; });
      road.ui.prompts.QueueFolder(U16(chosen));
      road.frame.OnCommand(ui::ID_SAVE_DATA);
      ASSERT_TRUE(road.AwaitArrival(latch));
      fs::resize_file(source, length * 27 / 100);
      latch.Open();
      ASSERT_TRUE(road.AwaitWorkerEnd());
      road.ui.progress.SetOnPos(nullptr);
    } else {
      fs::resize_file(source, length * 27 / 100);
      SaveInto(road, chosen);
    }
    const std::u16string line = road.LogLines().back();
    EXPECT_FALSE(line.starts_with(u"Saving process completed")) << U8(line);
    EXPECT_NE(line.find(u"the damaged file was changed by another program"), std::u16string::npos) << U8(line);
    EXPECT_EQ(road.ui.prompts.Messages().back().icon, ui::MessageIcon::Warning);
    const std::vector<std::string> files = FilesBelow(chosen);
    if (duringSave) {
      EXPECT_EQ(road.frame.m_saveResult.outcome, WriteOutcome::Incomplete);
      EXPECT_TRUE(line.starts_with(u"Saving process incomplete: ")) << U8(line);
      EXPECT_EQ(files, std::vector<std::string>{"BENCH.MDB/Rep_BENCH.sqlite.incomplete"});
    } else {
      // Nothing is made, not even the folder.
      EXPECT_EQ(road.frame.m_saveResult.outcome, WriteOutcome::NotCreated);
      EXPECT_TRUE(fs::is_empty(chosen));
    }
  }
}

// A save whose process ends by a signal (kill -9, or a terminate request) while the rows are
// written leaves no file under the final name: only the one whose name says it is incomplete.
TEST_F(SaveOutcomeRoad, ASaveWhoseProcessIsKilledLeavesNoFileUnderTheFinalName) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
    const std::string chosen = out.File(signal == SIGKILL ? "kill" : "term");
    fs::create_directory(chosen);
    const std::string incomplete = chosen + "/BENCH-100K.MDB/Rep_BENCH-100K.sqlite.incomplete";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves the whole benchmark file; it is ended long before it finishes.
      RecoveryRoad road;
      if (road.Open(FixturePath("bench/bench-100k.mdb"))) {
        road.ui.prompts.QueueFolder(U16(chosen));
        road.frame.OnCommand(ui::ID_SAVE_DATA);
        road.AwaitWorkerEnd();
      }
      ::_exit(0);
    }
    // Killed once rows are being written into the database.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ignored;
    while (std::chrono::steady_clock::now() < deadline &&
           !(fs::exists(incomplete, ignored) && fs::file_size(incomplete, ignored) > (1u << 20))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
    const std::vector<std::string> files = FilesBelow(chosen);
    EXPECT_FALSE(fs::exists(chosen + "/BENCH-100K.MDB/Rep_BENCH-100K.sqlite"));
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) EXPECT_NE(file.find(".incomplete"), std::string::npos) << file;
  }
}

// A file whose saved queries are listed in its catalog but whose MSysQueries rows are lost
// (their data pages overwritten): each checked saved query is named in the log as not saved,
// with the reason, and counted among the objects left out.
TEST_F(SaveOutcomeRoad, CheckedSavedQueriesWithoutTheirRowsAreLoggedAsNotSaved) {
  const auto expected = Json::ParseFile(FixturesDir() + "/expected/queryTestV2000.mdb.json");
  ASSERT_TRUE(expected);
  std::string bytes = ReadWholeFile(FixturePath("jet4/queryTestV2000.mdb"));
  auto reader = OpenFileBytes(bytes, 4);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->ScanPages(), nullptr);
  const std::int32_t table = CatalogTables(*expected).at("MSysQueries");
  ASSERT_TRUE(reader->LoadTableDef(table));
  std::set<std::int32_t> pages;
  for (RowCursor rows(*reader, table); rows.Next();) pages.insert(rows.Page());
  ASSERT_FALSE(pages.empty());
  const auto pageSize = static_cast<std::size_t>(reader->PageSize());
  for (const std::int32_t page : pages) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(page) * pageSize), pageSize, '\0');
  }
  const std::string copy = out.File("queries.mdb");
  ASSERT_TRUE(WriteWholeFile(copy, bytes));

  RecoveryRoad road;
  ASSERT_TRUE(road.Open(copy));
  const std::vector<std::u16string> queries = road.Children(road.Root(u"QUERIES"));
  ASSERT_FALSE(queries.empty());
  const std::string chosen = out.File("out");
  fs::create_directory(chosen);
  SaveInto(road, chosen);
  const std::vector<std::u16string> lines = road.LogLines();
  for (const std::u16string& query : queries) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         u"Saved query \"" + query +
                             u"\" is not saved: its rows in MSysQueries could not be read, so its statement cannot be "
                             u"rebuilt."),
              1)
        << U8(query);
  }
  EXPECT_EQ(road.frame.m_saveResult.queriesSaved, 0);
  EXPECT_GE(road.frame.m_saveResult.notesLogged, static_cast<std::int32_t>(queries.size()));
  EXPECT_NE(lines.back().find(u"0 saved queries"), std::u16string::npos) << U8(lines.back());
  EXPECT_NE(lines.back().find(u" left out or changed, each named in the log with its reason."), std::u16string::npos);
}

// Names from a damaged catalog that the engine refuses or that collide: in a copy of nwind.mdb
// the table Shippers is named "Ship]ers" (a "]" ends a bracketed name) and the relationship
// EmployeesOrders is named CUSTOMERSORDERS, the name of another relationship in other letter
// case. The table is saved under its name without the "]", its relationship follows it, and
// the second relationship gets a new name; each change is logged.
TEST_F(SaveOutcomeRoad, NamesTheEngineRefusesOrThatCollideAreChangedAndLogged) {
  std::string bytes = ReadWholeFile(FixturePath("jet3/nwind.mdb"));
  ASSERT_FALSE(bytes.empty());
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    int n = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()), ++n) {
      bytes.replace(at, from.size(), to);
    }
    ASSERT_GT(n, 0) << from;
  };
  replaceAll("Shippers", "Ship]ers");
  replaceAll("EmployeesOrders", "CUSTOMERSORDERS");
  const std::string copy = out.File("nwind.mdb");
  ASSERT_TRUE(WriteWholeFile(copy, bytes));

  RecoveryRoad road;
  ASSERT_TRUE(road.Open(copy));
  const std::string chosen = out.File("out");
  fs::create_directory(chosen);
  SaveInto(road, chosen);
  const std::vector<std::u16string> lines = road.LogLines();
  ASSERT_TRUE(lines.back().starts_with(kCompleted)) << U8(lines.back());
  auto logged = [&](const std::u16string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(logged(u"Table \"Ship]ers\" is saved as \"Shipers\" (its name holds characters a table name cannot "
                     u"hold: "));
  // Whichever of the two comes second is renamed.
  EXPECT_TRUE(logged(u"Relationship \"CUSTOMERSORDERS\" is saved as \"CUSTOMERSORDERS") ||
              logged(u"Relationship \"CustomersOrders\" is saved as \"CustomersOrders"))
      << ::testing::PrintToString(lines);
  SqliteFile db(U8(road.frame.m_saveResult.databasePath));
  EXPECT_EQ(db.Count("SELECT count(*) FROM Shipers"), 3);
  EXPECT_EQ(db.Count("SELECT count(DISTINCT szRelationship) FROM MSysRelationships"), 7);
  EXPECT_EQ(db.Count("SELECT count(*) FROM MSysRelationships WHERE szReferencedObject = 'Shipers'"), 1);
  EXPECT_EQ(db.Count("SELECT count(*) FROM MSysRelationships WHERE szReferencedObject = 'Employees'"), 1);
  EXPECT_EQ(road.frame.m_saveResult.relationshipsSaved, 7);
}

}  // namespace
}  // namespace writertest
