// Save as a user takes it: a scan through the frame's commands, Save, a folder chosen, the save
// worker; then the repaired database read back with plain sqlite3, every table's rows against
// the reader's own, the log, and the folder rules. Also where things go wrong or are unusual:
// folders reached through symbolic links, a damaged file with a very long name, nothing
// checked, the damaged file cut short before or during the save, a save whose process is
// killed, saved queries whose rows are lost, names the engine refuses or that collide.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "WriterTestSupport.h"
#include "base/NumberText.h"
#include "controller/RecoveryRoad.h"
#include "support/Layers.h"
#include "support/image/TinyFileSystem.h"
#include "support/writer/FaultVfs.h"
#include "writer/SaveFolder.h"

namespace writertest {
namespace {

const std::u16string kCompleted = u"Saving process completed.";

// The last line of a completed save: "Saving process completed." and what it wrote where.
bool SaysCompleted(RecoveryRoad& road) {
  const std::u16string line = road.LogLines().back();
  return line.starts_with(kCompleted + u" The repaired database " + road.frame.SaveResult().databasePath + u" holds ");
}
const std::u16string kInvalidFolder = u"Please select valid folder path.";

namespace fs = std::filesystem;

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

class SaveRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }

  // Save into the folder as the chooser gives it, until the save worker has ended.
  void SaveInto(RecoveryRoad& road, const std::string& folder) {
    road.ui.prompts.QueueFolder(U16(folder));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    ASSERT_TRUE(road.AwaitWorkerEnd());
  }

  // Save into the folder as the chooser gives it, the worker held where `at` says (from the
  // progress position it sets) while `act` runs, then let go; until the save worker has ended.
  void SaveHeldAt(RecoveryRoad& road, const std::string& folder, std::function<bool(std::uint32_t)> at,
                  const std::function<void()>& act) {
    Latch latch;
    road.HoldWorkerAt(latch, std::move(at));
    road.ui.prompts.QueueFolder(U16(folder));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    ASSERT_TRUE(road.AwaitArrival(latch));
    act();
    latch.Open();
    ASSERT_TRUE(road.AwaitWorkerEnd());
    road.ui.progress.SetOnPos(nullptr);
  }

  // The rows of every table the save made equal the reader's own rows of the table.
  void ExpectEveryTableHoldsTheReadersRows(RecoveryRoad& road, const std::string& fixture, int generation) {
    const std::string database = U8(road.frame.SaveResult().databasePath);
    ASSERT_TRUE(std::filesystem::exists(database));
    SqliteFile file(database);
    const auto check = file.Rows("PRAGMA integrity_check");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0][0].text, u"ok");
    auto reader = OpenFixture(fixture, generation);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->ScanPages(), nullptr);
    // The save walks the pages that hold the deleted rows too, when they are wanted.
    reader->SetDeletedRowsWanted(road.app.m_showDeletedRecords != 0);
    for (const WrittenTable& table : road.frame.SavedNames().Tables()) {
      ExpectTableHoldsTheReadersRows(*reader, file, table, road.app.m_showDeletedRecords != 0);
    }
  }

  TempDir out;
};

