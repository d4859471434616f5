#pragma once

#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <functional>
#include <memory>

#include "app/CHarrowgateView.h"
#include "app/ContentPanel.h"
#include "app/ObjectTreeWidget.h"
#include "app/QtControls.h"
#include "app/QtObjectTree.h"
#include "app/QtPrompts.h"
#include "app/QtRecordGrid.h"
#include "app/QtUiBridge.h"
#include "app/Ribbon.h"
#include "controller/FileSettingsDialog.h"
#include "controller/RecoveryFrame.h"
#include "platform/ui/FrameWindow.h"

// The program's one main window: the ribbon with its commands, the caption bar for status
// text, the "Folder List" pane with the object tree on the left, the log pane without a title
// at the bottom, the record view (record grid or SQL text box) in the middle, and the status
// bar with the product title and its progress control, hidden until work runs. No widget of it
// opens a context menu. It owns the recovery state (Recovery()), which reaches these controls
// through the window interfaces. Its creation shows the splash picture.
class CMainFrame : public QMainWindow, public ui::FrameWindow {
 public:
  // The application look's id when the settings hold none (every id gives the same look), and
  // the setting that keeps it.
  static constexpr int kDefaultApplicationLook = 215;
  static constexpr const char* kApplicationLookKey = "Workspace/ApplicationLook";

  explicit CMainFrame(controller::RecoveryAppState& app, QWidget* parent = nullptr);
  ~CMainFrame() override;

  controller::RecoveryFrame& Recovery() { return *m_recovery; }

  // ui::FrameWindow
  ui::ObjectTree& Tree() override { return *m_treeControl; }
  ui::RecordGrid& Grid() override { return *m_gridControl; }
  ui::SqlTextBox& SqlText() override { return *m_sqlControl; }
  ui::LogList& Log() override { return *m_logControl; }
  ui::ProgressBar& Progress() override { return *m_progressControl; }
  ui::CaptionBar& Caption() override { return *m_captionControl; }
  ui::CommandBar& Commands() override { return *m_ribbonBar; }
  ui::Prompts& Prompt() override { return *m_prompts; }
  ui::Dispatcher& Ui() override { return m_bridge; }

  // The widgets.
  Ribbon* GetRibbon() const { return m_ribbonBar; }
  QLabel* GetCaptionBar() const { return m_captionBar; }
  QDockWidget* GetFileViewPane() const { return m_fileView; }
  QDockWidget* GetOutputPane() const { return m_outputWnd; }
  ObjectTreeWidget* GetObjectTree() const { return m_objectTree; }
  QListWidget* GetLogList() const { return m_logList; }
  CHarrowgateView* GetView() const { return m_view; }
  ContentPanel* GetContentPanel() const { return m_contentPanel; }
  QProgressBar* GetProgress() const { return m_progress; }
  QLabel* GetStatusPane() const { return m_statusPane; }
  QtObjectTree& TreeControl() { return *m_treeControl; }
  QtRecordGrid& GridControl() { return *m_gridControl; }

  // Applies the look (every id gives the same one) and stores the id.
  void OnSelectLook(int id);
  int ApplicationLook() const { return m_applicationLook; }
  // Help opens the help page; About shows the About dialog.
  void OnHelpPage();
  void OnAbout();

  // The file settings dialog that the Open command runs (the application's one; null in a
  // window made without the application).
  void SetFileSettingsDialog(controller::FileSettingsDialog* dialog) {
    m_fileSettingsDialog = dialog;
    m_recovery->SetFileSettingsDialog(dialog);
  }
  controller::FileSettingsDialog* GetFileSettingsDialog() const { return m_fileSettingsDialog; }

  // What closing does once the recovery has agreed and the product page has been opened: by
  // default the application ends with exit code 16.
  void SetOnClosing(std::function<void()> onClosing) { m_onClosing = std::move(onClosing); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  QMenu* createPopupMenu() override { return nullptr; }
  // Swallows every context-menu request of the window's widgets, also of those made later.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCommand(int id);
  QWidget* CreateCaptionBar();
  void CreatePanes();
  void CreateStatusBar();

  QtUiBridge m_bridge;  // first in, last out: queued calls die with it
  int m_applicationLook = kDefaultApplicationLook;

  Ribbon* m_ribbonBar = nullptr;
  QLabel* m_captionBar = nullptr;
  QLabel* m_statusPane = nullptr;
  QProgressBar* m_progress = nullptr;
  QDockWidget* m_fileView = nullptr;
  QDockWidget* m_outputWnd = nullptr;
  ObjectTreeWidget* m_objectTree = nullptr;
  QListWidget* m_logList = nullptr;
  CHarrowgateView* m_view = nullptr;
  ContentPanel* m_contentPanel = nullptr;
  controller::FileSettingsDialog* m_fileSettingsDialog = nullptr;

  std::unique_ptr<QtObjectTree> m_treeControl;
  std::unique_ptr<QtRecordGrid> m_gridControl;
  std::unique_ptr<QtSqlTextBox> m_sqlControl;
  std::unique_ptr<QtLogList> m_logControl;
  std::unique_ptr<QtProgressBar> m_progressControl;
  std::unique_ptr<QtCaptionBar> m_captionControl;
  std::unique_ptr<QtPrompts> m_prompts;
  std::unique_ptr<controller::RecoveryFrame> m_recovery;
  std::function<void()> m_onClosing;
  double m_treeShare = 0.2;  // the tree pane's part of the window's width
};
