/*
 * Plays back scripted dialog runs. Tests queue lists of choices, and each RunModal pops one list,
 * shows each choice through the selection getters and calls the OK handler until the handler calls
 * EndOk. All state sits behind one mutex, which is released around each handler call so the
 * handler can read selections and call ShowMessage or EndOk.
 */
#include "support/ui/FakeFileSettingsDialog.h"
#include "support/Layers.h"

void FakeFileSettingsDialog::QueueRun(std::vector<DialogChoice> choices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_runs.push_back(std::move(choices));
}

FileSettingsDialog::Result FakeFileSettingsDialog::RunModal(const OkHandler& onOk) {
  std::vector<DialogChoice> choices;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runCount;
    // Records the initial choices even when no run is queued, so ShownChoices gets one entry for
    // every RunModal call.
    m_shown.push_back(m_initial);
    if (m_runs.empty()) return Result::Cancel;
    choices = std::move(m_runs.front());
    m_runs.pop_front();
    // Clears any EndOk left over from an earlier run.
    m_ended = false;
  }
  for (const DialogChoice& choice : choices) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_current = choice;
    }
    // No lock is held here, because the handler calls back into the getters, ShowMessage and
    // EndOk, which each take the lock.
    onOk(*this);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended) return Result::Ok;
  }
  // Reached when every choice was refused or the list was empty.
  return Result::Cancel;
}

std::u16string FakeFileSettingsDialog::PathText() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_current.path;
}

int FakeFileSettingsDialog::RecoveryModeSelection() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_current.mode;
}

int FakeFileSettingsDialog::FileVersionSelection() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_current.version;
}

bool FakeFileSettingsDialog::ShowDeletedRecordsChecked() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_current.showDeletedRecords;
}

bool FakeFileSettingsDialog::ShowSystemTablesChecked() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_current.showSystemTables;
}

void FakeFileSettingsDialog::ShowMessage(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_messages.push_back(text);
}

void FakeFileSettingsDialog::EndOk() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ended = true;
}

std::vector<std::u16string> FakeFileSettingsDialog::Messages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

int FakeFileSettingsDialog::RunCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_runCount;
}

void FakeFileSettingsDialog::SetInitialChoices(const Choices& choices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_initial = choices;
}

std::vector<FileSettingsDialog::Choices> FakeFileSettingsDialog::ShownChoices() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_shown;
}
