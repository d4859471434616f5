#include "controller/LogSaver.h"

#include "base/ReplacingFile.h"
#include "base/Utf.h"
#include "controller/RecoveryFrame.h"

#include <cstdint>
#include <string_view>
#include <vector>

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

  if (!WriteLogFile(path)) {
    m_frame.SetProcessRunning(0);
    m_frame.MessageBox(kInvalidPathText);
    return;
  }
  m_frame.LogLine(kSavedText);
  m_frame.SetProcessRunning(0);
  m_frame.MessageBox(kSavedText);
}

bool LogSaver::WriteLogFile(const std::u16string& path) {
  base::ReplacingFile file(m_files);
  if (path.empty() || !file.Open(base::Utf16ToUtf8(path))) return false;

  std::vector<std::uint8_t> pending;
  AppendLine(pending, kHeader);
  AppendLine(pending, u"");
  ui::LogList& log = m_frame.Log();
  const int count = log.Count();
  for (int index = 0; index < count; ++index) {
    AppendLine(pending, log.Line(index));
    if (pending.size() >= kWriteChunk) {
      if (!file.Write(pending)) return false;
      pending.clear();
    }
  }
  if (!file.Write(pending)) return false;
  return file.Commit();
}