TEST_F(SaveRoad, EveryFixtureScannedInEitherModeIsSavedWithEveryRow) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    for (const int mode : {FileSettingsDialog::kStandardMode, FileSettingsDialog::kAdvancedMode}) {
      SCOPED_TRACE(file.relative + (mode == FileSettingsDialog::kStandardMode ? " standard" : " advanced"));
      RecoveryRoad road;
      ASSERT_TRUE(road.Open(FixturePath(file), mode));
      const std::size_t scanLines = road.LogLines().size();
      const std::string folder = out.File(file.Name() + std::to_string(mode));
      std::filesystem::create_directory(folder);
      SaveInto(road, folder);

      const std::u16string name = UpperCaseFileName(U16(file.Name()));
      const std::u16string databaseFolder = U16(folder) + u"/" + name + u"/";
      const std::vector<std::u16string> lines = road.LogLines();
      ASSERT_GT(lines.size(), scanLines + 1);
      EXPECT_EQ(lines[scanLines], u"Path selected for saving tables data: " + databaseFolder);
      EXPECT_TRUE(SaysCompleted(road)) << U8(lines.back());
      EXPECT_EQ(road.ui.prompts.MessageTexts().back(), lines.back());
      EXPECT_EQ(road.frame.SaveResult().databasePath, databaseFolder + RepairedDatabaseName(name));
      // Every checked table whose definition reads was written, each with its line; the others
      // (in Advanced Mode, definition pages left over from earlier versions of a table) are
      // named in the log.
      auto reader = OpenFixture(FixturePath(file), file.generation);
      ASSERT_NE(reader, nullptr);
      ASSERT_NE(reader->ScanPages(), nullptr);
      std::size_t readable = 0;
      for (const TableEntry& entry : road.frame.TableEntries()) {
        if (reader->LoadTableDef(entry.page)) {
          ++readable;
        } else {
          EXPECT_TRUE(std::count(lines.begin(), lines.end(),
                                 u"Table \"" + entry.name + u"\" is not saved: its definition cannot be read."))
              << U8(entry.name);
        }
      }
      EXPECT_EQ(road.frame.SavedNames().Tables().size(), readable);
      for (const WrittenTable& table : road.frame.SavedNames().Tables()) {
        EXPECT_TRUE(std::count(lines.begin(), lines.end(), u"Inserting Data into  Table \" " + table.name + u" \" "))
            << U8(table.name);
      }
      ExpectEveryTableHoldsTheReadersRows(road, FixturePath(file), file.generation);
      EXPECT_EQ(road.frame.IsProcessRunning(), 0);
      EXPECT_EQ(road.frame.Saving(), 0);
      EXPECT_TRUE(road.ui.tree.IsEnabled());
      EXPECT_FALSE(road.ui.progress.IsShown());
    }
  }
}

TEST_F(SaveRoad, OleValuesArriveByteForByte) {
  const std::string binData = ReadWholeFile(FixturesDir() + "/test2BinData.dat");
  ASSERT_EQ(binData.size(), 22970u);
  for (const char* relative : {"jet3/test2V1997.mdb", "jet4/test2V2000.mdb"}) {
    SCOPED_TRACE(relative);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath(relative)));
    SaveInto(road, out.Path());
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    const auto rows = db.Rows("SELECT RESERVED_BINARY_DATA FROM MSP_PROJECTS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0][0].blob == std::vector<std::uint8_t>(binData.begin(), binData.end()));
  }
}

// The benchmark file's Orders table: 99,065 live rows and 935 deleted ones, which keep their
// values.
TEST_F(SaveRoad, DeletedRowsAreSavedOnlyWhenAskedFor) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "with deleted rows" : "without");
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath("bench/bench-100k.mdb"), FileSettingsDialog::kStandardMode, false, deleted));
    road.ui.tree.SetChecked(road.Child(road.Root(u"Tables"), u"Customers"), false);
    const std::string folder = out.File(deleted ? "with" : "without");
    std::filesystem::create_directory(folder);
    SaveInto(road, folder);
    EXPECT_TRUE(SaysCompleted(road)) << U8(road.LogLines().back());
    EXPECT_EQ(road.frame.SaveResult().rowsSaved, deleted ? 100000u : 99065u);
    EXPECT_EQ(road.frame.SaveResult().deletedRowsSaved, deleted ? 935u : 0u);
    ExpectEveryTableHoldsTheReadersRows(road, FixturePath("bench/bench-100k.mdb"), 4);
    // The deleted rows are told apart by one query, and the live rows by its opposite.
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    EXPECT_EQ(db.Count("SELECT count(*) FROM MSysDeletedRows WHERE TableName = 'Orders'"), deleted ? 935 : 0);
    EXPECT_EQ(db.Count("SELECT count(*) FROM Orders WHERE rowid NOT IN "
                       "(SELECT RowId FROM MSysDeletedRows WHERE TableName = 'Orders')"),
              99065);
  }
}

