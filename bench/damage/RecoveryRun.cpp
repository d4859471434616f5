/*
 * Runs one scripted recovery in a child process, records what it saw in a tab-separated result
 * file, and reads that file back in the parent. ChildArguments and ParseChildArguments carry a
 * RunRequest across the process boundary. RunRecovery drives Open and then Save through the
 * frame's commands, with a fake UI and settings dialog, and writes each line as soon as it is
 * known. ReadRunRecord splits the lines with Fields, the inverse of Escaped, into a RunRecord. The
 * first field of each line is its tag, and the writer and reader must agree on these tags.
 */
#include "RecoveryRun.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "base/Utf.h"
#include "controller/RecoveryFrame.h"
#include "support/Layers.h"
#include "support/ui/FakeFileSettingsDialog.h"
#include "support/ui/FakeUi.h"

namespace damagebench {

namespace {

// One field of a result line: backslash, tab, CR and LF escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  // Starts with one empty field, so even an empty line yields an f[0] for ReadRunRecord to read.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

class ResultFile {
 public:
  // If the file cannot be opened, m_file stays null and Line and Flush do nothing, so the run goes
  // on without output.
  explicit ResultFile(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
  ~ResultFile() {
    if (m_file) std::fclose(m_file);
  }
  void Line(std::initializer_list<std::string> fields) {
    if (!m_file) return;
    bool first = true;
    for (const std::string& field : fields) {
      if (!first) std::fputc('\t', m_file);
      std::fputs(Escaped(field).c_str(), m_file);
      first = false;
    }
    std::fputc('\n', m_file);
  }
  void Flush() {
    if (m_file) std::fflush(m_file);
  }

 private:
  std::FILE* m_file;
};

std::string U8(const std::u16string& text) { return base::Utf16ToUtf8(text); }

void Replace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so a replacement that itself contains from is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::vector<std::string> ChildArguments(const RunRequest& r) {
  return {"--child",
          r.source,
          r.saveFolder,
          r.resultFile,
          r.advanced ? "advanced" : "standard",
          r.deletedRecords ? "deleted" : "live",
          std::to_string(r.manualGeneration),
          std::to_string(r.limitSeconds)};
}

bool ParseChildArguments(const std::vector<std::string>& a, RunRequest& r) {
  // Positions must match ChildArguments exactly. A non-numeric limit gives atoi 0 and rejects the
  // request.
  if (a.size() != 8 || a[0] != "--child") return false;
  r.source = a[1];
  r.saveFolder = a[2];
  r.resultFile = a[3];
  r.advanced = a[4] == "advanced";
  r.deletedRecords = a[5] == "deleted";
  r.manualGeneration = std::atoi(a[6].c_str());
  r.limitSeconds = std::atoi(a[7].c_str());
  return r.limitSeconds > 0;
}

int RunRecovery(const RunRequest& request) {
  ResultFile out(request.resultFile);
  FakeUi ui;
  RecoveryAppState app;
  RecoveryFrame frame{app, ui};
  FakeFileSettingsDialog dialog;
  frame.SetFileSettingsDialog(&dialog);
  const auto limit = std::chrono::seconds(request.limitSeconds);
  // Pumps the fake UI's dispatcher until the frame has no worker, and returns false if the limit
  // passes first. The scan and the save each get the full limit.
  const auto workerEnded = [&] { return ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); }, limit); };

