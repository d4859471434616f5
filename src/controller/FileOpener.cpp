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

namespace {

constexpr char16_t kInvalidPath[] = u"Please select valid file path to continue the recovery process.";
constexpr char16_t kFileInUse[] = u"File is in used by other process.";
constexpr char16_t kAutoDetectFailed[] =
    u"Auto detect option failed,Please select file version manually to continue the repair process.";

}  // namespace

void FileOpener::OnOkButton(FileSettingsDialog& dialog) {
  const std::u16string typed = dialog.PathText();
  const std::filesystem::path path(base::Utf16ToUtf8(typed));
  std::error_code error;
  if (typed.empty() || !std::filesystem::exists(path, error)) {
    dialog.ShowMessage(kInvalidPath);
    return;
  }
  // The path is kept absolute, so that later steps do not depend on the working folder.
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  const std::u16string sourcePath = base::Utf8ToUtf16(absolute.lexically_normal().string());

  int recoveryMode = m_frame.App().m_recoveryMode;
  const int modeChoice = dialog.RecoveryModeSelection();
  if (modeChoice == FileSettingsDialog::kStandardMode) recoveryMode = 1;
  if (modeChoice == FileSettingsDialog::kAdvancedMode) recoveryMode = 2;
  const int versionChoice = dialog.FileVersionSelection();

  auto file = std::make_unique<SourceFile>();
  if (!file->Open(base::Utf16ToUtf8(sourcePath))) {
    dialog.ShowMessage(kFileInUse);
    return;
  }
  std::unique_ptr<ByteSource> probe = std::move(file);
  const std::optional<DetectedVersion> version = DetectVersion(probe, versionChoice);
  if (!version) {
    m_frame.MessageBox(kAutoDetectFailed);
    return;
  }
  ReaderPtr reader = AdoptReader(NewReader(version->generation).release());
  reader->SetDatabaseKey(version->databaseKey);
  reader->OpenSource(std::move(probe));

  // Accepted: the previous file goes, the new one comes, with every choice at once.
  RecordListing(m_frame).ResetRecordGrid();
  m_frame.ReplaceReader(std::move(reader));
  RecoverySettings& settings = m_frame.App();
  settings.m_sourcePath = sourcePath;
  settings.m_recoveryMode = recoveryMode;
  settings.m_formatGeneration = version->generation;
  settings.m_showDeletedRecords = dialog.ShowDeletedRecordsChecked() ? 1 : 0;
  settings.m_showSystemTables = dialog.ShowSystemTablesChecked() ? 1 : 0;
  dialog.EndOk();
}