TEST_F(SaveRoad, TheFolderRules) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/testV1997.mdb")));
  const std::u16string name = u"TESTV1997.MDB";

  // Taken names get a number in front; a folder ending in "/" gets no second one.
  struct Taken {
    std::string chosen;
    std::u16string folder;
  };
  const Taken saves[] = {{out.Path(), name}, {out.Path() + "/", u"0" + name}, {out.Path(), u"1" + name}};
  for (const Taken& save : saves) {
    SaveInto(road, save.chosen);
    const std::u16string folder = U16(out.Path()) + u"/" + save.folder + u"/";
    EXPECT_EQ(road.frame.SaveResult().databasePath, folder + u"Rep_TESTV1997.sqlite");
    EXPECT_TRUE(std::filesystem::exists(U8(folder + u"Rep_TESTV1997.sqlite")));
    EXPECT_TRUE(SaysCompleted(road)) << U8(road.LogLines().back());
  }

  // Paths that are no folder one can write in.
  const std::string aFile = out.File("a file");
  ASSERT_TRUE(WriteWholeFile(aFile, "x"));
  const std::string locked = out.File("locked");
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  // Each is refused with the folder and the cause the system gave; a cancelled chooser (no
  // path) with the text alone.
  struct Refused {
    std::string chosen;
    std::u16string cause;
  };
  std::vector<Refused> refused = {
      {aFile, u"not a folder"}, {out.File("missing"), u"no such file or folder"}, {"", u""}};
  if (::geteuid() != 0) refused.push_back({locked, u"permission denied"});  // root writes anywhere
  for (const auto& [chosen, cause] : refused) {
    SCOPED_TRACE("chosen: \"" + chosen + "\"");
    road.ui.prompts.ClearRecords();
    const std::size_t logged = road.LogLines().size();
    if (!chosen.empty()) road.ui.prompts.QueueFolder(U16(chosen));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    EXPECT_EQ(road.ui.prompts.MessageTexts(),
              std::vector<std::u16string>{chosen.empty() ? kInvalidFolder
                                                         : kInvalidFolder + u" " + U16(chosen) + u": " + cause + u"."});
    EXPECT_EQ(road.LogLines().size(), logged);
    EXPECT_FALSE(road.frame.WorkerExists());
    EXPECT_EQ(road.frame.IsProcessRunning(), 0);
  }
  ::chmod(locked.c_str(), 0755);

  // Nothing to save before a scan.
  RecoveryRoad fresh;
  fresh.ui.prompts.QueueFolder(U16(out.Path()));
  fresh.frame.OnCommand(ui::ID_SAVE_DATA);
  EXPECT_EQ(fresh.ui.prompts.MessageTexts(), std::vector<std::u16string>{u"Please select file to recover data."});
}

// A folder on a file system mounted read-only: Save and Log both refuse it, naming the path and
// the cause, and the dialog's flow stays as it is (nothing runs afterwards).
TEST_F(SaveRoad, SaveAndLogIntoAReadOnlyFileSystemNameTheCause) {
  // The small file system is made before any worker thread exists.
  const std::string disk = out.File("disk");
  fs::create_directory(disk);
  TinyFileSystem tiny(disk, "64k");
  if (!tiny.Mounted() || !tiny.MakeReadOnly()) {
    GTEST_SKIP() << "no read-only file system can be mounted here (" << tiny.Why() << ")";
  }
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/testV1997.mdb")));
  road.ui.prompts.ClearRecords();
  const std::size_t logged = road.LogLines().size();
  road.ui.prompts.QueueFolder(U16(disk));
  road.frame.OnCommand(ui::ID_SAVE_DATA);
  road.ui.prompts.QueueSaveFile(U16(disk + "/run.txt"));
  road.frame.OnCommand(ui::ID_SAVE_LOG);
  EXPECT_EQ(road.ui.prompts.MessageTexts(),
            (std::vector<std::u16string>{
                kInvalidFolder + u" " + U16(disk) + u": read-only file system.",
                u"Please select valid path to save log file. " + U16(disk) + u"/run.txt: read-only file system."}));
  EXPECT_EQ(road.LogLines().size(), logged);
  EXPECT_FALSE(road.frame.WorkerExists());
  EXPECT_EQ(road.frame.IsProcessRunning(), 0);
  EXPECT_TRUE(fs::is_empty(disk));
}

