#pragma once

#include <memory>
#include <string>

#include "app/CBrantelFileSettingsDlg.h"
#include "app/CMainFrame.h"
#include "app/SingleInstanceGuard.h"
#include "controller/RecoveryAppState.h"

// The program's document: it holds no data; the main window shows no document's name.
class CHarrowgateDoc {};

// The application object: the process-running flag and the settings of the recovery
// (RecoveryAppState), the start-up and the main window. It is made after the file settings
// dialog and the single-instance guard and goes before them.
class CHarrowgateApp : public controller::RecoveryAppState {
 public:
  CHarrowgateApp(SingleInstanceGuard& instanceGuard, CBrantelFileSettingsDlg& fileSettingsDialog);
  ~CHarrowgateApp();

  CHarrowgateApp(const CHarrowgateApp&) = delete;
  CHarrowgateApp& operator=(const CHarrowgateApp&) = delete;

  // The start-up, on the running QApplication: the settings' home, the single-instance rule, the
  // document and the main window, shown at its normal size and then maximised. False when the
  // program is to end at once (another instance runs); no window has been made then.
  bool InitInstance();
  // Destroys the main window; the application calls it before Qt goes.
  void ExitInstance();

  CMainFrame* MainFrame() const { return m_mainFrame.get(); }

  // The file's name in path (the text after the last '/'), upper-cased character by character;
  // empty when path holds no '/'. The extension stays.
  static std::u16string UpperCaseFileName(const std::u16string& path);

  // The settings' organisation; the application name is the product title.
  static constexpr const char* kSettingsOrganisation = "KestruneFullv20.0";
  static constexpr const char* kAnotherInstanceText = "Another instance of application is already running";

  int m_applicationLook = 0;  // the look id; the main window reads it from the settings
  bool m_highColorIcons = true;

 private:
  SingleInstanceGuard& m_instanceGuard;
  CBrantelFileSettingsDlg& m_fileSettingsDialog;
  std::unique_ptr<CHarrowgateDoc> m_document;
  std::unique_ptr<CMainFrame> m_mainFrame;
};
