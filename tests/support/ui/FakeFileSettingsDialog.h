#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "controller/FileSettingsDialog.h"
#include "support/Layers.h"

// What a user fills into the file settings dialog before pressing OK.
struct DialogChoice {
  std::u16string path;
  int mode = FileSettingsDialog::kStandardMode;
  int version = FileSettingsDialog::kAutoDetect;
  bool showDeletedRecords = true;  // the dialog's defaults
  bool showSystemTables = false;
};

// The file settings dialog with a scripted user. Each run records the choices it starts from
// (ShownChoices). Each modal run takes the next queued run: the
// user fills in each choice in turn and presses OK; the run ends with Ok as soon as an OK is
// accepted, and with Cancel when every choice was refused (the user gives up). Without a queued
// run the user cancels at once. Messages the dialog shows are recorded.
class FakeFileSettingsDialog : public FileSettingsDialog {
 public:
  void QueueRun(std::vector<DialogChoice> choices);

  void SetInitialChoices(const Choices& choices) override;
  Result RunModal(const OkHandler& onOk) override;
  std::u16string PathText() const override;
  int RecoveryModeSelection() const override;
  int FileVersionSelection() const override;
  bool ShowDeletedRecordsChecked() const override;
  bool ShowSystemTablesChecked() const override;
  void ShowMessage(const std::u16string& text) override;
  void EndOk() override;

  std::vector<std::u16string> Messages() const;
  int RunCount() const;
  // What each run showed when it started, in order.
  std::vector<Choices> ShownChoices() const;

 private:
  mutable std::mutex m_mutex;
  std::deque<std::vector<DialogChoice>> m_runs;
  DialogChoice m_current;
  bool m_ended = false;
  int m_runCount = 0;
  std::vector<std::u16string> m_messages;
  Choices m_initial;
  std::vector<Choices> m_shown;
};
