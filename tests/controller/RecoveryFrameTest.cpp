// The recovery state, the running refusal, Stop and the worker, over the in-memory window.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "controller/RecoveryFrame.h"
#include "support/Layers.h"
#include "support/ui/FakeUi.h"
#include "support/ui/Latch.h"

namespace {

// The exact texts the frame's prompts must show; every test below compares whole strings, so these
// must match the frame's wording character for character.
const std::u16string kRefuseRunning = u"Please stop the running process to continue the next process.";
const std::u16string kRefuseClosing = u"Please stop the running process to close the application.";
const std::u16string kAskStop = u"Are you sure to stop the running process?";
const std::u16string kAskClose = u"Do you want to close the application?";
const std::u16string kInvalidLogPath = u"Please select valid path to save log file.";

// Each test gets a fresh in-memory window, app state and frame, plus a latch for holding a worker
// mid-run.
class RecoveryFrameTest : public ::testing::Test {
 protected:
  // Starts work as a command does: running flag, stop flag cleared, worker. The worker waits at
  // the latch, then, like every worker, clears the running flag at its end.
  void StartHeldWorker() {
    // The stop flag is cleared before the running flag is set, so StopRequested reads false while
    // the worker is held, as the Stop tests expect.
    frame.ClearStop();
    frame.SetProcessRunning(1);
    // An ASSERT inside this void helper only returns from the helper, so a failed start here does
    // not end the calling test by itself.
    ASSERT_TRUE(frame.StartWorker([this] {
      latch.Wait();
      frame.SetProcessRunning(0);
    }));
    // Blocks until the worker is inside Wait, so every check that follows sees work that is
    // certainly in progress rather than not yet started.
    latch.AwaitArrival();
    // Handles what is already posted to the user-interface thread, so Stop's enabled state has
    // caught up before the test reads it.
    ui.dispatcher.ProcessEvents();
  }

  void EndHeldWorker() {
    latch.Open();
    // PumpUntil plays the user-interface thread until the frame reports no worker; it returns
    // false if the worker does not end in time.
    ASSERT_TRUE(ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); }));
  }

  // Runs every command that must refuse while busy; gives the message texts they showed.
  std::vector<std::u16string> RunCommandsThatMustRefuse() {
    // Cleared first so the returned texts come only from the five refusals below.
    ui.prompts.ClearRecords();
    // The click below needs a label to hit; the root is the one item in the tree.
    ui::ItemHandle root = ui.tree.InsertFirst(ui::kNoItem, u"Tables");
    // The order fixes the expected list: open, save data, save log and the tree click each give
    // kRefuseRunning, then close gives kRefuseClosing.
    frame.OnCommand(ui::ID_OPEN_FILE);
    frame.OnCommand(ui::ID_SAVE_DATA);
    frame.OnCommand(ui::ID_SAVE_LOG);
    ui.tree.ClickLabel(root);
    EXPECT_EQ(frame.OnClose(), RecoveryFrame::CloseResult::Refused);
    return ui.prompts.MessageTexts();
  }

  FakeUi ui;
  RecoveryAppState app;
  // Declared after ui and app because the frame is built from both, and members are constructed in
  // declaration order.
  RecoveryFrame frame{app, ui};
  Latch latch;
};

TEST_F(RecoveryFrameTest, StartsIdleWithItsRecordsEmpty) {
  EXPECT_EQ(frame.IsProcessRunning(), 0);
  EXPECT_FALSE(frame.StopRequested());
  EXPECT_FALSE(frame.IsBusy());
  EXPECT_FALSE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
  EXPECT_EQ(frame.Reader(), nullptr);
  EXPECT_TRUE(frame.TableEntries().empty());
  TreeItemData record;
  // A default-constructed record starts zeroed: kind 0, id 0, grbit 0, empty name.
  EXPECT_EQ(static_cast<int>(record.kind), 0);
  EXPECT_EQ(record.id, 0);
  EXPECT_EQ(record.grbit, 0);
  EXPECT_TRUE(record.name.empty());
}

TEST_F(RecoveryFrameTest, FrameConstructionClearsTheRunningFlag) {
  RecoveryAppState busyApp;
  busyApp.SetProcessRunning(1);
  FakeUi otherUi;
  // Built over another window, the frame still resets the shared app state's running flag from 1
  // to 0.
  RecoveryFrame other(busyApp, otherUi);
  EXPECT_EQ(busyApp.IsProcessRunning(), 0);
}