TEST_F(SaveRoad, AfterAStoppedListingSaveWritesTheCheckedTables) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("bench/bench-100k.mdb"), FileSettingsDialog::kStandardMode, false, false));
  const ui::ItemHandle orders = road.Child(road.Root(u"Tables"), u"Orders");
  ASSERT_NE(orders, ui::kNoItem);
  Latch latch;
  road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos > 1000; });
  road.ui.tree.ClickLabel(orders);
  ASSERT_TRUE(road.AwaitArrival(latch));
  road.ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
  road.frame.OnCommand(ui::ID_STOP_PROCESS);
  latch.Open();
  ASSERT_TRUE(road.AwaitWorkerEnd());
  road.ui.progress.SetOnPos(nullptr);
  ASSERT_TRUE(road.frame.StopRequested());

  // Orders left out to keep the save short; Customers is saved whole.
  road.ui.tree.SetChecked(orders, false);
  SaveInto(road, out.Path());
  EXPECT_TRUE(SaysCompleted(road)) << U8(road.LogLines().back());
  EXPECT_FALSE(road.frame.SaveResult().stopped);
  ASSERT_EQ(road.frame.SavedNames().Tables().size(), 1u);
  EXPECT_EQ(road.frame.SavedNames().Tables()[0].name, u"Customers");
  EXPECT_EQ(road.frame.SaveResult().rowsSaved, 5000u);
}

// Stop during a save, answered Yes, in each phase: the worker sees it, the save ends as stopped
// under its final name, and what was left out is logged: the rest of the table being saved, each
// index not built with its reason, the saved queries and the relationships.
TEST_F(SaveRoad, StopInEachPhaseOfASaveIsSeenAndWhatWasLeftOutIsLogged) {
  struct Case {
    const char* phase;
    // Where the worker is held when Stop is chosen, from the progress position it sets.
    std::function<bool(RecoveryRoad&, std::uint32_t)> at;
    bool rowsCut;  // the stop comes inside a table's rows
  };
  auto inserting = [](RecoveryRoad& road) {
    const auto lines = road.LogLines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::u16string& line) {
      return line.starts_with(u"Inserting Data into  Table");
    }));
  };
  const Case cases[] = {
      // Inside a table's rows: past its first thousand, before the position that ends them.
      {"rows", [](RecoveryRoad& road, std::uint32_t pos) { return pos > 1000 && pos < road.ui.progress.High(); }, true},
      // The last table's rows are done: what follows is the indexes, the saved queries and the
      // relationships.
      {"indexes, saved queries and relationships",
       [&](RecoveryRoad& road, std::uint32_t pos) {
         return pos == road.ui.progress.High() && inserting(road) == road.frame.TableEntries().size();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb"), FileSettingsDialog::kStandardMode));
    const std::string folder = out.File(std::string("stop-") + (c.rowsCut ? "rows" : "after"));
    fs::create_directory(folder);
    ASSERT_NO_FATAL_FAILURE(SaveHeldAt(
        road, folder, [&](std::uint32_t pos) { return c.at(road, pos); },
        [&] {
          road.ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
          road.frame.OnCommand(ui::ID_STOP_PROCESS);
        }));

    const WriteResult& result = road.frame.SaveResult();
    EXPECT_EQ(result.outcome, WriteOutcome::Stopped);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.indexesSaved, 0);
    EXPECT_EQ(result.queriesSaved, 0);
    EXPECT_EQ(result.relationshipsSaved, 0);
    EXPECT_FALSE(result.databasePath.ends_with(u".incomplete")) << U8(result.databasePath);
    const std::vector<std::u16string> lines = road.LogLines();
    auto count = [&](const std::u16string& part) {
      return std::count_if(lines.begin(), lines.end(),
                           [&](const std::u16string& line) { return line.find(part) != std::u16string::npos; });
    };
    EXPECT_EQ(count(u"The save was stopped in table "), c.rowsCut ? 1 : 0);
    EXPECT_GE(count(u" is not saved: the save was stopped."), 1);
    EXPECT_EQ(count(u" of the checked saved queries were not saved."), 1);
    EXPECT_EQ(count(u" of the checked relationships were not saved."), 1);
    // The file holds the rows saved before the stop, and no index of the tables.
    SqliteFile file(U8(result.databasePath));
    EXPECT_EQ(file.Rows("PRAGMA integrity_check")[0][0].text, u"ok");
    EXPECT_EQ(file.Count("SELECT count(*) FROM MSysIndexes"), 0);
  }
}

