#include "controller/RecoveryFrame.h"

#include <exception>
#include <optional>
#include <utility>

#include "catalog/CellValues.h"
#include "controller/FileOpener.h"
#include "controller/LogSaver.h"
#include "controller/RecordListing.h"
#include "controller/SaveCommand.h"
#include "controller/ScanWorker.h"
#include "controller/VisibleText.h"
#include "platform/ui/Product.h"

namespace controller {

namespace {

constexpr char16_t kRefuseRunning[] = u"Please stop the running process to continue the next process.";
constexpr char16_t kRefuseClosing[] = u"Please stop the running process to close the application.";
constexpr char16_t kAskStop[] = u"Are you sure to stop the running process?";
constexpr char16_t kAskClose[] = u"Do you want to close the application?";
constexpr char16_t kClosedLine[] = u"Application has been closed.";
constexpr char16_t kWorkerFailedLine[] = u"The running process ended on an unexpected error.";
constexpr char16_t kNoFileChosen[] = u"Please select corrupt file to continue repair process.";

}  // namespace

RecoveryFrame::RecoveryFrame(RecoveryAppState& app, ui::FrameWindow& window)
    : m_app(app),
      m_window(window),
      m_logList(&window.Log()),
      m_objectTree(&window.Tree()),
      m_recordGrid(&window.Grid()),
      m_sqlText(&window.SqlText()),
      m_progress(&window.Progress()),
      m_captionBar(&window.Caption()),
      m_tree(window.Tree()),
      m_self(std::make_shared<RecoveryFrame*>(this)),
      m_worker(window.Ui()) {
  m_app.SetProcessRunning(0);
  m_objectTree->SetClickSink(this);
  if (m_window.Ui().OnUiThread()) UpdateCommandUi();
}

RecoveryFrame::~RecoveryFrame() { m_objectTree->SetClickSink(nullptr); }

void RecoveryFrame::SetProcessRunning(int value) {
  m_app.SetProcessRunning(value);
  RequestCommandUpdate();
}

int RecoveryFrame::IsProcessRunning() const { return m_app.IsProcessRunning(); }

void RecoveryFrame::RequestCommandUpdate() {
  ui::Dispatcher& dispatcher = m_window.Ui();
  if (dispatcher.OnUiThread()) {
    UpdateCommandUi();
    return;
  }
  std::weak_ptr<RecoveryFrame*> self = m_self;
  dispatcher.Post([self] {
    if (auto frame = self.lock()) (*frame)->UpdateCommandUi();
  });
}

std::intptr_t RecoveryFrame::SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::intptr_t result = 0;
  m_window.Ui().Send([&] {
    switch (message) {
      case WM_SET_PROGRESS_POS: result = OnSetProgressPos(wParam, lParam); break;
      case WM_SET_PROGRESS_RANGE: result = OnSetProgressRange(wParam, lParam); break;
      case WM_TREE_ITEM_CLICKED: result = OnTreeItemClicked(wParam, lParam); break;
      case WM_SHOW_STATUS_TEXT: result = OnShowStatusText(wParam, lParam); break;
      case WM_APPEND_LOG_LINE: result = OnAppendLogLine(wParam, lParam); break;
      default: break;
    }
  });
  return result;
}

std::intptr_t RecoveryFrame::OnSetProgressPos(std::uintptr_t wParam, std::intptr_t) {
  // The position travels as a 32-bit value; read as signed, 0 and below change nothing.
  const auto pos = static_cast<std::uint32_t>(wParam);
  if (static_cast<std::int32_t>(pos) > 0) m_progress->SetPos(pos);
  return 1;
}

std::intptr_t RecoveryFrame::OnSetProgressRange(std::uintptr_t wParam, std::intptr_t lParam) {
  m_progress->SetPos(0);
  m_progress->SetRange(static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam));
  return 1;
}

std::intptr_t RecoveryFrame::OnShowStatusText(std::uintptr_t, std::intptr_t) {
  m_captionBar->SetText(m_statusText);
  return 1;
}

std::intptr_t RecoveryFrame::OnAppendLogLine(std::uintptr_t, std::intptr_t) {
  // A name read from the file can hold line breaks and broken UTF-16: the line shows them
  // visibly and stays one whole line.
  m_logList->Append(VisibleText(m_logLine));
  return 1;
}