TEST_F(RecoveryFrameTest, StopAnsweredNoLeavesTheWorkRunning) {
  StartHeldWorker();
  EXPECT_TRUE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
  // The queued No is the answer the Stop question receives.
  ui.prompts.QueueAnswer(ui::MessageAnswer::No);
  frame.OnCommand(ui::ID_STOP_PROCESS);

  ASSERT_EQ(ui.prompts.Messages().size(), 1u);
  const ui::MessageRequest ask = ui.prompts.Messages()[0];
  EXPECT_EQ(ask.text, kAskStop);
  EXPECT_EQ(ask.caption, u"Kestrune v20.0");
  EXPECT_EQ(ask.buttons, ui::MessageButtons::YesNo);
  EXPECT_EQ(ask.icon, ui::MessageIcon::Information);
  // After No the running flag is still 1 and no stop is requested, so the worker goes on.
  EXPECT_EQ(frame.IsProcessRunning(), 1);
  EXPECT_FALSE(frame.StopRequested());
  EXPECT_TRUE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
  EndHeldWorker();
}

TEST_F(RecoveryFrameTest, StopAnsweredYesClearsTheFlagAtOnceAndAsksTheWorkerToEnd) {
  StartHeldWorker();
  ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
  // Called directly here; it behaves the same as the ID_STOP_PROCESS command.
  frame.OnStopProcess();
  // Yes clears the running flag at once, although the worker is still held at the latch.
  EXPECT_EQ(frame.IsProcessRunning(), 0);
  EXPECT_TRUE(frame.StopRequested());
  EXPECT_FALSE(frame.OnUpdateStopProcess());
  EXPECT_FALSE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
  EXPECT_TRUE(frame.WorkerExists());  // still leaving its loop
  EndHeldWorker();
  // IsBusy turns false only once the worker itself has gone.
  EXPECT_FALSE(frame.IsBusy());
}

TEST_F(RecoveryFrameTest, EveryCommandRefusesWhileAStoppedWorkerHasNotEnded) {
  StartHeldWorker();
  ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
  frame.OnStopProcess();
  // The running flag is already 0, yet the refusals below still come, because the worker has not
  // ended.
  ASSERT_EQ(frame.IsProcessRunning(), 0);

  const std::vector<std::u16string> texts = RunCommandsThatMustRefuse();
  EXPECT_EQ(texts, (std::vector<std::u16string>{kRefuseRunning, kRefuseRunning, kRefuseRunning, kRefuseRunning,
                                                kRefuseClosing}));
  // A second Stop finds nothing running and asks nothing.
  ui.prompts.ClearRecords();
  // With the running flag at 0 there is nothing to stop, so no question is shown.
  frame.OnStopProcess();
  EXPECT_TRUE(ui.prompts.Messages().empty());

  // Once it has ended, the commands go ahead (each then says what it needs).
  EndHeldWorker();
  ui.prompts.ClearRecords();
  frame.OnCommand(ui::ID_OPEN_FILE);
  frame.OnCommand(ui::ID_SAVE_DATA);
  frame.OnCommand(ui::ID_SAVE_LOG);
  for (const std::u16string& text : ui.prompts.MessageTexts()) EXPECT_NE(text, kRefuseRunning);
  // Log goes on to ask for its file (cancelled here, so it says the path is not valid).
  EXPECT_EQ(ui.prompts.SaveFileRequests().size(), 1u);
  EXPECT_EQ(ui.prompts.MessageTexts().back(), kInvalidLogPath);
  ui.prompts.ClearRecords();
  // With no answer queued the close question is not answered Yes, so the close is Declined, and
  // the question is the last text shown.
  EXPECT_EQ(frame.OnClose(), RecoveryFrame::CloseResult::Declined);
  EXPECT_EQ(ui.prompts.MessageTexts().back(), kAskClose);
}

TEST_F(RecoveryFrameTest, EveryCommandRefusesWhileWorkRuns) {
  StartHeldWorker();
  const std::vector<std::u16string> texts = RunCommandsThatMustRefuse();
  EXPECT_EQ(texts, (std::vector<std::u16string>{kRefuseRunning, kRefuseRunning, kRefuseRunning, kRefuseRunning,
                                                kRefuseClosing}));
  // Every refusal is an OK-only box with the information icon under the application's caption.
  for (const ui::MessageRequest& m : ui.prompts.Messages()) {
    EXPECT_EQ(m.caption, u"Kestrune v20.0");
    EXPECT_EQ(m.icon, ui::MessageIcon::Information);
    EXPECT_EQ(m.buttons, ui::MessageButtons::Ok);
  }
  // A second worker cannot start while one exists; StartWorker reports it with false.
  EXPECT_FALSE(frame.StartWorker([] {}));
  EndHeldWorker();
}

