// Save as a user takes it: a scan through the frame's commands, Save, a folder chosen, the save
// worker; then the repaired database read back with plain sqlite3, every table's rows against
// the reader's own, the log, and the folder rules.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "WriterTestSupport.h"
#include "writer/SaveFolder.h"
#include "controller/RecoveryRoad.h"
#include "support/image/TinyFileSystem.h"
#include "support/writer/FaultVfs.h"

namespace writertest {
namespace {

const std::u16string kCompleted = u"Saving process completed.";
const std::u16string kInvalidFolder = u"Please select valid folder path.";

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
      EXPECT_EQ(lines.back(), kCompleted);
      EXPECT_EQ(road.ui.prompts.MessageTexts().back(), kCompleted);
      EXPECT_EQ(road.frame.SaveResult().databasePath, databaseFolder + u"Rep_" + name);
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
    EXPECT_EQ(road.LogLines().back(), kCompleted);
    EXPECT_EQ(road.frame.SaveResult().rowsSaved, deleted ? 100000u : 99065u);
    ExpectEveryTableHoldsTheReadersRows(road, FixturePath("bench/bench-100k.mdb"), 4);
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
    EXPECT_EQ(road.frame.SaveResult().databasePath, folder + u"Rep_" + name);
    EXPECT_TRUE(std::filesystem::exists(U8(folder + u"Rep_" + name)));
    EXPECT_EQ(road.LogLines().back(), kCompleted);
  }

  // Paths that are no folder one can write in.
  const std::string aFile = out.File("a file");
  ASSERT_TRUE(WriteWholeFile(aFile, "x"));
  const std::string locked = out.File("locked");
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  std::vector<std::string> refused = {aFile, out.File("missing"), ""};
  if (::geteuid() != 0) refused.push_back(locked);  // root writes anywhere
  for (const std::string& chosen : refused) {
    SCOPED_TRACE("chosen: \"" + chosen + "\"");
    road.ui.prompts.ClearRecords();
    const std::size_t logged = road.LogLines().size();
    if (!chosen.empty()) road.ui.prompts.QueueFolder(U16(chosen));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    EXPECT_EQ(road.ui.prompts.MessageTexts(), std::vector<std::u16string>{kInvalidFolder});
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
  EXPECT_EQ(road.LogLines().back(), kCompleted);
  EXPECT_FALSE(road.frame.SaveResult().stopped);
  ASSERT_EQ(road.frame.SavedNames().Tables().size(), 1u);
  EXPECT_EQ(road.frame.SavedNames().Tables()[0].name, u"Customers");
  EXPECT_EQ(road.frame.SaveResult().rowsSaved, 5000u);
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
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kCompleted), 0);
    EXPECT_EQ(lines.back().rfind(u"Saving process failed", 0), 0u) << U8(lines.back());
    EXPECT_EQ(road.ui.prompts.Messages().back().text, lines.back());
    EXPECT_EQ(road.ui.prompts.Messages().back().icon, ui::MessageIcon::Warning);
    EXPECT_TRUE(road.ui.tree.IsEnabled());
    EXPECT_EQ(road.frame.IsProcessRunning(), 0);
    EXPECT_FALSE(road.frame.WorkerExists());
  }
  if (!tiny.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (" << tiny.Why() << ")";
}

}  // namespace
}  // namespace writertest