TEST_F(SaveRoad, AFailureOfTheDatabaseFileIsReportedAndNeverCompleted) {
  // The small file system is made before any worker thread exists.
  const std::string disk = out.File("disk");
  std::filesystem::create_directory(disk);
  TinyFileSystem tiny(disk, "64k");

  struct Fault {
    const char* what;
    std::string folder;
    bool armed;  // the engine's writes fail from the start
  };
  std::vector<Fault> faults = {{"the disk fails as the database is made", out.Path(), true}};
  if (tiny.Mounted()) faults.push_back({"the disk fills up while rows are written", disk, false});
  faultvfs::Install();
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
    if (fault.armed) faultvfs::Arm(faultvfs::Fault::DiskFull);
    SaveInto(road, fault.folder);
    faultvfs::Disarm();
    const std::vector<std::u16string> lines = road.LogLines();
    EXPECT_FALSE(lines.back().starts_with(kCompleted));
    EXPECT_EQ(lines.back().rfind(u"Saving process failed", 0), 0u) << U8(lines.back());
    EXPECT_EQ(road.ui.prompts.Messages().back().text, lines.back());
    EXPECT_EQ(road.ui.prompts.Messages().back().icon, ui::MessageIcon::Warning);
    EXPECT_TRUE(road.ui.tree.IsEnabled());
    EXPECT_EQ(road.frame.IsProcessRunning(), 0);
    EXPECT_FALSE(road.frame.WorkerExists());
    // Nothing under the final name; a database never made leaves no folder behind.
    EXPECT_FALSE(std::filesystem::exists(fault.folder + "/NWIND.MDB/Rep_NWIND.sqlite"));
    if (fault.armed) {
      EXPECT_FALSE(std::filesystem::exists(fault.folder + "/NWIND.MDB"));
    }
  }
  if (!tiny.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (" << tiny.Why() << ")";
}

// Where the save goes: each case prepares the damaged file and the chosen folder, and says
// where the database must end up (relative to the real folder behind the chosen one), or that
// nothing is made at all.
TEST_F(SaveRoad, TheDatabaseEndsUpUnderItsNameOrNothingIsMade) {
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
    EXPECT_TRUE(SaysCompleted(road)) << U8(road.LogLines().back());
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
    EXPECT_EQ(U8(road.frame.SaveResult().databasePath), real + "/" + files[0]);
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    EXPECT_EQ(db.Value("PRAGMA integrity_check").text, u"ok");
  }
}

// The damaged file is changed by another program (the lock is only advisory): cut short after
// the scan, nothing is written; cut short while the rows are read, the save says it is
// incomplete and why, and the file never gets the final name.
TEST_F(SaveRoad, ADamagedFileCutShortIsNeverReportedAsSaved) {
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
      ASSERT_NO_FATAL_FAILURE(SaveHeldAt(
          road, chosen, [](std::uint32_t pos) { return pos > 1000; },
          [&] { fs::resize_file(source, length * 27 / 100); }));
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
      EXPECT_EQ(road.frame.SaveResult().outcome, WriteOutcome::Incomplete);
      EXPECT_TRUE(line.starts_with(u"Saving process incomplete: ")) << U8(line);
      EXPECT_EQ(files, std::vector<std::string>{"BENCH.MDB/Rep_BENCH.sqlite.incomplete"});
    } else {
      // Nothing is made, not even the folder.
      EXPECT_EQ(road.frame.SaveResult().outcome, WriteOutcome::NotCreated);
      EXPECT_TRUE(fs::is_empty(chosen));
    }
  }
}

