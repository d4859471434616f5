#include "controller/SaveCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "controller/FileNames.h"
#include "controller/RecoveryFrame.h"
#include "controller/SaveWorker.h"
#include "reader/Text.h"

namespace {

constexpr char16_t kNothingToSave[] = u"Please select file to recover data.";
constexpr char16_t kChooseFolder[] = u"Select location to select file(s).";
constexpr char16_t kInvalidFolder[] = u"Please select valid folder path.";
constexpr char16_t kPathLine[] = u"Path selected for saving tables data: ";
// Numbers tried in front of a taken name before the command gives up.
constexpr int kMaxFolderNumber = 100000;

std::u16string Decimal(long long n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// A folder the program can make a new folder in.
bool IsWritableFolder(const std::u16string& path) {
  if (path.empty()) return false;
  const std::string native = Utf16ToUtf8(path);
  std::error_code error;
  return std::filesystem::is_directory(native, error) && ::access(native.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::u16string SaveCommand::MakeDatabaseFolder(const std::u16string& outputFolder, const std::u16string& name,
                                               std::u16string& errorText) {
  for (int k = -1; k < kMaxFolderNumber; ++k) {
    const std::u16string candidate = outputFolder + (k < 0 ? std::u16string() : Decimal(k)) + name;
    const std::string native = Utf16ToUtf8(candidate);
    // Taken by anything, a file or a link included: the next number.
    struct stat taken {};
    if (::lstat(native.c_str(), &taken) == 0) continue;
    if (::mkdir(native.c_str(), 0777) == 0) return candidate;
    if (errno == EEXIST) continue;  // made by someone else meanwhile
    errorText = u"The folder for the repaired database could not be made: " + candidate + u" (" +
                Utf8ToUtf16(std::strerror(errno)) + u").";
    return {};
  }
  errorText = u"The folder for the repaired database could not be made: every name is taken in " + outputFolder;
  return {};
}

void SaveCommand::Run() {
  RecoveryFrame& f = m_frame;
  if (f.RefuseWhileRunning()) return;
  // Nothing scanned, or the file's reader is gone: there is nothing to save.
  if (f.m_objectTree->Count() == 0 || !f.m_reader) {
    f.MessageBox(kNothingToSave);
    return;
  }
  // The path is taken as the chooser gives it: a folder's name may begin or end with blanks.
  const std::u16string chosen = f.m_window.Prompt().BrowseForFolder(kChooseFolder);
  if (!IsWritableFolder(chosen)) {
    f.MessageBox(kInvalidFolder);
    return;
  }
  const std::u16string outputFolder = chosen.back() == u'/' ? chosen : chosen + u"/";
  const std::u16string name = UpperCaseFileName(f.m_app.m_sourcePath);
  std::u16string errorText;
  std::u16string folder = MakeDatabaseFolder(outputFolder, name, errorText);
  if (folder.empty()) {
    f.MessageBox(errorText);
    return;
  }
  folder += u"/";

  // A stop asked for before this save belongs to earlier work.
  f.m_stop.store(0);
  f.m_saving.store(1);
  f.SetProcessRunning(1);
  f.LogLine(kPathLine + folder);
  f.m_progress->Show(true);
  f.m_progress->SetPos(0);
  f.m_outputDatabasePath = folder + u"Rep_" + name;
  f.StartWorker([&f] { SaveWorker(f).Run(); });
}
