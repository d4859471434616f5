// The settings dialog's OK as a user meets it: refused choices leave the file that is loaded
// fully usable; accepted ones replace it. And Stop during a scan.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "RecoveryRoad.h"
#include "reader/SourceFile.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"

namespace {

const std::u16string kNoFileChosen = u"Please select corrupt file to continue repair process.";
const std::u16string kInvalidPath = u"Please select valid file path to continue the recovery process.";
const std::u16string kInUse = u"File is in used by other process.";
const std::u16string kAutoDetectFailed =
    u"Auto detect option failed,Please select file version manually to continue the repair process.";
const std::u16string kFolderChosen =
    u"The selected path is a folder. Please select a database file to continue the recovery process.";
const std::u16string kNotRegular =
    u"The selected path is not a regular file (a device, a pipe or a socket). Please select a database file to "
    u"continue the recovery process.";
const std::u16string kUnreadable =
    u"The selected file cannot be read: permission is denied. Please select a file you may read to continue the "
    u"recovery process.";
const std::u16string kRefuseRunning = u"Please stop the running process to continue the next process.";

class OpenRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }

  // A copy of a fixture in the test's folder, with its version byte set.
  std::string CopyWithVersion(const std::string& relative, char version) {
    std::string bytes = ReadWholeFile(FixturePath(relative));
    bytes[20] = version;
    const std::string path = dir.File("version.mdb");
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
  }

  TempDir dir;
};

TEST_F(OpenRoad, ARefusedChoiceLeavesTheLoadedFileUsable) {
  RecoveryRoad road;
  const std::string loaded = FixturePath("jet3/nwind.mdb");
  ASSERT_TRUE(road.Open(loaded));
  const MdbParent* reader = road.frame.Reader();
  const std::vector<std::u16string> tree = road.RootChildren(u"Tables");
  const std::vector<std::u16string> log = road.LogLines();

  SourceFile heldElsewhere;
  const std::string held = FixturePath("jet4/testV2000.mdb");
  ASSERT_TRUE(heldElsewhere.Open(held));
  struct Refusal {
    const char* what;
    std::string path;
    int version;
    std::u16string dialogMessage;  // shown by the dialog, or empty
    std::u16string frameMessage;   // shown by the frame before the dialog ends
  };
  const Refusal refusals[] = {
      {"a missing file", dir.File("missing.mdb"), FileSettingsDialog::kAutoDetect, kInvalidPath, u""},
      {"a folder", dir.Path(), FileSettingsDialog::kAutoDetect, kFolderChosen, u""},
      {"a device", "/dev/null", FileSettingsDialog::kAutoDetect, kNotRegular, u""},
      {"a file another program holds", held, FileSettingsDialog::kAutoDetect, kInUse, u""},
      {"a version byte Auto Detect refuses", CopyWithVersion("jet4/testV2000.mdb", 3), FileSettingsDialog::kAutoDetect,
       u"", kAutoDetectFailed},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    road.ui.prompts.ClearRecords();
    const std::size_t before = road.dialog.Messages().size();
    DialogChoice choice;
    choice.path = U16(refusal.path);
    choice.mode = FileSettingsDialog::kAdvancedMode;
    choice.version = refusal.version;
    EXPECT_TRUE(road.Open(std::vector<DialogChoice>{choice}));
    const std::vector<std::u16string> shown = road.dialog.Messages();
    if (refusal.dialogMessage.empty()) {
      EXPECT_EQ(shown.size(), before);
    } else {
      ASSERT_EQ(shown.size(), before + 1);
      EXPECT_EQ(shown.back(), refusal.dialogMessage);
    }
    std::vector<std::u16string> frameMessages;
    if (!refusal.frameMessage.empty()) frameMessages.push_back(refusal.frameMessage);
    frameMessages.push_back(kNoFileChosen);
    EXPECT_EQ(road.ui.prompts.MessageTexts(), frameMessages);

    // Nothing changed: the same reader over the same file, the same choices, tree and log.
    EXPECT_EQ(road.frame.Reader(), reader);
    EXPECT_TRUE(road.frame.Reader()->HasSource());
    EXPECT_EQ(road.app.m_sourcePath, U16(loaded));
    EXPECT_EQ(road.app.m_recoveryMode, 1);
    EXPECT_EQ(road.app.m_formatGeneration, 3);
    EXPECT_EQ(road.RootChildren(u"Tables"), tree);
    EXPECT_EQ(road.LogLines(), log);
    EXPECT_GT(road.frame.Reader()->TableRowCount(road.frame.TableEntries().front().page), 0u);
  }
  EXPECT_EQ(road.frame.IsProcessRunning(), 0);
}

