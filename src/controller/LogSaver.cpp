#include "controller/LogSaver.h"

#include "controller/RecoveryFrame.h"
#include "controller/ReplacingFile.h"
#include "controller/VisibleText.h"
#include "reader/Text.h"

#include <algorithm>
#include <cstdint>
#include <span>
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

LogSaver::LogSaver(RecoveryFrame& frame, FileLayer& files) : m_frame(frame), m_files(files) {}

void LogSaver::Run() {
  if (m_frame.RefuseWhileRunning()) return;
  if (m_frame.m_objectTree->Count() == 0) {
    m_frame.MessageBox(kNothingToSaveText);
    return;
  }
  m_frame.SetProcessRunning(1);

  ui::SaveFileRequest request;
  request.filterName = u"Text Files (*.TXT)";
  request.filterPattern = u"*.txt";
  request.defaultExtension = u"txt";
  const std::u16string path = m_frame.m_window.Prompt().ChooseSaveFile(request);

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
  if (path.empty()) return false;
  std::vector<std::uint8_t> bytes;
  AppendLine(bytes, kHeader);
  AppendLine(bytes, u"");
  ui::LogList& log = *m_frame.m_logList;
  const int count = log.Count();
  // Every line as whole UTF-16: a lone surrogate of a damaged name becomes U+FFFD.
  for (int index = 0; index < count; ++index) AppendLine(bytes, WholeUtf16(log.Line(index)));

  const std::string target = Utf16ToUtf8(path);
  ReplacingFile file(m_files);
  if (file.Open(target)) {
    for (std::size_t at = 0; at < bytes.size(); at += kWriteChunk) {
      if (!file.Write(std::span<const std::uint8_t>(bytes).subspan(at, std::min(kWriteChunk, bytes.size() - at)))) {
        return false;
      }
    }
    return file.Commit();
  }
  // No new file can be made beside the target (a folder the user may not write in): an
  // existing file the user may write is rewritten in place. Only here can a failure leave it
  // cut short.
  return RewriteInPlace(target, bytes);
}

bool LogSaver::RewriteInPlace(const std::string& target, const std::vector<std::uint8_t>& bytes) {
  const int fd = m_files.RewriteExisting(target);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const long n = m_files.Write(fd, bytes.data() + at, bytes.size() - at);
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  ok = ok && m_files.Sync(fd) == 0;
  return m_files.Close(fd) == 0 && ok;
}