// Another program rewrites the damaged file in place with the bytes it held and sets its time of
// change back (the lock is only advisory): its length, identity and time of change are as the
// scan saw them, yet the save sees the change, before it starts or while it reads.
TEST_F(SaveRoad, ARewriteInPlaceWithItsTimeSetBackIsNeverReportedAsSaved) {
  for (const bool duringSave : {false, true}) {
    SCOPED_TRACE(duringSave ? "rewritten during the save" : "rewritten between scan and save");
    const std::string work = out.File(duringSave ? "during" : "before");
    fs::create_directory(work);
    const std::string source = CopyOf("jet3/nwind.mdb", work, "nwind.mdb");
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(source));
    road.ui.prompts.ClearRecords();
    const std::string chosen = work + "/out";
    fs::create_directory(chosen);
    auto rewrite = [&] {
      struct stat before {};
      ASSERT_EQ(::stat(source.c_str(), &before), 0);
      // File times move in ticks of the system's clock: one goes by first.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string bytes = ReadWholeFile(source);
      const int fd = ::open(source.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, bytes.data() + 4096, 2048, 4096), 2048);
      ::close(fd);
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
      struct stat after {};
      ASSERT_EQ(::stat(source.c_str(), &after), 0);
      ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      ASSERT_EQ(after.st_size, before.st_size);
    };
    if (duringSave) {
      ASSERT_NO_FATAL_FAILURE(SaveHeldAt(
          road, chosen, [](std::uint32_t pos) { return pos >= 100; }, rewrite));
    } else {
      rewrite();
      SaveInto(road, chosen);
    }
    const std::u16string line = road.LogLines().back();
    EXPECT_FALSE(line.starts_with(u"Saving process completed")) << U8(line);
    EXPECT_NE(line.find(u"the damaged file was changed by another program after it was scanned."), std::u16string::npos)
        << U8(line);
    EXPECT_EQ(road.frame.SaveResult().outcome, duringSave ? WriteOutcome::Incomplete : WriteOutcome::NotCreated);
    EXPECT_FALSE(fs::exists(chosen + "/NWIND.MDB/Rep_NWIND.sqlite"));
  }
}

