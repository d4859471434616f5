#pragma once
// The program's roads as a user takes them, through the frame's commands, with the in-memory
// window and a scripted settings dialog; the workers run on their own threads and the test
// thread plays the user-interface thread.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controller/RecoveryFrame.h"
#include "reader/FixtureSupport.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"
#include "support/ui/FakeFileSettingsDialog.h"
#include "support/ui/FakeUi.h"
#include "support/ui/Latch.h"

inline std::u16string U16(const std::string& text) { return Utf8ToUtf16(text); }
inline std::string U8(const std::u16string& text) { return Utf16ToUtf8(text); }

// Ui: the in-memory window, FakeUi or one derived from it with controls of a test's own.
template <class Ui = FakeUi>
struct BasicRecoveryRoad {
  BasicRecoveryRoad() { frame.SetFileSettingsDialog(&dialog); }
  ~BasicRecoveryRoad() { AwaitWorkerEnd(); }

  // Open with the given dialog choices (tried in turn until one is accepted), then the scan
  // until its worker has ended. False when the worker did not end in time.
  bool Open(std::vector<DialogChoice> choices) {
    dialog.QueueRun(std::move(choices));
    frame.OnCommand(ui::ID_OPEN_FILE);
    return AwaitWorkerEnd();
  }
  bool Open(const std::string& path, int mode = FileSettingsDialog::kStandardMode, bool systemTables = false,
            bool deletedRecords = true) {
    DialogChoice choice;
    choice.path = U16(path);
    choice.mode = mode;
    choice.showSystemTables = systemTables;
    choice.showDeletedRecords = deletedRecords;
    return Open(std::vector<DialogChoice>{choice});
  }

  bool AwaitWorkerEnd() {
    return ui.dispatcher.PumpUntil([&] { return !frame.WorkerExists(); });
  }

  // Holds the worker at the latch the first time it sets a progress position that `at` accepts
  // (positions set on the user-interface thread do not count); the arrival is posted to the
  // user-interface thread, so that AwaitArrival sees it.
  void HoldWorkerAt(Latch& latch, std::function<bool(std::uint32_t)> at) {
    ui.progress.SetOnPos([this, &latch, at = std::move(at)](std::uint32_t pos) {
      if (at(pos) && !ui.dispatcher.OnUiThread() && !latch.Reached()) {
        latch.Wait([this] { ui.dispatcher.Post([] {}); });
      }
    });
  }
  // Runs the user-interface thread until the worker has arrived at the latch.
  bool AwaitArrival(const Latch& latch) {
    return ui.dispatcher.PumpUntil([&] { return latch.Reached(); }, std::chrono::seconds(600));
  }

  std::vector<std::u16string> LogLines() const { return ui.log.Lines(); }

  // The texts of an item's children, top to bottom (kNoItem: the top level).
  std::vector<std::u16string> Children(ui::ItemHandle parent) const {
    std::vector<std::u16string> texts;
    for (ui::ItemHandle item = ui.tree.FirstChild(parent); item != ui::kNoItem; item = ui.tree.NextSibling(item)) {
      texts.push_back(ui.tree.ItemText(item));
    }
    return texts;
  }
  ui::ItemHandle Child(ui::ItemHandle parent, const std::u16string& text) const {
    for (ui::ItemHandle item = ui.tree.FirstChild(parent); item != ui::kNoItem; item = ui.tree.NextSibling(item)) {
      if (ui.tree.ItemText(item) == text) return item;
    }
    return ui::kNoItem;
  }
  ui::ItemHandle Root(const std::u16string& text) const { return Child(ui::kNoItem, text); }
  // The texts under a top-level item; empty when there is no such item.
  std::vector<std::u16string> RootChildren(const std::u16string& text) const {
    const ui::ItemHandle root = Root(text);
    return root == ui::kNoItem ? std::vector<std::u16string>{} : Children(root);
  }

  Ui ui;
  RecoveryAppState app;
  RecoveryFrame frame{app, ui};
  FakeFileSettingsDialog dialog;
};

using RecoveryRoad = BasicRecoveryRoad<>;

// The settings of a fixture file, by its path under the fixtures folder.
// The shared fixture files are opened the way the program opens a file: under an exclusive
// lock, for as long as the reader holds it. So that no other test process is locked out of them
// (nor this one by another), a user's road opens a copy of its own: one per file and test
// process, made on first use in a temporary folder that goes with the process.
class FixtureCopies {
 public:
  static const std::string& Path(const std::string& relative) {
    static FixtureCopies copies;
    auto it = copies.m_paths.find(relative);
    if (it == copies.m_paths.end()) {
      const std::filesystem::path copy = std::filesystem::path(copies.m_dir.Path()) / relative;
      std::filesystem::create_directories(copy.parent_path());
      std::filesystem::copy_file(FixturesDir() + "/" + relative, copy);
      it = copies.m_paths.emplace(relative, copy.lexically_normal().string()).first;
    }
    return it->second;
  }

 private:
  TempDir m_dir;
  std::map<std::string, std::string> m_paths;
};

// The absolute path of the test process's copy of a fixture file (as the settings dialog's OK
// keeps it): the copy keeps the file's name and its folder under the fixtures folder.
inline std::string FixturePath(const FixtureFile& file) { return FixtureCopies::Path(file.relative); }
inline std::string FixturePath(const std::string& relative) { return FixtureCopies::Path(relative); }

inline bool IsEncodedFixture(const FixtureFile& file) { return file.Name().find("-enc") != std::string::npos; }
