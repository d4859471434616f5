#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/ui/Prompts.h"
#include "support/Layers.h"

// Message boxes and choosers with scripted answers. Every request is recorded. A message box
// takes the next queued answer; without one an OK box answers Ok and a Yes/No box answers No.
// A chooser takes the next queued path; without one it is cancelled (empty text).
class FakePrompts : public ui::Prompts {
 public:
  ui::MessageAnswer ShowMessage(const ui::MessageRequest& request) override;
  std::u16string BrowseForFolder(const std::u16string& title) override;
  std::u16string ChooseSaveFile(const ui::SaveFileRequest& request) override;

  void QueueAnswer(ui::MessageAnswer answer);
  void QueueFolder(const std::u16string& folder);
  void QueueSaveFile(const std::u16string& path);
  // Runs before a message box answers, on the thread that shows it (a test can hold a worker
  // inside its message box with it).
  void SetOnMessage(std::function<void(const ui::MessageRequest&)> hook);
  // Runs while a chooser (folder or save file) is open, before it answers.
  void SetOnChoose(std::function<void()> hook);

  std::vector<ui::MessageRequest> Messages() const;
  std::vector<std::u16string> MessageTexts() const;
  std::vector<std::u16string> FolderTitles() const;
  std::vector<ui::SaveFileRequest> SaveFileRequests() const;
  void ClearRecords();

 private:
  mutable std::mutex m_mutex;
  std::deque<ui::MessageAnswer> m_answers;
  std::deque<std::u16string> m_folders;
  std::deque<std::u16string> m_saveFiles;
  void RunOnChoose();

  std::function<void(const ui::MessageRequest&)> m_onMessage;
  std::function<void()> m_onChoose;
  std::vector<ui::MessageRequest> m_messages;
  std::vector<std::u16string> m_folderTitles;
  std::vector<ui::SaveFileRequest> m_saveRequests;
};
