#include "controller/SaveCommand.h"

#include <string>

#include "base/SystemErrorText.h"
#include "controller/RecoveryFrame.h"
#include "controller/SaveWorker.h"
#include "writer/SaveFolder.h"

namespace controller {

namespace {

constexpr char16_t kNothingToSave[] = u"Please select file to recover data.";
constexpr char16_t kChooseFolder[] = u"Select location to select file(s).";
constexpr char16_t kInvalidFolder[] = u"Please select valid folder path.";
constexpr char16_t kPathLine[] = u"Path selected for saving tables data: ";
constexpr char16_t kNothingChecked[] =
    u"Nothing is checked: check the tables, saved queries or relationships to save, then click Save again.";

}  // namespace

void SaveCommand::Run() {
  RecoveryFrame& f = m_frame;
  if (f.RefuseWhileRunning()) return;
  // Nothing scanned, or the file's reader is gone: there is nothing to save.
  if (f.Tree().Count() == 0 || f.Reader() == nullptr) {
    f.MessageBox(kNothingToSave);
    return;
  }
  // A save of nothing makes no folder and no file.
  if (!f.Objects().AnythingChecked()) {
    f.MessageBox(kNothingChecked);
    return;
  }
  // The path is taken as the chooser gives it: a folder's name may begin or end with blanks.
  const std::u16string chosen = f.Window().Prompt().BrowseForFolder(kChooseFolder);
  const writer::DatabaseFolder made = writer::MakeDatabaseFolder(chosen, f.App().m_sourcePath);
  if (made.chosenFolderUnusable) {
    // A cancelled chooser named nothing; otherwise the folder and what the system said of it.
    f.MessageBox(chosen.empty() ? std::u16string(kInvalidFolder)
                                : kInvalidFolder + (u" " + chosen + u": " + base::SystemErrorText(made.error) + u"."));
    return;
  }
  if (made.folder.empty()) {
    f.MessageBox(u"The folder for the repaired database could not be made in " + chosen + u": " +
                 base::SystemErrorText(made.error) + u".");
    return;
  }

  // A stop asked for before this save belongs to earlier work.
  f.ClearStop();
  f.SetSaving(1);
  f.SetProcessRunning(1);
  f.LogLine(kPathLine + made.folder);
  f.Progress().Show(true);
  f.Progress().SetPos(0);
  f.StartWorker([&f, path = made.databasePath] { SaveWorker(f).Run(path); });
}

}  // namespace controller