TEST_F(OpenRoad, AutoDetectRefusedThenAManualChoiceOpensTheFile) {
  RecoveryRoad road;
  ASSERT_TRUE(road.Open(FixturePath("jet3/nwind.mdb")));
  road.ui.prompts.ClearRecords();
  const std::string path = CopyWithVersion("jet4/testV2000.mdb", 3);
  DialogChoice automatic;
  automatic.path = U16(path);
  DialogChoice manual = automatic;
  manual.version = FileSettingsDialog::kAccess2000To2010;
  ASSERT_TRUE(road.Open({automatic, manual}));
  EXPECT_EQ(road.ui.prompts.MessageTexts(),
            (std::vector<std::u16string>{kAutoDetectFailed, u"Scanning process completed for the selected file."}));
  EXPECT_EQ(road.app.m_formatGeneration, 4);
  EXPECT_EQ(road.app.m_sourcePath, U16(path));
  const auto expected = Json::ParseFile(FixturesDir() + "/expected/testV2000.mdb.json");
  ASSERT_TRUE(expected);
  std::set<std::u16string> names;
  for (const auto& [name, page] : CatalogTables(*expected)) {
    if (name.rfind("MSys", 0) != 0) names.insert(U16(name));
  }
  const std::vector<std::u16string> tables = road.RootChildren(u"Tables");
  EXPECT_EQ(std::set<std::u16string>(tables.begin(), tables.end()), names);
  // The file the scan read is held until another file is opened.
  SourceFile other;
  EXPECT_FALSE(other.Open(path));
}

TEST_F(OpenRoad, ARelativePathIsKeptAbsolute) {
  // From the folder the copies of the fixtures are in, as from the fixtures folder.
  const std::filesystem::path copy = FixturePath("jet3/testV1997.mdb");
  std::filesystem::current_path(copy.parent_path().parent_path());
  RecoveryRoad road;
  ASSERT_TRUE(road.Open("jet3/testV1997.mdb"));
  EXPECT_EQ(road.app.m_sourcePath, U16(FixturePath("jet3/testV1997.mdb")));
  EXPECT_EQ(road.LogLines().front(), U16(FixturePath("jet3/testV1997.mdb")) + u" File is selected for recovery....");
}

TEST_F(OpenRoad, TheLoadedFileOpensAgainWithNewChoices) {
  // The Advanced Mode's own tip advises to retry a file in that mode: the program lets go of
  // its own lock on the loaded file and scans it again.
  RecoveryRoad road;
  const std::string loaded = FixturePath("jet3/nwind.mdb");
  ASSERT_TRUE(road.Open(loaded));
  const std::vector<std::u16string> tables = road.RootChildren(u"Tables");
  road.ui.prompts.ClearRecords();
  ASSERT_TRUE(road.Open(loaded, FileSettingsDialog::kAdvancedMode, /*systemTables=*/true));
  EXPECT_TRUE(road.dialog.Messages().empty()) << U8(road.dialog.Messages().back());
  EXPECT_EQ(road.app.m_recoveryMode, 2);
  EXPECT_EQ(road.app.m_showSystemTables, 1);
  ASSERT_NE(road.frame.Reader(), nullptr);
  EXPECT_TRUE(road.frame.Reader()->HasSource());
  EXPECT_EQ(road.LogLines().front(), U16(loaded) + u" File is selected for recovery....");
  EXPECT_GE(road.RootChildren(u"Tables").size(), tables.size());
  // The new hold is as exclusive as the first.
  SourceFile other;
  EXPECT_FALSE(other.Open(loaded));
  EXPECT_EQ(other.Failure(), SourceFile::OpenFailure::Locked);
}

TEST_F(OpenRoad, TheDialogStartsWithTheLoadedFileAndItsChoices) {
  // Before a file is loaded the dialog shows its defaults; afterwards the path and the choices
  // the loaded file was opened with, also after a run that was refused or cancelled.
  RecoveryRoad road;
  const std::string loaded = FixturePath("jet3/nwind.mdb");
  DialogChoice chosen;
  chosen.path = U16(loaded);
  chosen.mode = FileSettingsDialog::kAdvancedMode;
  chosen.version = FileSettingsDialog::kAccess97;
  chosen.showDeletedRecords = false;
  chosen.showSystemTables = true;
  ASSERT_TRUE(road.Open(std::vector<DialogChoice>{chosen}));
  DialogChoice refused;
  refused.path = U16(dir.File("missing.mdb"));
  ASSERT_TRUE(road.Open(std::vector<DialogChoice>{refused}));  // given up after the refusal
  ASSERT_TRUE(road.Open(std::vector<DialogChoice>{}));         // cancelled at once

  const std::vector<FileSettingsDialog::Choices> shown = road.dialog.ShownChoices();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].path, u"");
  EXPECT_EQ(shown[0].mode, FileSettingsDialog::kStandardMode);
  EXPECT_EQ(shown[0].version, FileSettingsDialog::kAutoDetect);
  EXPECT_TRUE(shown[0].showDeletedRecords);
  EXPECT_FALSE(shown[0].showSystemTables);
  for (std::size_t run = 1; run < shown.size(); ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(shown[run].path, U16(loaded));
    EXPECT_EQ(shown[run].mode, FileSettingsDialog::kAdvancedMode);
    EXPECT_EQ(shown[run].version, FileSettingsDialog::kAccess97);
    EXPECT_FALSE(shown[run].showDeletedRecords);
    EXPECT_TRUE(shown[run].showSystemTables);
  }
  // A file loaded with Auto Detect in Standard Mode is shown with those again.
  const std::string other = FixturePath("jet4/testV2000.mdb");
  ASSERT_TRUE(road.Open(other));
  ASSERT_TRUE(road.Open(std::vector<DialogChoice>{}));
  const FileSettingsDialog::Choices last = road.dialog.ShownChoices().back();
  EXPECT_EQ(last.path, U16(other));
  EXPECT_EQ(last.mode, FileSettingsDialog::kStandardMode);
  EXPECT_EQ(last.version, FileSettingsDialog::kAutoDetect);
  EXPECT_TRUE(last.showDeletedRecords);
  EXPECT_FALSE(last.showSystemTables);
}

