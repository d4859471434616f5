#include "controller/LogSaver.h"

#include "base/ReplacingFile.h"
#include "base/SystemErrorText.h"
#include "base/Utf.h"
#include "controller/RecoveryFrame.h"
#include "controller/VisibleText.h"

#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace controller {

namespace {

// The lines go out in pieces of about this many bytes.
constexpr std::size_t kWriteChunk = 64 * 1024;

void AppendUnits(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
}

void AppendLine(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
  AppendUnits(bytes, text);
  AppendUnits(bytes, u"\r\n");
}

}  // namespace

LogSaver::LogSaver(RecoveryFrame& frame, base::FileLayer& files) : m_frame(frame), m_files(files) {}

void LogSaver::Run() {
  if (m_frame.RefuseWhileRunning()) return;
  if (m_frame.Tree().Count() == 0) {
    m_frame.MessageBox(kNothingToSaveText);
    return;
  }
  m_frame.SetProcessRunning(1);

  ui::SaveFileRequest request;
  request.filterName = u"Text Files (*.TXT)";
  request.filterPattern = u"*.txt";
  request.defaultExtension = u"txt";
  const std::u16string path = m_frame.Window().Prompt().ChooseSaveFile(request);

  if (const int error = WriteLogFile(path); error != 0) {
    m_frame.SetProcessRunning(0);
    // A cancelled chooser named nothing; otherwise the path and what the system said of it.
    m_frame.MessageBox(path.empty() ? std::u16string(kInvalidPathText)
                                    : kInvalidPathText + (u" " + path + u": " + base::SystemErrorText(error) + u"."));
    return;
  }
  m_frame.LogLine(kSavedText);
  m_frame.SetProcessRunning(0);
  m_frame.MessageBox(kSavedText);
}

int LogSaver::WriteLogFile(const std::u16string& path) {
  if (path.empty()) return ENOENT;
  std::vector<std::uint8_t> bytes;
  AppendLine(bytes, kHeader);
  AppendLine(bytes, u"");
  ui::LogList& log = m_frame.Log();
  const int count = log.Count();
  // Every line as whole UTF-16: a lone surrogate of a damaged name becomes U+FFFD.
  for (int index = 0; index < count; ++index) AppendLine(bytes, WholeUtf16(log.Line(index)));
  return base::ReplaceContents(base::Utf16ToUtf8(path), bytes, m_files, kWriteChunk);
}

}  // namespace controller