  // Open: the settings dialog filled in as a user would, OK; where Auto Detect refuses the
  // file, the user chooses the version and presses OK again.
  DialogChoice choice;
  choice.path = base::Utf8ToUtf16(request.source);
  choice.mode = request.advanced ? FileSettingsDialog::kAdvancedMode : FileSettingsDialog::kStandardMode;
  choice.version = FileSettingsDialog::kAutoDetect;
  choice.showDeletedRecords = request.deletedRecords;
  choice.showSystemTables = false;
  std::vector<DialogChoice> choices{choice};
  // A second dialog answer, used only when Auto Detect refuses. Generation 3 picks Access 97, and
  // any other nonzero value picks the 2000–2010 version.
  if (request.manualGeneration != 0) {
    choice.version =
        request.manualGeneration == 3 ? FileSettingsDialog::kAccess97 : FileSettingsDialog::kAccess2000To2010;
    choices.push_back(choice);
  }
  dialog.QueueRun(std::move(choices));
  frame.OnCommand(ui::ID_OPEN_FILE);
  const bool scanEnded = workerEnded();
  for (const std::u16string& message : dialog.Messages()) out.Line({"dialog", U8(message)});
  out.Line({"generation", std::to_string(app.m_formatGeneration)});
  // Kept so that the save section can skip the scan's lines in the log, which both phases share.
  const std::vector<std::u16string> scanLines = ui.log.Lines();
  for (const std::u16string& line : scanLines) out.Line({"scan", U8(line)});
  if (!scanEnded) {
    out.Line({"scan-hang"});
    out.Flush();
    // std::_Exit runs no destructors, so ResultFile never closes the file; the Flush just before
    // it is what puts the lines written so far into the file.
    std::_Exit(3);
  }
  for (const TableEntry& entry : frame.TableEntries()) out.Line({"listed", std::to_string(entry.page), U8(entry.name)});
  out.Flush();

  // Save: everything the scan checked, into the folder.
  ui.prompts.QueueFolder(base::Utf8ToUtf16(request.saveFolder));
  frame.OnCommand(ui::ID_SAVE_DATA);
  const bool saveEnded = workerEnded();
  const std::vector<std::u16string> lines = ui.log.Lines();
  // Lines past the scan's count are the ones the save added.
  for (std::size_t i = scanLines.size(); i < lines.size(); ++i) out.Line({"save", U8(lines[i])});
  if (!saveEnded) {
    out.Line({"save-hang"});
    out.Flush();
    std::_Exit(3);
  }
  const writer::WriteResult& result = frame.SaveResult();
  out.Line({"outcome", std::to_string(static_cast<int>(result.outcome))});
  out.Line({"database", U8(result.databasePath)});
  for (const WrittenTable& table : frame.SavedNames().Tables()) {
    out.Line({"written", std::to_string(table.page), U8(table.sourceName), U8(table.name)});
  }
  // Written last, so a record without "done" means the process stopped before it finished.
  out.Line({"done"});
  return 0;
}

std::string RunRecord::SaveEndLine() const {
  // Searches from the end, so the last "Saving process" line is the one returned.
  for (auto it = saveLines.rbegin(); it != saveLines.rend(); ++it) {
    if (it->rfind("Saving process", 0) == 0) return *it;
  }
  return {};
}

RunRecord ReadRunRecord(const std::string& resultFile, const std::string& folder) {
  RunRecord record;
  std::ifstream in(resultFile, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = Fields(line);
    // Fields never returns an empty vector, so f[0] always exists; tags that match no branch are
    // ignored.
    const std::string& what = f[0];
    if (what == "scan" || what == "save") {
      std::string text = f.size() > 1 ? f[1] : "";
      // Paths under the run's folder become "<run>", so lines from runs in different folders
      // compare equal.
      Replace(text, folder, "<run>");
      (what == "scan" ? record.scanLines : record.saveLines).push_back(std::move(text));
    } else if (what == "dialog" && f.size() > 1) {
      record.dialogMessages.push_back(f[1]);
    } else if (what == "generation" && f.size() > 1) {
      record.generation = std::atoi(f[1].c_str());
    } else if (what == "listed" && f.size() > 2) {
      record.listed.emplace_back(std::atoi(f[1].c_str()), f[2]);
    } else if (what == "written" && f.size() > 3) {
      record.written.push_back({std::atoi(f[1].c_str()), f[2], f[3]});
    } else if (what == "outcome" && f.size() > 1) {
      record.outcome = std::atoi(f[1].c_str());
    } else if (what == "database" && f.size() > 1) {
      record.database = f[1];
    } else if (what == "scan-hang") {
      record.scanHang = true;
    } else if (what == "save-hang") {
      record.saveHang = true;
    } else if (what == "done") {
      record.done = true;
    }
  }
  return record;
}

}  // namespace damagebench
