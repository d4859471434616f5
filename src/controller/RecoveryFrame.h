#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "controller/CatalogTree.h"
#include "controller/FileSettingsDialog.h"
#include "controller/FrameMessage.h"
#include "controller/OpenFile.h"
#include "controller/RecoveryAppState.h"
#include "controller/TreeItemData.h"
#include "controller/WorkerHost.h"
#include "platform/ui/FrameWindow.h"
#include "reader/MdbParent.h"
#include "reader/ReaderLink.h"
#include "writer/NameMap.h"
#include "writer/WriteResult.h"
#include "writer/WriterFrame.h"

namespace controller {

// The main frame's recovery part: the state the recovery works with, the frame messages,
// the running refusal, the Stop command and the one worker thread. Its state is private: the
// open file (reader, census, catalog), the tree drawn from the catalog, the controls, the
// selection of the last click and the outcome of the last save; the commands reach them
// through the operations below, which say who sets what. The window it reaches through
// ui::FrameWindow is the Qt main window in the program and in-memory fakes in tests.
//
// Threads: commands and message handlers run on the user-interface thread; one worker at a
// time runs the long work (StartWorker). A worker that still exists, stopped or not, keeps
// every command that starts work, discards the reader or closes the window refusing, and the
// user-interface thread never waits for it.
class RecoveryFrame : public ui::TreeClickSink, public writer::WriterFrame {
 public:
  enum class CloseResult { Refused, Declined, Closing };

  RecoveryFrame(RecoveryAppState& app, ui::FrameWindow& window);
  ~RecoveryFrame() override;

  RecoveryFrame(const RecoveryFrame&) = delete;
  RecoveryFrame& operator=(const RecoveryFrame&) = delete;

  // The application object's flag, through the frame so that the ribbon follows it.
  void SetProcessRunning(int value);
  int IsProcessRunning() const;