TEST_F(RecoveryFrameTest, RefusedClickLeavesTheSelectionWhereItWasAndChangesNothingElse) {
  // The record view shows what belongs to the selected item: a refused click does not move it.
  ui::ItemHandle root = ui.tree.InsertFirst(ui::kNoItem, u"Tables");
  ui::ItemHandle table = ui.tree.InsertFirst(root, u"Orders");
  ui.caption.SetText(u"before");
  StartHeldWorker();
  // The click is recorded, but the refusal keeps the tree's selection, the caption, and which of
  // the grid and the SQL text is shown.
  ui.tree.ClickLabel(table);
  EXPECT_EQ(frame.ClickedItem(), table);
  EXPECT_EQ(ui.tree.Selected(), ui::kNoItem);
  EXPECT_EQ(ui.caption.Text(), u"before");
  EXPECT_FALSE(ui.grid.IsShown());
  EXPECT_TRUE(ui.sqlText.IsShown());
  EndHeldWorker();
}

TEST_F(RecoveryFrameTest, StopWhileIdleDoesNothing) {
  // Idle, Stop shows no question and sets no stop request.
  frame.OnCommand(ui::ID_STOP_PROCESS);
  EXPECT_TRUE(ui.prompts.Messages().empty());
  EXPECT_FALSE(frame.StopRequested());
}

