/*
 * Handles the settings dialog's OK: checks the typed path, opens the file, detects its format
 * generation and builds a reader, then commits the reader and every choice together. Each failure
 * shows a message and returns before anything is committed, and the dialog stays open.
 * ReleaseOwnHold is tried only when opening fails as Locked; it drops the frame's reader so the
 * file can be opened once more.
 */
#include "controller/FileOpener.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/Utf.h"
#include "controller/RecordListing.h"
#include "controller/RecoveryFrame.h"
#include "controller/VersionDetection.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"
#include "reader/SourceFile.h"

namespace controller {

namespace {

constexpr char16_t kInvalidPath[] = u"Please select valid file path to continue the recovery process.";
constexpr char16_t kFileInUse[] = u"File is in used by other process.";
constexpr char16_t kFolderChosen[] =
    u"The selected path is a folder. Please select a database file to continue the recovery process.";
constexpr char16_t kFileUnreadable[] =
    u"The selected file cannot be read: permission is denied. Please select a file you may read to continue the "
    u"recovery process.";
constexpr char16_t kNotRegularFile[] =
    u"The selected path is not a regular file (a device, a pipe or a socket). Please select a database file to "
    u"continue the recovery process.";
constexpr char16_t kFileNotOpened[] =
    u"The selected file cannot be opened. Please select another file to continue the recovery process.";

// Failures without a message of their own get the generic one.
const char16_t* OpenFailureText(reader::SourceFile::OpenFailure failure) {
  switch (failure) {
    case reader::SourceFile::OpenFailure::Locked: return kFileInUse;
    case reader::SourceFile::OpenFailure::Folder: return kFolderChosen;
    case reader::SourceFile::OpenFailure::Unreadable: return kFileUnreadable;
    case reader::SourceFile::OpenFailure::NotRegular: return kNotRegularFile;
    case reader::SourceFile::OpenFailure::Missing: return kInvalidPath;
    default: return kFileNotOpened;
  }
}
constexpr char16_t kAutoDetectFailed[] =
    u"Auto detect option failed,Please select file version manually to continue the repair process.";

}  // namespace

void FileOpener::OnOkButton(FileSettingsDialog& dialog) {
  const std::u16string typed = dialog.PathText();
  const std::filesystem::path path(base::Utf16ToUtf8(typed));
  std::error_code error;
  // The error_code overloads keep a missing or inaccessible path from throwing; an error reads as
  // not existing.
  if (typed.empty() || !std::filesystem::exists(path, error)) {
    dialog.ShowMessage(kInvalidPath);
    return;
  }
  // The path is kept absolute, so that later steps do not depend on the working folder.
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the path cannot be made absolute, the path as typed is used.
  if (error) absolute = path;
  const std::u16string sourcePath = base::Utf8ToUtf16(absolute.lexically_normal().string());

  // A mode selection of -1 keeps the mode last committed.
  int recoveryMode = m_frame.App().m_recoveryMode;
  const int modeChoice = dialog.RecoveryModeSelection();
  if (modeChoice == FileSettingsDialog::kStandardMode) recoveryMode = 1;
  if (modeChoice == FileSettingsDialog::kAdvancedMode) recoveryMode = 2;
  const int versionChoice = dialog.FileVersionSelection();

  auto file = std::make_unique<reader::SourceFile>();
  // One retry only, when the lock was this program's own and has just been let go; any other
  // failure goes straight to its message.
  if (!file->Open(base::Utf16ToUtf8(sourcePath)) && file->Failure() == reader::SourceFile::OpenFailure::Locked &&
      ReleaseOwnHold(absolute)) {
    file->Open(base::Utf16ToUtf8(sourcePath));
  }
  if (!file->IsOpen()) {
    dialog.ShowMessage(OpenFailureText(file->Failure()));
    return;
  }
  // The open file itself becomes the probe and then the reader's source, so it is not closed in
  // between.
  std::unique_ptr<reader::ByteSource> probe = std::move(file);
  const std::optional<DetectedVersion> version = DetectVersion(probe, versionChoice);
  if (!version) {
    // Detection failure is shown by the frame rather than the dialog, and the dialog stays open.
    m_frame.MessageBox(kAutoDetectFailed);
    return;
  }
  ReaderPtr reader = AdoptReader(reader::NewReader(version->generation).release());
  reader->SetDatabaseKey(version->databaseKey);
  reader->OpenSource(std::move(probe));

  // Accepted: the previous file goes, the new one comes, with every choice at once.
  RecordListing(m_frame).ResetRecordGrid();
  m_frame.ReplaceReader(std::move(reader));
  RecoverySettings& settings = m_frame.App();
  settings.m_sourcePath = sourcePath;
  settings.m_recoveryMode = recoveryMode;
  settings.m_formatGeneration = version->generation;
  settings.m_versionFromPages = version->fromPages;
  settings.m_bytesBeforeFirstPage = version->bytesBeforeFirstPage;
  settings.m_showDeletedRecords = dialog.ShowDeletedRecordsChecked() ? 1 : 0;
  settings.m_showSystemTables = dialog.ShowSystemTablesChecked() ? 1 : 0;
  // The next Open starts from the file loaded now and these choices.
  FileSettingsDialog::Choices accepted;
  accepted.path = sourcePath;
  accepted.mode = recoveryMode == 2 ? FileSettingsDialog::kAdvancedMode : FileSettingsDialog::kStandardMode;
  // Only an explicit version is remembered; Auto Detect or no selection (-1) starts the next run
  // at Auto Detect.
  accepted.version =
      versionChoice == FileSettingsDialog::kAccess97 || versionChoice == FileSettingsDialog::kAccess2000To2010
          ? versionChoice
          : FileSettingsDialog::kAutoDetect;
  accepted.showDeletedRecords = settings.m_showDeletedRecords != 0;
  accepted.showSystemTables = settings.m_showSystemTables != 0;
  dialog.SetInitialChoices(accepted);
  dialog.EndOk();
}

bool FileOpener::ReleaseOwnHold(const std::filesystem::path& chosen) {
  RecoveryFrame& f = m_frame;
  // Only an idle frame whose reader holds a source lets go; during a scan the lock stays and the
  // Locked message is shown.
  if (f.Reader() == nullptr || !f.Reader()->HasSource() || f.IsBusy()) return false;
  std::error_code error;
  const std::filesystem::path loaded(base::Utf16ToUtf8(f.App().m_sourcePath));
  // The paths are compared as the same file, not as text; an error counts as a different file.
  if (!std::filesystem::equivalent(loaded, chosen, error) || error) return false;
  // The lock is this program's own: the loaded file is to be scanned again with new choices.
  // Its reader goes now (with the census and the catalog of the file), so that the file can
  // be opened afresh.
  RecordListing(f).ResetRecordGrid();
  f.DeleteReader();
  return true;
}

}  // namespace controller