TEST_F(OpenRoad, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = dir.File("pipe.mdb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RecoveryRoad road;
  DialogChoice choice;
  choice.path = U16(fifo);
  road.dialog.QueueRun({choice});
  // A watchdog opens the writer end should the OK wait on the FIFO, which lets a blocked open
  // go: a fault shows as a failure, not as a hung test.
  std::promise<void> answered;
  auto watchdog = std::async(std::launch::async, [&fifo, done = answered.get_future()] {
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return false;
    const int release = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (release >= 0) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ::close(release);
    }
    return true;
  });
  road.frame.OnCommand(ui::ID_OPEN_FILE);
  answered.set_value();
  ASSERT_FALSE(watchdog.get()) << "the OK handler waited on the FIFO";
  road.AwaitWorkerEnd();
  ASSERT_EQ(road.dialog.Messages().size(), 1u);
  EXPECT_EQ(road.dialog.Messages().back(), kNotRegular);
  EXPECT_EQ(road.frame.Reader(), nullptr);
}

TEST_F(OpenRoad, AFileThatCannotBeReadSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: every file can be read";
  const std::string path = dir.File("locked-away.mdb");
  ASSERT_TRUE(WriteWholeFile(path, ReadWholeFile(FixturePath("jet3/nwind.mdb"))));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  RecoveryRoad road;
  DialogChoice choice;
  choice.path = U16(path);
  ASSERT_TRUE(road.Open(std::vector<DialogChoice>{choice}));
  ASSERT_EQ(road.dialog.Messages().size(), 1u);
  EXPECT_EQ(road.dialog.Messages().back(), kUnreadable);
}

TEST_F(OpenRoad, StopDuringTheCensusEndsTheScanWithTheStoppedLine) {
  RecoveryRoad road;
  Latch latch;
  // The worker is held in the middle of the census of the benchmark file.
  road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos == 500; });
  DialogChoice choice;
  choice.path = U16(FixturePath("bench/bench-100k.mdb"));
  road.dialog.QueueRun({choice});
  road.frame.OnCommand(ui::ID_OPEN_FILE);
  ASSERT_TRUE(road.AwaitArrival(latch)) << "dialog: "
                                        << (road.dialog.Messages().empty() ? "" : U8(road.dialog.Messages().back()));
  EXPECT_TRUE(road.ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));

  // Stop, answered Yes: the running flag goes at once, the worker is still there.
  road.ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
  road.frame.OnCommand(ui::ID_STOP_PROCESS);
  EXPECT_EQ(road.frame.IsProcessRunning(), 0);
  EXPECT_TRUE(road.frame.StopRequested());
  EXPECT_TRUE(road.frame.IsBusy());

  // Until the stopped worker has ended every command that starts work refuses.
  road.ui.prompts.ClearRecords();
  road.frame.OnCommand(ui::ID_OPEN_FILE);
  road.frame.OnCommand(ui::ID_SAVE_DATA);
  road.frame.OnCommand(ui::ID_SAVE_LOG);
  EXPECT_EQ(road.frame.OnClose(), RecoveryFrame::CloseResult::Refused);
  const std::vector<std::u16string> refusals = road.ui.prompts.MessageTexts();
  ASSERT_EQ(refusals.size(), 4u);
  EXPECT_EQ(refusals[0], kRefuseRunning);
  EXPECT_EQ(refusals[2], kRefuseRunning);
  EXPECT_EQ(road.dialog.RunCount(), 1);

  latch.Open();
  ASSERT_TRUE(road.AwaitWorkerEnd());
  const std::vector<std::u16string> lines = road.LogLines();
  EXPECT_EQ(lines.back(), u"Scanning process was stopped before it completed.");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), u"Scanning process completed for the selected file."), 0);
  EXPECT_EQ(road.ui.prompts.MessageTexts().back(), u"Scanning process was stopped before it completed.");
  EXPECT_FALSE(road.frame.IsBusy());
  EXPECT_FALSE(road.ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
}

}  // namespace