  // Sends a frame message: its handler runs on the user-interface thread while the caller
  // waits. Unknown messages give 0.
  std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnSetProgressPos(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnSetProgressRange(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnTreeItemClicked(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnShowStatusText(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnAppendLogLine(std::uintptr_t wParam, std::intptr_t lParam);

  // Shows a status text in the caption bar. From a worker the caption bar is set directly
  // (it is safe from any thread and never waits), so that a listing may report every row.
  void ShowStatusText(const std::u16string& text);
  // Logs a line: appends it to the log list on the user-interface thread, in order with every
  // other line, while the caller waits.
  void LogLine(const std::u16string& text);

  // What the reader and the writer use of the frame. The progress calls run the handlers of
  // WM_SET_PROGRESS_RANGE / WM_SET_PROGRESS_POS on the calling thread: they touch only the
  // progress control, which is safe from any thread, so a page loop never waits on them.
  // A worker that asks waits first while Stop's question is open (WaitWhilePaused), so that the
  // answer finds the work where it was when Stop was pressed.
  bool StopRequested() const override {
    WaitWhilePaused();
    return m_stop.load() != 0;
  }
  // Returns at once unless Stop's question is open and the caller is a worker; a worker waits
  // there until the question has been answered.
  void WaitWhilePaused() const;
  bool IsPaused() const { return m_paused.load(); }
  void SendProgressRange(std::uint32_t low, std::uint32_t high) override;
  void SendProgressPos(std::uint32_t pos) override;

  // What the writer uses of the frame (WriterFrame): the option copies, the log list, the tree's
  // enabling and its message boxes.
  int FormatGeneration() const override { return m_formatGenerationCopy; }
  bool ShowDeletedRecords() const override { return m_showDeletedRecordsCopy != 0; }
  void InsertLogLine(const std::u16string& line) override { LogLine(line); }
  void EnableObjectTree(bool enabled) override { m_objectTree->SetEnabled(enabled); }
  void ShowWriterMessage(const std::u16string& text, ui::MessageOwner owner) override;

  // A modal message box captioned with the product title.
  ui::MessageAnswer MessageBox(const std::u16string& text, ui::MessageButtons buttons = ui::MessageButtons::Ok,
                               ui::MessageIcon icon = ui::MessageIcon::Information,
                               ui::MessageOwner owner = ui::MessageOwner::Frame);

  // Ribbon commands of the recovery (Open, Stop, Save, Log); other ids are ignored.
  void OnCommand(int id);
  void OnOpenFile();
  void OnStopProcess();
  void OnSaveData();
  void OnSaveLog();
  // Stop is enabled exactly while work runs on the worker and has not been stopped: the running
  // flag is set and a worker exists. The Log command, which holds the running flag while its
  // chooser is open and its file is written, runs no worker: there is nothing to stop then.
  bool OnUpdateStopProcess() const;
  // Brings the ribbon's enabling up to date (user-interface thread).
  void UpdateCommandUi();

  // True while work runs or a stopped worker has not yet ended.
  bool IsBusy() const;
  // The running refusal: when busy, says so and gives true; the caller then does nothing.
  bool RefuseWhileRunning();
  // The window's close request: refused while busy, asked, and on Yes the recovery state is
  // released and the closing line logged; the shell then ends the application (exit code 16).
  CloseResult OnClose();

  // Starts work on the worker thread. The caller has set the running flag (and cleared the
  // stop request); false, and nothing started, while a worker exists. When the worker has
  // ended the running flag and the saving flag are 0.
  bool StartWorker(std::function<void()> body);
  bool WorkerExists() const { return m_worker.Exists(); }

  // Tree item records: the tree drawn from the catalog keeps them; the item holds a pointer as
  // its item data.
  TreeItemData* AttachItemRecord(ui::ItemHandle item, std::unique_ptr<TreeItemData> record) {
    return m_tree.AttachItemRecord(item, std::move(record));
  }
  TreeItemData* ItemRecord(ui::ItemHandle item) const { return m_tree.ItemRecord(item); }
  // Inserts the root "QUERIES" or "RELATIONSHIPS" as the first top-level item, with its record.
  ui::ItemHandle InsertGroupRoot(const std::u16string& text) { return m_tree.InsertGroupRoot(text); }
  // Detaches the records of the roots and their direct children and frees every record.
  void ReleaseTreeItemData() { m_tree.ReleaseTreeItemData(); }
  // Destroys the reader, if any, with the census and the catalog of its file.
  void DeleteReader();

  // The settings dialog that Open runs (the application's one).
  void SetFileSettingsDialog(FileSettingsDialog* dialog) { m_fileSettingsDialog = dialog; }

  // The reader's display text of a cell (empty for a column below 0 or without a reader); like
  // the reader's CellText it releases the cell's bytes.
  std::u16string GetCellText(int column, reader::Row* cells, int page);
  // The same text written into out, whose room is reused.
  void GetCellText(int column, reader::Row* cells, int page, std::u16string& out);
  // Loads a table's definition into the reader; false without a reader.
  bool LoadTableDefinition(int page);

  // The caption of a clicked item: its text, or for an item below a table (its "INDEXES"
  // node, an index and the index's lines) the texts from the table down to it, joined by
  // kCaptionPathSeparator.
  std::u16string SelectionCaption(ui::ItemHandle item) const;
  static constexpr char16_t kCaptionPathSeparator[] = u" > ";

  // ui::TreeClickSink: a label click reaches the frame as WM_TREE_ITEM_CLICKED.
  void OnTreeLabelClicked(std::uint32_t hitFlags, ui::ItemHandle item) override;

  // --- The application's settings and the window.
  RecoveryAppState& App() const { return m_app; }
  ui::FrameWindow& Window() const { return m_window; }
  // The controls: the content panel holds the record grid and the SQL text box, one of them
  // shown at a time.
  ui::LogList& Log() const { return *m_logList; }
  ui::ObjectTree& Tree() const { return *m_objectTree; }
  ui::RecordGrid& Grid() const { return *m_recordGrid; }
  ui::SqlTextBox& SqlText() const { return *m_sqlText; }
  ui::ProgressBar& Progress() const { return *m_progress; }
  ui::CaptionBar& Caption() const { return *m_captionBar; }

  // --- The open file. The settings dialog's OK replaces the reader (and with it the previous
  // file's census and catalog); a scan then takes the census and the catalog of the file.
  reader::MdbParent* Reader() const { return m_file.Reader(); }
  void ReplaceReader(ReaderPtr reader) { m_file.Replace(std::move(reader)); }
  const reader::TableDefPageList& ScannedTableDefPages() const { return m_file.Census(); }
  const catalog::Catalog& CurrentCatalog() const { return m_file.CurrentCatalog(); }
  // Every listed table in discovery order.
  const std::vector<catalog::TableEntry>& TableEntries() const { return m_file.CurrentCatalog().tables; }
  void TakeScan(reader::TableDefPageList census, catalog::Catalog catalog) {
    m_file.TakeScan(std::move(census), std::move(catalog));
  }
  void ForgetScan() { m_file.ForgetScan(); }

  // --- The object tree as the scan drew it from the catalog.
  CatalogTree& Objects() { return m_tree; }
  ui::ItemHandle TablesRoot() const { return m_tree.TablesRoot(); }
  ui::ItemHandle QueriesRoot() const { return m_tree.QueriesRoot(); }
  ui::ItemHandle RelationshipsRoot() const { return m_tree.RelationshipsRoot(); }
  const std::vector<TreeItemData*>& RelationshipItems() const { return m_tree.RelationshipItems(); }

  // --- The stop request: set by Stop (and on closing), cleared by the commands that start work.
  void RequestStop() { m_stop.store(1); }
  void ClearStop() { m_stop.store(0); }
  // 1 from the Save command until its worker ends; while it is 1 a clicked query's statement
  // is not shown.
  int Saving() const { return m_saving.load(); }
  void SetSaving(int value) { m_saving.store(value); }

  // --- The texts of the two frame messages: the sender stores them, the handler uses them.
  const std::u16string& StatusText() const { return m_statusText; }
  void SetStatusText(const std::u16string& text) { m_statusText = text; }
  const std::u16string& PendingLogLine() const { return m_logLine; }
  void SetPendingLogLine(const std::u16string& text) { m_logLine = text; }

  // --- The last click: its item and its text (the record listing's status text and log line).
  ui::ItemHandle ClickedItem() const { return m_clickedItem; }
  void SetClickedItem(ui::ItemHandle item) { m_clickedItem = item; }
  const std::u16string& SelectedItemName() const { return m_selectedItemName; }
  // The item whose content the record view shows (its last accepted click); kNoItem after Open.
  ui::ItemHandle ShownItem() const { return m_shownItem; }

  // --- The last save: what it did, and the tables and fields it made.
  const writer::WriteResult& SaveResult() const { return m_saveResult; }
  const writer::NameMap& SavedNames() const { return m_savedNames; }
  void RecordSave(writer::WriteResult result, writer::NameMap names) {
    m_saveResult = std::move(result);
    m_savedNames = std::move(names);
  }

 private:
  void RequestCommandUpdate();
  void SetPaused(bool paused);

  RecoveryAppState& m_app;
  ui::FrameWindow& m_window;

  // The controls.
  ui::LogList* m_logList;
  ui::ObjectTree* m_objectTree;
  ui::RecordGrid* m_recordGrid;
  ui::SqlTextBox* m_sqlText;
  ui::ProgressBar* m_progress;
  ui::CaptionBar* m_captionBar;

  std::atomic<int> m_saving{0};
  ui::ItemHandle m_clickedItem = ui::kNoItem;
  std::u16string m_statusText;  // user-interface thread only
  std::u16string m_logLine;     // user-interface thread only
  // The reader (m_reader), the census (m_scannedTableDefPages) and the catalog of the file.
  OpenFile m_file;
  // The roots (m_tablesRoot, m_queriesRoot, m_relationshipsRoot), the item records and the
  // relationship items (m_relationshipItems).
  CatalogTree m_tree;
  int m_selectedTablePage = 0;
  std::u16string m_selectedItemName;
  writer::WriteResult m_saveResult;
  writer::NameMap m_savedNames;
  std::atomic<std::uint8_t> m_stop{0};
  std::uint8_t m_formatGenerationCopy = 0;
  int m_showDeletedRecordsCopy = 0;
  FileSettingsDialog* m_fileSettingsDialog = nullptr;
  ui::ItemHandle m_shownItem = ui::kNoItem;
  // The gate that Stop's question closes (user-interface thread) and workers pass.
  std::atomic<bool> m_paused{false};
  mutable std::mutex m_pauseMutex;
  mutable std::condition_variable m_pauseChanged;
  // Calls posted to the user-interface thread hold this weakly and do nothing once the frame
  // is gone.
  std::shared_ptr<RecoveryFrame*> m_self;
  WorkerHost m_worker;
};

}  // namespace controller
