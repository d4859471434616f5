#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "controller/FileSettingsDialog.h"

class ShellDialog;

// The file settings dialog ("Select File Path"): the damaged file's path with a browse button,
// the recovery mode, the file version, "Show System Tables" and "Show Deleted Records", each
// choice with an info button whose tool tip explains it, and OK and Cancel.
//
// The object lives for the whole run of the program and can be made before the application;
// its window exists only while RunModal runs, and every run starts from the choices given to
// SetInitialChoices (the defaults until then: see FileSettingsDialog). OK calls
// the handler given to RunModal (see FileSettingsDialog); Cancel and the window's close end the
// run with Cancel. Enter and Esc do nothing.
class CBrantelFileSettingsDlg : public controller::FileSettingsDialog {
 public:
  // The controls, numbered as in the dialog's layout.
  enum ControlId : int {
    IDC_SHOW_SYSTEM_TABLES = 1000,
    IDC_SHOW_DELETED_RECORDS = 1001,
    IDC_BROWSE = 1002,
    IDC_SYSTEM_TABLES_INFO = 1003,
    IDC_MODE_INFO = 1010,
    IDC_RECOVERY_MODE = 1024,
    IDC_FILE_PATH = 1025,
    IDC_FILE_VERSION = 1026,
    IDC_VERSION_INFO = 1027,
    IDC_DELETED_RECORDS_INFO = 1028,
  };
  // The browse dialog's one filter entry: its display text and its patterns.
  static constexpr const char* kBrowseFilterText = "Ms Access Files (*.mdb;*.accdb)";
  static constexpr const char* kBrowseFilterPatterns = "*.mdb;*.accdb";

  // parent: the window that owns the dialog while it runs; with none, the window active when
  // the run starts.
  explicit CBrantelFileSettingsDlg(QWidget* parent = nullptr);
  ~CBrantelFileSettingsDlg() override;

  CBrantelFileSettingsDlg(const CBrantelFileSettingsDlg&) = delete;
  CBrantelFileSettingsDlg& operator=(const CBrantelFileSettingsDlg&) = delete;

  // The help text of an info button (its tool tip).
  static QString HelpText(int infoButtonId);

  // FileSettingsDialog
  void SetInitialChoices(const Choices& choices) override { m_initial = choices; }
  Result RunModal(const OkHandler& onOk) override;
  std::u16string PathText() const override;
  int RecoveryModeSelection() const override;
  int FileVersionSelection() const override;
  bool ShowDeletedRecordsChecked() const override;
  bool ShowSystemTablesChecked() const override;
  void ShowMessage(const std::u16string& text) override;
  void EndOk() override;

  // While RunModal runs: the window and its controls (null otherwise).
  QDialog* Window() const;
  QComboBox* ModeCombo() const { return m_modeCombo; }
  QComboBox* VersionCombo() const { return m_versionCombo; }
  QToolButton* InfoButton(int id) const;
  QCheckBox* ShowSystemTablesCheck() const { return m_showSystemTablesCheck; }
  QCheckBox* ShowDeletedRecordsCheck() const { return m_showDeletedRecordsCheck; }
  QLineEdit* PathEdit() const { return m_pathEdit; }
  QPushButton* BrowseButton() const { return m_browseButton; }
  QPushButton* OkButton() const { return m_okButton; }
  QPushButton* CancelButton() const { return m_cancelButton; }

 private:
  void CreateControls();
  void OnInitDialog();
  void OnInfoButton(int id);
  void OnBrowseButton();
  void OnOkButton();
  void OnCancelButton();

  QPointer<QWidget> m_parent;
  std::unique_ptr<ShellDialog> m_window;
  const OkHandler* m_onOk = nullptr;
  Choices m_initial;

  QPointer<QComboBox> m_modeCombo;
  QPointer<QComboBox> m_versionCombo;
  QPointer<QToolButton> m_modeInfoButton;
  QPointer<QCheckBox> m_showSystemTablesCheck;
  QPointer<QCheckBox> m_showDeletedRecordsCheck;
  QPointer<QLineEdit> m_pathEdit;
  QPointer<QToolButton> m_versionInfoButton;
  QPointer<QToolButton> m_systemTablesInfoButton;
  QPointer<QToolButton> m_deletedRecordsInfoButton;
  QPointer<QPushButton> m_browseButton;
  QPointer<QPushButton> m_okButton;
  QPointer<QPushButton> m_cancelButton;
};