TEST_F(RecoveryFrameTest, StopIsEnabledOnlyWhileWorkRuns) {
  // Log holds the running state while its chooser is open, but runs nothing that Stop could
  // stop: Stop stays disabled, and pressing it (Esc) asks nothing.
  ui.tree.InsertFirst(ui::kNoItem, u"Tables");
  std::vector<bool> enabledWhileChoosing;
  // Runs while the log command's file chooser is open, so the checks see the state the command
  // holds at that moment.
  ui.prompts.SetOnChoose([&] {
    enabledWhileChoosing.push_back(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
    EXPECT_EQ(frame.IsProcessRunning(), 1);
    frame.OnStopProcess();
  });
  frame.OnCommand(ui::ID_SAVE_LOG);
  // Exactly one chooser was opened, and Stop was disabled inside it.
  EXPECT_EQ(enabledWhileChoosing, std::vector<bool>{false});
  // The only text shown is the invalid-path one, so the Stop pressed inside the chooser asked
  // nothing.
  EXPECT_EQ(ui.prompts.MessageTexts(), std::vector<std::u16string>{kInvalidLogPath});
  EXPECT_FALSE(frame.StopRequested());

  // Work on the worker enables it until it is stopped or ends.
  StartHeldWorker();
  EXPECT_TRUE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
  EndHeldWorker();
  EXPECT_FALSE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
}

TEST_F(RecoveryFrameTest, LogCommandHoldsTheRunningStateWithoutAWorker) {
  frame.SetProcessRunning(1);  // as the log command does while it writes
  // The running flag alone is enough to refuse, with no worker present; the refusal shows its
  // message.
  EXPECT_TRUE(frame.RefuseWhileRunning());
  frame.SetProcessRunning(0);
  // Cleared, the flag no longer refuses and nothing is shown, so exactly one refusal text is
  // recorded.
  EXPECT_FALSE(frame.RefuseWhileRunning());
  EXPECT_EQ(ui.prompts.MessageTexts(), (std::vector<std::u16string>{kRefuseRunning}));
}

// A fixed non-null address for the reader pointer to hold; the counting deleter below is what gets
// called on it.
MdbParent* FakeReaderAddress() {
  static int dummy;
  return reinterpret_cast<MdbParent*>(&dummy);
}

// A global, because ReaderDeleter is given a plain function, which cannot carry a counter of its
// own; each test using it resets it first.
int g_readersDestroyed = 0;
void CountReaderDestroyed(MdbParent*) { ++g_readersDestroyed; }

TEST_F(RecoveryFrameTest, CloseAnsweredYesReleasesTheStateAndLogsTheLastLine) {
  g_readersDestroyed = 0;
  frame.ReplaceReader(ReaderPtr(FakeReaderAddress(), ReaderDeleter{&CountReaderDestroyed}));
  // Reset gives the handle of the tables root that the table item is placed under.
  const ui::ItemHandle tablesRoot = frame.Objects().Reset();
  ui::ItemHandle table = ui.tree.InsertFirst(tablesRoot, u"Orders");
  auto record = std::make_unique<TreeItemData>();
  record->kind = TreeItemKind::Table;
  frame.AttachItemRecord(table, std::move(record));

  ui.prompts.QueueAnswer(ui::MessageAnswer::Yes);
  // Yes on the close question asks for a stop, deletes the reader exactly once, detaches the item
  // records and logs a closing line.
  EXPECT_EQ(frame.OnClose(), RecoveryFrame::CloseResult::Closing);
  ASSERT_EQ(ui.prompts.Messages().size(), 1u);
  EXPECT_EQ(ui.prompts.Messages()[0].icon, ui::MessageIcon::Question);
  EXPECT_EQ(ui.prompts.Messages()[0].buttons, ui::MessageButtons::YesNo);
  EXPECT_TRUE(frame.StopRequested());
  EXPECT_EQ(g_readersDestroyed, 1);
  EXPECT_EQ(frame.Reader(), nullptr);
  EXPECT_EQ(frame.ItemRecord(table), nullptr);
  EXPECT_EQ(ui.log.Lines().back(), u"Application has been closed.");
}

TEST_F(RecoveryFrameTest, CloseAnsweredNoKeepsEverything) {
  g_readersDestroyed = 0;
  frame.ReplaceReader(ReaderPtr(FakeReaderAddress(), ReaderDeleter{&CountReaderDestroyed}));
  // Declined leaves the reader alive, requests no stop and logs nothing.
  EXPECT_EQ(frame.OnClose(), RecoveryFrame::CloseResult::Declined);
  EXPECT_EQ(g_readersDestroyed, 0);
  EXPECT_FALSE(frame.StopRequested());
  EXPECT_EQ(ui.log.Count(), 0);
  // The reader kept by the declined close is released here exactly once.
  frame.DeleteReader();
  EXPECT_EQ(g_readersDestroyed, 1);
}

TEST_F(RecoveryFrameTest, ReleaseTreeItemDataDetachesRootsAndTheirChildren) {
  auto attach = [&](ui::ItemHandle item, TreeItemKind kind) {
    auto record = std::make_unique<TreeItemData>();
    record->kind = kind;
    return frame.AttachItemRecord(item, std::move(record));
  };
  const ui::ItemHandle tablesRoot = frame.Objects().Reset();
  ui::ItemHandle table = ui.tree.InsertFirst(tablesRoot, u"Orders");
  attach(table, TreeItemKind::Table);
  ui::ItemHandle indexes = ui.tree.InsertFirst(table, u"INDEXES");
  // The relationship listing makes the root with its record and the item with its record.
  ui::ItemHandle relation = frame.Objects().InsertRelationship(RelationshipRecord{u"R", u"A", u"x", u"B", u"y"});
  TreeItemData* relationRecord = frame.ItemRecord(relation);
  ASSERT_EQ(frame.RelationshipItems().size(), 1u);

  // A save stores the item's own handle in the record; it must fit whatever the handle is.
  relationRecord->id = static_cast<std::int64_t>(relation);
  EXPECT_EQ(static_cast<ui::ItemHandle>(relationRecord->id), relation);
  static_assert(sizeof(TreeItemData::id) >= sizeof(ui::ItemHandle));

  // Records go from roots and children alike, and the relationship and query roots reset to
  // kNoItem.
  frame.ReleaseTreeItemData();
  EXPECT_EQ(frame.ItemRecord(table), nullptr);
  EXPECT_EQ(frame.ItemRecord(relation), nullptr);
  EXPECT_EQ(ui.tree.ItemData(tablesRoot), nullptr);
  EXPECT_EQ(ui.tree.ItemData(indexes), nullptr);
  EXPECT_EQ(frame.RelationshipsRoot(), ui::kNoItem);
  EXPECT_EQ(frame.QueriesRoot(), ui::kNoItem);
  EXPECT_TRUE(frame.RelationshipItems().empty());
  // The items themselves are kept: five of them, namely the tables root, Orders, INDEXES, the
  // relationships root and the relationship item.
  EXPECT_EQ(ui.tree.Count(), 5u);  // the items themselves stay
}

TEST_F(RecoveryFrameTest, ClickOnAnItemShowsItsTextAndTheGrid) {
  ui::ItemHandle root = ui.tree.InsertFirst(ui::kNoItem, u"RELATIONSHIPS");
  ui::ItemHandle relation = ui.tree.InsertFirst(root, u"RELATION : Orders ||TABLES : A->B ||FIELDS : x->y \n");
  ui.sqlText.SetText(u" SELECT 1;");
  // With nothing running the click goes ahead: the caption takes the item's text, the grid
  // replaces the SQL text, and that text is cleared.
  ui.tree.ClickLabel(relation);
  EXPECT_EQ(ui.caption.Text(), u"RELATION : Orders ||TABLES : A->B ||FIELDS : x->y \n");
  EXPECT_TRUE(ui.grid.IsShown());
  EXPECT_FALSE(ui.sqlText.IsShown());
  EXPECT_EQ(ui.sqlText.Text(), u"");
  EXPECT_EQ(frame.IsProcessRunning(), 0);
  EXPECT_EQ(ui.log.Count(), 0);
}

TEST_F(RecoveryFrameTest, AWorkerThatEndsLeavesTheApplicationIdle) {
  frame.SetProcessRunning(1);
  frame.SetSaving(1);
  // The frame clears both the running and saving flags itself when the worker ends, even when the
  // worker body leaves them set.
  ASSERT_TRUE(frame.StartWorker([] {}));  // a worker that forgets to clear the flags
  ASSERT_TRUE(ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); }));
  EXPECT_EQ(frame.IsProcessRunning(), 0);
  EXPECT_EQ(frame.Saving(), 0);
  EXPECT_FALSE(ui.commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
}

