#pragma once
// A test on copies of the fixture files damaged in the test, each taken through the frame's
// commands as a user takes it: the copy made in the test's own folder, a table's listing and a
// save, each giving the log lines it added. Skipped where the fixtures folder is absent.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RecoveryRoad.h"
#include "catalog/SystemTables.h"
#include "reader/CellText.h"
#include "reader/RowCursor.h"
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

// The place of a row in a table of a sound fixture, for a test that damages it in a copy.
struct RowPlace {
  std::int32_t table = 0;
  std::int32_t page = -1;  // -1: no such row
  std::int32_t slot = -1;
};

// The page and slot of the first live row of a table whose cell `column` reads `text`, by a
// walk of a reader over the sound file.
inline RowPlace FindRow(const std::string& relative, int generation, std::int32_t table, const std::u16string& column,
                        const std::u16string& text) {
  RowPlace place{table};
  auto reader = OpenFixture(FixturesDir() + "/" + relative, generation);
  if (!reader || !reader->ScanPages() || !reader->LoadTableDef(table)) return place;
  const std::int32_t c = reader->ColumnIndexByName(table, column);
  for (RowCursor cursor(*reader, table); c >= 0 && cursor.Next();) {
    if (cursor.Deleted()) continue;
    if (reader->CellText(c, &cursor.Cells(), cursor.Page(), CellTextMode::Display) == text) {
      place.page = cursor.Page();
      place.slot = cursor.Slot();
      break;
    }
  }
  return place;
}

// The definition page the sound fixture's catalog gives the table `name`; -1 where it names none.
inline std::int32_t CatalogPageOf(const std::string& relative, int generation, const std::string& name) {
  ScannedFixture f = ScanFixture(FixtureFile{relative, generation});
  const auto it = f.catalog.find(name);
  return it == f.catalog.end() ? -1 : it->second;
}

// The place of the live catalog row of each of `names` found in the sound fixture.
inline std::map<std::u16string, RowPlace> CatalogRowPlaces(const FixtureFile& file,
                                                           const std::set<std::u16string>& names) {
  std::map<std::u16string, RowPlace> places;
  for (const std::u16string& name : names) {
    const RowPlace place = FindRow(file.relative, file.generation, systables::kCatalogPage, u"Name", name);
    if (place.page >= 0) places[name] = place;
  }
  return places;
}
