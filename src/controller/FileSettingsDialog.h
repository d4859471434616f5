#pragma once

#include <functional>
#include <string>

namespace controller {

// The file settings dialog as the Open command sees it. The dialog is one object for the whole
// run of the program; each modal run starts from the choices last given to SetInitialChoices:
// the Open command gives it the loaded file's path and the choices it was opened with, so that
// the file can be scanned again with other choices without naming it again. Before any file
// was opened a run starts from the defaults (empty path, Standard Mode, Auto Detect, system
// tables unchecked, deleted records checked).
//
// OK does not end the dialog by itself: it calls the handler given to RunModal, which reads the
// choices below and either ends the run with EndOk or leaves the dialog open (after telling the
// user why through ShowMessage). Cancel and the window's close end the run with Cancel without
// calling the handler.
class FileSettingsDialog {
 public:
  enum class Result { Ok, Cancel };
  using OkHandler = std::function<void(FileSettingsDialog&)>;

  // The positions of the two drop-down lists' entries.
  enum ModeChoice : int { kStandardMode = 0, kAdvancedMode = 1 };
  enum VersionChoice : int { kAutoDetect = 0, kAccess97 = 1, kAccess2000To2010 = 2 };

  // What a run shows when it starts.
  struct Choices {
    std::u16string path;
    int mode = kStandardMode;   // a ModeChoice
    int version = kAutoDetect;  // a VersionChoice
    bool showDeletedRecords = true;
    bool showSystemTables = false;
  };

  virtual ~FileSettingsDialog() = default;

  // The choices the next runs start from.
  virtual void SetInitialChoices(const Choices& choices) = 0;

  // Runs the dialog modally on the user-interface thread.
  virtual Result RunModal(const OkHandler& onOk) = 0;

  // What the OK handler reads while the dialog runs.
  virtual std::u16string PathText() const = 0;
  virtual int RecoveryModeSelection() const = 0;  // a ModeChoice, or -1 when none is selected
  virtual int FileVersionSelection() const = 0;   // a VersionChoice, or -1 when none is selected
  virtual bool ShowDeletedRecordsChecked() const = 0;
  virtual bool ShowSystemTablesChecked() const = 0;

  // A message box owned by the dialog: information icon, the product title as caption, OK.
  virtual void ShowMessage(const std::u16string& text) = 0;
  // Ends the modal run with Ok; the OK handler calls it once it has accepted the file.
  virtual void EndOk() = 0;
};

}  // namespace controller
