#pragma once
// A test on copies of the fixture files damaged in the test, each taken through the frame's
// commands as a user takes it: the copy made in the test's own folder, a table's listing and a
// save, each giving the log lines it added. Skipped where the fixtures folder is absent.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RecoveryRoad.h"
#include "support/image/TempDir.h"

class DamagedFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }

  // A copy of a fixture, changed by `damage`, in the test's folder.
  std::string DamagedCopy(const std::string& relative, const std::function<void(std::string&)>& damage) {
    std::string bytes = ReadWholeFile(FixturesDir() + "/" + relative);
    damage(bytes);
    const std::string path = dir.File(std::filesystem::path(relative).filename().string());
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
  }

  // Clicks a table item and waits for its listing; the log lines the listing added.
  static std::vector<std::u16string> List(RecoveryRoad& road, const std::u16string& table) {
    const ui::ItemHandle item = road.Child(road.Root(u"Tables"), table);
    EXPECT_NE(item, ui::kNoItem) << U8(table);
    const std::size_t before = road.LogLines().size();
    road.ui.tree.ClickLabel(item);
    EXPECT_TRUE(road.AwaitWorkerEnd());
    const std::vector<std::u16string> lines = road.LogLines();
    return std::vector<std::u16string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  }

  // Saves every checked object into a folder of its own; the log lines the save added.
  std::vector<std::u16string> Save(RecoveryRoad& road, const std::string& name) {
    const std::string folder = dir.File(name);
    std::filesystem::create_directory(folder);
    const std::size_t before = road.LogLines().size();
    road.ui.prompts.QueueFolder(U16(folder));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    EXPECT_TRUE(road.AwaitWorkerEnd());
    const std::vector<std::u16string> lines = road.LogLines();
    return std::vector<std::u16string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  }

  TempDir dir;
};
