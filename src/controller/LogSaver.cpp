#include "controller/LogSaver.h"

#include "base/FileWriter.h"
#include "base/ReplacingFile.h"
#include "base/Utf.h"
#include "controller/RecoveryFrame.h"
#include "controller/VisibleText.h"

#include <algorithm>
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
  ui::LogList& log = m_frame.Log();
  const int count = log.Count();
  // Every line as whole UTF-16: a lone surrogate of a damaged name becomes U+FFFD.
  for (int index = 0; index < count; ++index) AppendLine(bytes, WholeUtf16(log.Line(index)));

  const std::string target = base::Utf16ToUtf8(path);
  base::ReplacingFile file(m_files);
  if (file.Open(target)) {
    for (std::size_t at = 0; at < bytes.size(); at += kWriteChunk) {
      if (!file.Write(std::span<const std::uint8_t>(bytes).subspan(at, std::min(kWriteChunk, bytes.size() - at)))) {
        return false;
      }
    }
    return file.Commit();
  }
  // No new file can be made beside the target (a folder the user may not write in): the file
  // is rewritten in place. Only on this road can a failure leave an old file cut short.
  base::FileWriter inPlace(m_files);
  if (!inPlace.CreateOrEmpty(target, 0666)) return false;
  const bool written = inPlace.Write(bytes) && inPlace.Sync();
  return inPlace.Close() && written;
}

}  // namespace controller
