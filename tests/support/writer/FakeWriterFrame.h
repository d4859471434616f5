#pragma once
// An in-memory stand-in for the window the writer reports to: it records log
// lines, progress, the object tree's enabling and message boxes, and requests a
// stop when told to (at once, after a number of polls, or from a hook on a log line).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/Layers.h"
#include "writer/WriterFrame.h"

class FakeWriterFrame : public WriterFrame {
 public:
  struct Message {
    std::u16string text;
    ui::MessageOwner owner;
  };

  // Stop is requested from the (n+1)-th poll on; -1 never.
  explicit FakeWriterFrame(long stopAfterPolls = -1) : m_stopAfter(stopAfterPolls) {}

  bool StopRequested() const override {
    const long polls = m_polls.fetch_add(1);
    const long after = m_stopAfter.load();
    return m_stop.load() || (after >= 0 && polls >= after);
  }
  void RequestStop() { m_stop.store(true); }
  // Stop is requested from the (n+1)-th poll after this call on.
  void StopAfterMorePolls(long n) { m_stopAfter = m_polls.load() + n; }
  long Polls() const { return m_polls.load(); }

  void SendProgressRange(std::uint32_t low, std::uint32_t high) override {
    progress.push_back("range " + std::to_string(low) + " " + std::to_string(high));
  }
  void SendProgressPos(std::uint32_t pos) override {
    progress.push_back("pos " + std::to_string(pos));
    if (onProgressPos) onProgressPos(pos);
  }

  int FormatGeneration() const override { return generation; }
  bool ShowDeletedRecords() const override { return showDeleted; }

  void InsertLogLine(const std::u16string& line) override {
    log.push_back(line);
    if (onLogLine) onLogLine(line);
  }
  void EnableObjectTree(bool enabled) override {
    treeEnabled = enabled;
    treeChanges.push_back(enabled);
    if (onTreeEnabled) onTreeEnabled(enabled);
  }
  void ShowWriterMessage(const std::u16string& text, ui::MessageOwner owner) override {
    messages.push_back({text, owner});
  }

  // The options the writer reads.
  int generation = 4;
  bool showDeleted = false;

  // What the writer did to the window.
  std::vector<std::u16string> log;
  std::vector<std::string> progress;
  std::vector<Message> messages;
  bool treeEnabled = true;
  std::vector<bool> treeChanges;

  // Called after each log line, progress position and change of the tree is recorded.
  std::function<void(const std::u16string&)> onLogLine;
  std::function<void(std::uint32_t)> onProgressPos;
  std::function<void(bool)> onTreeEnabled;

 private:
  std::atomic<long> m_stopAfter;
  mutable std::atomic<long> m_polls{0};
  std::atomic<bool> m_stop{false};
};