// Another program acts on the repaired database's file while the save writes it: replaces it
// with a file or a link of its own, deletes it, or puts a file at the final name. The save never
// names a file it did not write, says what happened, and names only files that are there; a
// whole database kept under its temporary name is called whole.
TEST_F(SaveRoad, AFileReplacedLinkedOrDeletedWhileItIsWrittenIsNeverNamed) {
  struct Case {
    const char* what;
    std::function<void(const std::string& temporary, const std::string& final)> act;
    std::u16string says;  // after the head; PATH stands for the temporary name
    std::vector<std::string> left;
    bool keptWhole = false;  // the database written is kept whole under its temporary name
  };
  const Case cases[] = {
      {"replaced by a file of another program",
       [](const std::string& temporary, const std::string&) {
         ASSERT_TRUE(WriteWholeFile(temporary + ".other", "someone else's"));
         ASSERT_EQ(std::rename((temporary + ".other").c_str(), temporary.c_str()), 0);
       },
       u"Another program replaced the repaired database's file with a file of its own while it was written: "
       u"'PATH' is not the database, which is lost.",
       {"Rep_NWIND.sqlite.incomplete"}},
      {"replaced by a link",
       [](const std::string& temporary, const std::string&) {
         ASSERT_EQ(::unlink(temporary.c_str()), 0);
         ASSERT_EQ(::symlink("/dev/null", temporary.c_str()), 0);
       },
       u"Another program replaced the repaired database's file with a symbolic link while it was written: 'PATH' is "
       u"not the database, which is lost.",
       {"Rep_NWIND.sqlite.incomplete"}},
      {"deleted",
       [](const std::string& temporary, const std::string&) { ASSERT_EQ(::unlink(temporary.c_str()), 0); },
       u"Another program deleted the repaired database's file while it was written: the database is lost.",
       {}},
      {"a file put at the final name",
       [](const std::string&, const std::string& final) { ASSERT_TRUE(WriteWholeFile(final, "someone else's")); },
       u"A file appeared at 'FINAL' while the database was written; it is left as it is. The repaired database is "
       u"whole and kept as PATH (rename it to use it); it holds ",
       {"Rep_NWIND.sqlite", "Rep_NWIND.sqlite.incomplete"},
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chosen = out.File("tamper" + std::to_string(++n));
    fs::create_directory(chosen);
    const std::string folder = fs::canonical(chosen).string() + "/NWIND.MDB";
    const std::string final = folder + "/Rep_NWIND.sqlite";
    const std::string temporary = final + ".incomplete";
    RecoveryRoad road;
    ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
    ASSERT_NO_FATAL_FAILURE(SaveHeldAt(
        road, chosen, [](std::uint32_t pos) { return pos >= 500; }, [&] { c.act(temporary, final); }));

    const WriteResult& result = road.frame.SaveResult();
    const std::u16string line = road.LogLines().back();
    EXPECT_EQ(result.outcome, WriteOutcome::Failed);
    std::u16string says = c.says;
    for (const auto& [mark, path] :
         {std::pair{std::u16string(u"PATH"), temporary}, std::pair{std::u16string(u"FINAL"), final}}) {
      if (const std::size_t at = says.find(mark); at != std::u16string::npos) says.replace(at, mark.size(), U16(path));
    }
    EXPECT_EQ(line.rfind(u"Saving process failed: the repaired database could not be given its name. " + says, 0), 0u)
        << U8(line);
    EXPECT_EQ(road.ui.prompts.Messages().back().text, line);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    if (c.keptWhole) {
      // The other program's file is left as it is; the database written is whole.
      EXPECT_EQ(ReadWholeFile(final), "someone else's");
      EXPECT_EQ(result.databasePath, U16(temporary));
      EXPECT_TRUE(result.keptWhole);
      SqliteFile db(temporary);
      EXPECT_EQ(db.Value("PRAGMA integrity_check").text, u"ok");
      EXPECT_EQ(db.Count("SELECT count(*) FROM \"Order Details\""), 2155);
    } else {
      // Nothing of the save is named: no file under the final name, none called kept.
      EXPECT_FALSE(fs::exists(final));
      EXPECT_TRUE(result.databasePath.empty());
      EXPECT_EQ(line.find(u"kept as"), std::u16string::npos) << U8(line);
      if (fs::is_regular_file(fs::symlink_status(temporary))) {
        EXPECT_EQ(ReadWholeFile(temporary), "someone else's");
      }
    }
  }
}

// A full disk in the middle of a large table: the failure counts what the kept file holds, the
// rows of the table being written that reached the file included, and calls "not written" only
// the tables the file does not hold.
TEST_F(SaveRoad, AFullDiskCountsWhatTheKeptFileHolds) {
  // The small file system is made before any worker thread exists.
  const std::string disk = out.File("disk");
  fs::create_directory(disk);
  TinyFileSystem tiny(disk, "24m");
  if (!tiny.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (" << tiny.Why() << ")";
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("bench/bench-100k.mdb")));
  SaveInto(road, disk);
  const WriteResult& result = road.frame.SaveResult();
  const std::u16string line = road.LogLines().back();
  ASSERT_EQ(result.outcome, WriteOutcome::Failed) << U8(line);
  EXPECT_EQ(result.errorCode, DaoErrorDiskFull);
  ASSERT_FALSE(result.databasePath.empty());
  ASSERT_FALSE(result.tablesInPart.empty()) << U8(line);
  ExpectTheKeptFileHoldsWhatTheResultCounts(U8(result.databasePath), result);
  std::u16string named;
  for (const WriteResult::TablePart& part : result.tablesInPart) {
    named += (named.empty() ? u"" : u", ") + (u"\"" + part.name + u"\" (") + base::GroupedNumberText(part.rowsKept) +
             u" of its rows are in the kept file)";
    // A table with rows in the file is never called not written.
    EXPECT_EQ(std::count(result.tablesNotWritten.begin(), result.tablesNotWritten.end(), part.name), 0);
  }
  EXPECT_NE(line.find(u" Written in part: " + named + u"."), std::u16string::npos) << U8(line);
  EXPECT_NE(line.find(u" The incomplete database is kept as " + result.databasePath + u"."), std::u16string::npos);
}