std::intptr_t RecoveryFrame::OnTreeItemClicked(std::uintptr_t, std::intptr_t lParam) {
  const auto item = static_cast<ui::ItemHandle>(lParam);
  m_clickedItem = item;
  if (IsBusy()) {
    // The selection goes back to the item whose content is shown: what the record view shows
    // always belongs to the selected item.
    m_objectTree->Select(m_shownItem);
    MessageBox(kRefuseRunning);
    return 1;
  }
  m_shownItem = item;
  m_selectedItemName = m_objectTree->ItemText(item);
  ShowStatusText(SelectionCaption(item));
  // The record view shows what belongs to this item and nothing else: the previous item's rows
  // and statement go first.
  m_recordGrid->Show(true);
  m_sqlText->Show(false);
  m_sqlText->SetText(u"");
  RecordListing(*this).ResetRecordGrid();
  // The roots and the items without a record (the "INDEXES" nodes, the indexes and their
  // lines) end here with the view empty; the preview of a table or a query starts from a
  // record item.
  if (m_objectTree->Parent(item) == ui::kNoItem) return 1;
  const TreeItemData* record = ItemRecord(item);
  if (record == nullptr) return 1;
  // A tree without a reader behind it (a refused Open cannot leave one, but a failed scan may)
  // has nothing to preview.
  if (!Reader()) return 1;
  m_stop.store(0);
  SetProcessRunning(1);
  switch (record->kind) {
    case TreeItemKind::Table: {
      m_selectedTablePage = static_cast<int>(record->id);
      // A file changed or cut since the scan no longer holds the table as the scan found it.
      if (const std::u16string change = Reader()->SourceChange(); !change.empty()) {
        LogLine(u"Table \"" + m_selectedItemName + u"\" cannot be listed: " + change +
                u" Open and scan the file again.");
        SetProcessRunning(0);
        break;
      }
      m_progress->Show(true);
      LogLine(u"Please wait while " + m_selectedItemName + u" Table is scanning....");
      StartWorker([this, page = m_selectedTablePage] { RecordListing(*this).Run(page); });
      break;
    }
    case TreeItemKind::Query: {
      const std::optional<std::u16string> sql = CurrentCatalog().QuerySql(static_cast<std::int32_t>(record->id));
      if (sql && m_saving.load() == 0) {
        m_recordGrid->Show(false);
        m_sqlText->Show(true);
        m_sqlText->SetText(*sql);
      }
      SetProcessRunning(0);
      break;
    }
    default: SetProcessRunning(0); break;
  }
  return 1;
}

std::u16string RecoveryFrame::SelectionCaption(ui::ItemHandle item) const {
  // An item below a table (its "INDEXES" node, an index, an index's line) is named by the way
  // down from the table, so that the caption says whose index it is: "Orders > INDEXES >
  // PrimaryKey". Every other item by its own text.
  std::vector<ui::ItemHandle> path{item};
  for (ui::ItemHandle above = m_objectTree->Parent(item); above != ui::kNoItem; above = m_objectTree->Parent(above)) {
    path.push_back(above);
  }
  // path: the item, ..., the table, "Tables" for an item below a table.
  if (path.size() < 3 || path.back() != m_tree.TablesRoot()) return m_objectTree->ItemText(item);
  std::u16string caption;
  for (std::size_t i = path.size() - 1; i-- > 0;) {
    if (!caption.empty()) caption += kCaptionPathSeparator;
    caption += m_objectTree->ItemText(path[i]);
  }
  return caption;
}

void RecoveryFrame::OnTreeLabelClicked(std::uint32_t hitFlags, ui::ItemHandle item) {
  SendMessage(WM_TREE_ITEM_CLICKED, hitFlags, static_cast<std::intptr_t>(item));
}

void RecoveryFrame::ShowStatusText(const std::u16string& text) {
  if (!m_window.Ui().OnUiThread()) {
    m_captionBar->SetText(text);
    return;
  }
  m_statusText = text;
  OnShowStatusText(0, 0);
}

void RecoveryFrame::LogLine(const std::u16string& text) {
  m_window.Ui().Send([&] {
    m_logLine = text;
    OnAppendLogLine(0, 0);
  });
}

void RecoveryFrame::SendProgressRange(std::uint32_t low, std::uint32_t high) {
  OnSetProgressRange(low, static_cast<std::intptr_t>(high));
}

void RecoveryFrame::SendProgressPos(std::uint32_t pos) { OnSetProgressPos(pos, 0); }

ui::MessageAnswer RecoveryFrame::MessageBox(const std::u16string& text, ui::MessageButtons buttons,
                                            ui::MessageIcon icon, ui::MessageOwner owner) {
  ui::MessageRequest request;
  request.text = text;
  request.caption = std::u16string(ui::kProductTitle);
  request.buttons = buttons;
  request.icon = icon;
  request.owner = owner;
  return m_window.Prompt().ShowMessage(request);
}

void RecoveryFrame::OnCommand(int id) {
  switch (id) {
    case ui::ID_OPEN_FILE: OnOpenFile(); break;
    case ui::ID_STOP_PROCESS: OnStopProcess(); break;
    case ui::ID_SAVE_DATA: OnSaveData(); break;
    case ui::ID_SAVE_LOG: OnSaveLog(); break;
    default: break;
  }
}

bool RecoveryFrame::IsBusy() const { return IsProcessRunning() != 0 || m_worker.Exists(); }

bool RecoveryFrame::RefuseWhileRunning() {
  if (!IsBusy()) return false;
  MessageBox(kRefuseRunning);
  return true;
}

