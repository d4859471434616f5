/*
 * Stands in for message boxes and file and folder pickers. Each call is recorded, then answered
 * from its own queue, with a default answer once that queue is empty. Hooks set by tests are
 * copied under the mutex and run outside it before the answer is taken.
 */
#include "support/ui/FakePrompts.h"
#include "support/Layers.h"

ui::MessageAnswer FakePrompts::ShowMessage(const ui::MessageRequest& request) {
  std::function<void(const ui::MessageRequest&)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(request);
    hook = m_onMessage;
  }
  // The hook runs before the answer is popped, so a hook can queue the very answer this call
  // returns.
  if (hook) hook(request);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_answers.empty()) {
    ui::MessageAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  // The unscripted default is No for a Yes/No question and Ok for any other buttons.
  return request.buttons == ui::MessageButtons::YesNo ? ui::MessageAnswer::No : ui::MessageAnswer::Ok;
}

std::u16string FakePrompts::BrowseForFolder(const std::u16string& title) {
  // The choose hook runs outside the lock, before the title is recorded or a folder is taken.
  RunOnChoose();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_folderTitles.push_back(title);
  // Returns an empty string when no folder is queued.
  if (m_folders.empty()) return {};
  std::u16string folder = m_folders.front();
  m_folders.pop_front();
  return folder;
}

std::u16string FakePrompts::ChooseSaveFile(const ui::SaveFileRequest& request) {
  RunOnChoose();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_saveRequests.push_back(request);
  // Returns an empty path when no save file is queued.
  if (m_saveFiles.empty()) return {};
  std::u16string path = m_saveFiles.front();
  m_saveFiles.pop_front();
  return path;
}

void FakePrompts::QueueAnswer(ui::MessageAnswer answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answers.push_back(answer);
}

void FakePrompts::QueueFolder(const std::u16string& folder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_folders.push_back(folder);
}

void FakePrompts::QueueSaveFile(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_saveFiles.push_back(path);
}

void FakePrompts::SetOnMessage(std::function<void(const ui::MessageRequest&)> hook) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onMessage = std::move(hook);
}

void FakePrompts::SetOnChoose(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onChoose = std::move(hook);
}

void FakePrompts::RunOnChoose() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    hook = m_onChoose;
  }
  if (hook) hook();
}

std::vector<ui::MessageRequest> FakePrompts::Messages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

std::vector<std::u16string> FakePrompts::MessageTexts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::u16string> texts;
  // Keeps only the message text, in the order the messages were shown.
  for (const auto& message : m_messages) texts.push_back(message.text);
  return texts;
}

std::vector<std::u16string> FakePrompts::FolderTitles() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_folderTitles;
}

std::vector<ui::SaveFileRequest> FakePrompts::SaveFileRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_saveRequests;
}

// Clears only the records; queued answers, folders, save paths and hooks are kept.
void FakePrompts::ClearRecords() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_messages.clear();
  m_folderTitles.clear();
  m_saveRequests.clear();
}