// A save whose process ends by a signal (kill -9, or a terminate request) while the rows are
// written leaves no file under the final name: only the one whose name says it is incomplete.
TEST_F(SaveRoad, ASaveWhoseProcessIsKilledLeavesNoFileUnderTheFinalName) {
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
// once, with the reason, and counted among what damage took.
TEST_F(SaveRoad, CheckedSavedQueriesWithoutTheirRowsAreLoggedAsNotSaved) {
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
  const auto& losses = road.frame.CurrentCatalog().losses;
  for (const std::u16string& query : queries) {
    // Every row of MSysQueries is gone, so the scan names each saved query as lost, and the
    // save's line says what the scan found.
    EXPECT_TRUE(std::any_of(losses.begin(), losses.end(), [&query](const CatalogLoss& loss) {
      return loss.kind == CatalogLoss::Kind::SavedQuery && loss.name == query;
    })) << U8(query);
    const std::u16string head = u"Saved query \"" + query + u"\" is not saved: ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&head](const std::u16string& line) { return line.starts_with(head); }),
              1)
        << U8(query);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         head + u"the catalog names it, but its statement could not be read (its rows in MSysQueries "
                                u"could not be found)."),
              1)
        << U8(query);
  }
  EXPECT_EQ(road.frame.SaveResult().queriesSaved, 0);
  EXPECT_EQ(road.frame.SaveResult().lost.savedQueries, static_cast<std::int32_t>(queries.size()));
  EXPECT_NE(lines.back().find(u"0 saved queries"), std::u16string::npos) << U8(lines.back());
  const std::size_t lost = lines.back().find(u". Lost to damage, each named in the log: ");
  ASSERT_NE(lost, std::u16string::npos) << U8(lines.back());
  EXPECT_NE(lines.back().find(U16(std::to_string(queries.size())) + u" saved queries", lost), std::u16string::npos)
      << U8(lines.back());
  EXPECT_EQ(lines.back().find(u"nothing was left out"), std::u16string::npos);
}

// Names from a damaged catalog that the engine refuses or that collide: in a copy of nwind.mdb
// the table Shippers is named "Ship]ers" (a "]" ends a bracketed name) and the relationship
// EmployeesOrders is named CUSTOMERSORDERS, the name of another relationship in other letter
// case. The table is saved under its name without the "]", its relationship follows it, and
// the second relationship gets a new name; each change is logged.
TEST_F(SaveRoad, NamesTheEngineRefusesOrThatCollideAreChangedAndLogged) {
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
  EXPECT_TRUE(
      logged(u"Table \"Ship]ers\" is saved as \"Shipers\" (its name holds characters a table name cannot "
             u"hold: "));
  // Whichever of the two comes second is renamed.
  EXPECT_TRUE(logged(u"Relationship \"CUSTOMERSORDERS\" is saved as \"CUSTOMERSORDERS") ||
              logged(u"Relationship \"CustomersOrders\" is saved as \"CustomersOrders"))
      << ::testing::PrintToString(lines);
  SqliteFile db(U8(road.frame.SaveResult().databasePath));
  EXPECT_EQ(db.Count("SELECT count(*) FROM Shipers"), 3);
  EXPECT_EQ(db.Count("SELECT count(DISTINCT szRelationship) FROM MSysRelationships"), 7);
  EXPECT_EQ(db.Count("SELECT count(*) FROM MSysRelationships WHERE szReferencedObject = 'Shipers'"), 1);
  EXPECT_EQ(db.Count("SELECT count(*) FROM MSysRelationships WHERE szReferencedObject = 'Employees'"), 1);
  EXPECT_EQ(road.frame.SaveResult().relationshipsSaved, 7);
}

}  // namespace
}  // namespace writertest