TEST_F(RecoveryFrameTest, AWorkerThatFailsSaysSoAndEnds) {
  frame.SetProcessRunning(1);
  // The exception does not escape the worker: it ends with one log line and the running flag
  // cleared.
  ASSERT_TRUE(frame.StartWorker([] { throw std::runtime_error("out of memory"); }));
  ASSERT_TRUE(ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); }));
  EXPECT_EQ(frame.IsProcessRunning(), 0);
  ASSERT_EQ(ui.log.Count(), 1);
  EXPECT_EQ(ui.log.Line(0), u"The running process ended on an unexpected error.");
}

TEST_F(RecoveryFrameTest, WorkersRunOneAfterAnother) {
  std::vector<int> runs;
  std::mutex mutex;
  // Each pass pumps until its worker has gone before starting the next one, which is what fixes
  // the order 0, 1, 2.
  for (int i = 0; i < 3; ++i) {
    frame.SetProcessRunning(1);
    ASSERT_TRUE(frame.StartWorker([&, i] {
      // The workers run on their own threads, so the shared vector is guarded.
      std::lock_guard<std::mutex> lock(mutex);
      runs.push_back(i);
    }));
    ASSERT_TRUE(ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); }));
  }
  EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
}

TEST_F(RecoveryFrameTest, WorkerReportsThroughMessagesWhileTheUserInterfacePumps) {
  frame.SetProcessRunning(1);
  ASSERT_TRUE(frame.StartWorker([this] {
    frame.SendProgressRange(0, 100);
    frame.SendProgressPos(100);
    frame.SendProgressPos(0);  // changes nothing
    frame.ShowStatusText(u"C:\\data\\Orders.mdb");
    frame.LogLine(u" File is selected for recovery....");
    frame.Log().Append(u"Searching for Tables...");  // a listing's direct insert
    frame.LogLine(u"Scanning process completed for the selected file.");
    // A raw message sent after the helper calls; its range replaces the earlier 0 to 100.
    frame.SendMessage(WM_SET_PROGRESS_RANGE, 0, 50);
    frame.SetProcessRunning(0);
  }));
  ASSERT_TRUE(ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); }));
  EXPECT_EQ(ui.log.Lines(),
            (std::vector<std::u16string>{u" File is selected for recovery....", u"Searching for Tables...",
                                         u"Scanning process completed for the selected file."}));
  EXPECT_EQ(ui.caption.Text(), u"C:\\data\\Orders.mdb");
  // The position is 0 from the last position sent, and the high end is 50 from the final range
  // message.
  EXPECT_EQ(ui.progress.Pos(), 0u);
  EXPECT_EQ(ui.progress.High(), 50u);
}

}  // namespace