void RecoveryFrame::OnOpenFile() {
  if (RefuseWhileRunning()) return;
  FileSettingsDialog::Result result = FileSettingsDialog::Result::Cancel;
  if (m_fileSettingsDialog != nullptr) {
    FileOpener opener(*this);
    result = m_fileSettingsDialog->RunModal([&opener](FileSettingsDialog& dialog) { opener.OnOkButton(dialog); });
  }
  if (result != FileSettingsDialog::Result::Ok) {
    MessageBox(kNoFileChosen);
    return;
  }
  const std::u16string path = m_app.m_sourcePath;
  m_stop.store(0);
  m_formatGenerationCopy = static_cast<std::uint8_t>(m_app.m_formatGeneration);
  m_showDeletedRecordsCopy = m_app.m_showDeletedRecords;
  m_selectedItemName.clear();
  m_logList->DeleteAll();
  SetProcessRunning(1);
  ShowStatusText(path);
  LogLine(path + u" File is selected for recovery....");
  m_progress->Show(true);
  m_progress->SetPos(0);
  // The previous file's content goes with it.
  m_shownItem = ui::kNoItem;
  m_recordGrid->Show(false);
  m_sqlText->SetText(u"");
  m_sqlText->Show(true);
  StartWorker([this] { ScanWorker(*this).Run(); });
}

std::u16string RecoveryFrame::GetCellText(int column, reader::Row* cells, int page) {
  std::u16string text;
  GetCellText(column, cells, page, text);
  return text;
}

void RecoveryFrame::GetCellText(int column, reader::Row* cells, int page, std::u16string& out) {
  reader::MdbParent* reader = Reader();
  if (reader == nullptr) {
    out.clear();
    return;
  }
  catalog::CellDisplayText(*reader, column, cells, page, out);
}

bool RecoveryFrame::LoadTableDefinition(int page) { return Reader() != nullptr && Reader()->LoadTableDef(page); }

void RecoveryFrame::OnSaveData() { SaveCommand(*this).Run(); }

void RecoveryFrame::ShowWriterMessage(const std::u16string& text, ui::MessageOwner owner) {
  MessageBox(text, ui::MessageButtons::Ok, ui::MessageIcon::None, owner);
}

void RecoveryFrame::OnSaveLog() { LogSaver(*this).Run(); }

void RecoveryFrame::OnStopProcess() {
  if (!OnUpdateStopProcess()) return;
  // The work waits while the question is open: "Yes" stops it where it was when Stop was
  // pressed, "No" lets it go on.
  struct Pause {
    RecoveryFrame& frame;
    explicit Pause(RecoveryFrame& f) : frame(f) { frame.SetPaused(true); }
    ~Pause() { frame.SetPaused(false); }
  } pause(*this);
  if (MessageBox(kAskStop, ui::MessageButtons::YesNo) != ui::MessageAnswer::Yes) return;
  SetProcessRunning(0);
  m_stop.store(1);
}

void RecoveryFrame::SetPaused(bool paused) {
  {
    std::lock_guard<std::mutex> lock(m_pauseMutex);
    m_paused.store(paused);
  }
  m_pauseChanged.notify_all();
}

void RecoveryFrame::WaitWhilePaused() const {
  if (!m_paused.load()) return;
  // The user-interface thread answers the question; it never waits here.
  if (m_window.Ui().OnUiThread()) return;
  std::unique_lock<std::mutex> lock(m_pauseMutex);
  m_pauseChanged.wait(lock, [this] { return !m_paused.load(); });
}

bool RecoveryFrame::OnUpdateStopProcess() const { return IsProcessRunning() != 0 && m_worker.Exists(); }

void RecoveryFrame::UpdateCommandUi() {
  ui::CommandBar& commands = m_window.Commands();
  commands.SetCommandEnabled(ui::ID_STOP_PROCESS, OnUpdateStopProcess());
}

RecoveryFrame::CloseResult RecoveryFrame::OnClose() {
  if (IsBusy()) {
    MessageBox(kRefuseClosing);
    return CloseResult::Refused;
  }
  if (MessageBox(kAskClose, ui::MessageButtons::YesNo, ui::MessageIcon::Question) != ui::MessageAnswer::Yes) {
    return CloseResult::Declined;
  }
  m_stop.store(1);
  ReleaseTreeItemData();
  DeleteReader();
  LogLine(kClosedLine);
  return CloseResult::Closing;
}

bool RecoveryFrame::StartWorker(std::function<void()> body) {
  if (m_worker.Exists()) return false;
  auto run = [this, body = std::move(body)] {
    try {
      body();
    } catch (...) {
      // A worker that fails says so rather than ending as if it had finished.
      LogLine(kWorkerFailedLine);
    }
  };
  std::weak_ptr<RecoveryFrame*> self = m_self;
  auto ended = [self] {
    auto frame = self.lock();
    if (!frame) return;
    (*frame)->m_saving.store(0);
    (*frame)->SetProcessRunning(0);
  };
  const bool started = m_worker.Start(std::move(run), std::move(ended));
  UpdateCommandUi();
  return started;
}

void RecoveryFrame::DeleteReader() { m_file.Close(); }

}  // namespace controller
