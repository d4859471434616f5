// The window as a desktop user meets it, through the real program on Qt's offscreen platform
// and on an X server of the test's own: opening the loaded file again and choosing things that
// are not database files, what the record view shows as the selection moves (the mouse and the
// keyboard, and onto items that show no content), the log pane following its lines, long values
// in the grid, names with control characters in the tree, the caption, the headings and the log,
// grouped counts, the Open dialog starting from the loaded file, Stop's enabling, the dialogs'
// keys, the commands' shortcuts, Help without a browser, closing, and the window's size on a
// small screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RealProgram.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"
#include "support/writer/LargeMemoDatabase.h"

namespace {

using Texts = std::vector<std::string>;

const std::string kInUse = "File is in used by other process.";
const std::string kFolder =
    "The selected path is a folder. Please select a database file to continue the recovery process.";
const std::string kNotRegular =
    "The selected path is not a regular file (a device, a pipe or a socket). Please select a database file to "
    "continue the recovery process.";
const std::string kNoFileChosen = "Please select corrupt file to continue repair process.";
// Steps one after the other.
Texts Steps(std::initializer_list<Texts> parts) {
  Texts all;
  for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool Has(const Texts& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
long Count(const Texts& texts, const std::string& text) { return std::count(texts.begin(), texts.end(), text); }

class WindowE2e : public RealProgramTest {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
    RealProgramTest::SetUp();
  }
};

TEST_P(WindowE2e, TheLoadedFileOpensAgainAndWhatIsNoDatabaseFileIsNamedSo) {
  const std::string file = Copy("jet3/nwind.mdb", "nwind.mdb");
  const std::string fifo = files.File("pipe.mdb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The run is limited: a window that waited on the FIFO would be killed and fail the test.
  const bool ran = RunAndClose(Steps({OpenSteps(file),
                                      {
                                          // The loaded file again, in Advanced Mode, as that mode's tip advises.
                                          "click Open",
                                          "settings path " + file,
                                          "settings mode Advanced Mode",
                                          "settings ok",
                                          "wait-log " + kScanned,
                                          "wait-idle",
                                          // Things that are no database file, each named for what it is.
                                          "click Open",
                                          "settings path " + files.Path(),
                                          "settings ok",
                                          "settings path /dev/null",
                                          "settings ok",
                                          "settings path " + fifo,
                                          "settings ok",
                                          "settings cancel",
                                          "wait-idle",
                                          "report caption",
                                      }}),
                               std::chrono::seconds(120));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  const Texts messages = run->Reported("message");
  EXPECT_FALSE(Has(messages, kInUse)) << output;
  const Texts expected = {
      kScanned, kScanned, kFolder, kNotRegular, kNotRegular, kNoFileChosen, "Do you want to close the application?"};
  EXPECT_EQ(messages, expected) << output;
  const Texts log = run->Reported("log");
  EXPECT_EQ(Count(log, "Advanced Mode selected to scan the corrupt file."), 1) << output;
  EXPECT_EQ(Count(log, kScanned), 2) << output;
}

TEST_P(WindowE2e, TheRecordViewBelongsToTheSelectedItemWithMouseAndKeyboard) {
  const std::string first = Copy("jet3/nwind.mdb", "nwind.mdb");
  const std::string second = Copy("jet3/nwind.mdb", "second.mdb");
  const bool ran = RunAndClose(
      Steps({OpenSteps(first),
             {"report log-view", "tree-click QUERIES > Ten Most Expensive Products", "wait-idle", "report sql"},
             // Another file: the first file's statement goes with it.
             OpenSteps(second),
             {
                 "report sql",
                 // The keyboard previews as a click does.
                 "tree-click Tables > Orders",
                 "wait-log Orders[830] records found.",
                 "wait-idle",
                 "tree-key Down",
                 "wait-log records found.",
                 "wait-idle",
                 "report selected",
                 "report caption",
                 "report log-view",
             }}));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  const Texts sql = run->Reported("sql");
  ASSERT_EQ(sql.size(), 4u) << output;
  EXPECT_NE(sql[1].find("TOP 10"), std::string::npos) << sql[1];
  EXPECT_EQ(sql[3], "") << output;
  // The item under Orders is selected, and the caption and the grid are its.
  const Texts selected = run->Reported("selected");
  ASSERT_EQ(selected.size(), 1u) << output;
  ASSERT_EQ(selected[0].rfind("Tables > ", 0), 0u) << output;
  const std::string name = selected[0].substr(9);
  EXPECT_NE(name, "Orders");
  const Texts captions = run->Reported("caption");
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0].rfind(name + " [", 0), 0u) << captions[0];
  const Texts log = run->Reported("log");
  EXPECT_TRUE(Has(log, "Please wait while " + name + " Table is scanning....")) << output;
  // The log pane shows its newest line after each action.
  EXPECT_EQ(run->Reported("log-view"), (Texts{"last line shown", "last line shown"})) << output;
}

TEST_P(WindowE2e, AGridCellHoldsABoundedPartOfALongValue) {
  SyntheticDatabase db(4);
  const LargeMemoFile file = WriteLargeMemoFile(db, 30, 300000);
  ASSERT_FALSE(file.path.empty());
  const bool ran = RunAndClose(Steps({OpenSteps(file.path),
                                      {
                                          "tree-click Tables > Notes",
                                          "wait-log Notes[30] records found.",
                                          "wait-idle",
                                          "report grid",
                                      }}));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const Texts grid = run->Reported("grid");
  ASSERT_TRUE(Has(grid, "rows: 30"));
  std::u16string whole = LargeMemoText(file.memoCharacters);
  const std::string cut = std::string(whole.begin(), whole.begin() + 4000) + " \xE2\x80\xA6";  // " …"
  int rows = 0;
  for (const std::string& line : grid) {
    if (line.rfind("row: ", 0) != 0) continue;
    ++rows;
    // "row: Id | Text | mark": the memo's cell, compared without printing its 4,000 characters.
    const std::size_t from = line.find(" | ") + 3;
    const std::string cell = line.substr(from, line.find(" | ", from) - from);
    EXPECT_TRUE(cell == cut) << "row " << rows << ": " << cell.size() << " bytes, ends with "
                             << cell.substr(cell.size() > 20 ? cell.size() - 20 : 0);
  }
  EXPECT_EQ(rows, 30);
}

TEST_P(WindowE2e, NamesWithLineBreaksCannotForgeLinesOfTheSavedLog) {
  // A file whose catalog names a table with CR LF and a completion line in its name.
  SyntheticDatabase db(4);
  db.AddBlankPage();
  ASSERT_EQ(db.AddCatalog({{2, u"MSysObjects"}, {4, u"Evil\r\nSaving process completed."}}), 2);
  ASSERT_EQ(db.AddTable(u"t", {{u"x", 4}}, {SyntheticRow{{I32Bytes(7)}, false}}), 4);
  const std::string path = db.Write();
  ASSERT_FALSE(path.empty());
  const std::string logFile = files.File("log.txt");
  const bool ran =
      RunAndClose(Steps({OpenSteps(path),
                         {
                             // The table's item is reached with the keyboard: its name cannot be typed in a step.
                             "tree-click Tables",
                             "wait-idle",
                             "tree-key Down",
                             "wait-log records found.",
                             "wait-idle",
                             "report caption",
                             "key Ctrl+L",
                             "chooser " + logFile,
                             "wait-log Log for recovery process has been saved.",
                             "wait-idle",
                         }}));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  // Shown with the escapes of CR and LF, on one line, in the log and the caption strip (as
  // reported, the escapes' backslashes are doubled).
  const std::string visible = "Evil\\\\r\\\\nSaving process completed.";
  EXPECT_TRUE(Has(run->Reported("log"), "Please wait while " + visible + " Table is scanning....")) << output;
  EXPECT_EQ(run->Reported("caption"), (Texts{visible + " [1]"})) << output;
  // The saved log holds no line of its own that says the save completed.
  const std::string bytes = ReadWholeFile(logFile);
  ASSERT_FALSE(bytes.empty()) << output;
  const std::string text = Utf16LeAsAscii(bytes);
  EXPECT_EQ(text.find("\r\nSaving process completed."), std::string::npos) << text;
  EXPECT_NE(text.find("Evil\\r\\nSaving process completed. Table is scanning....\r\n"), std::string::npos) << text;
}

TEST_P(WindowE2e, TheViewFollowsEverySelectionAndTheCaptionNamesIt) {
  const std::string file = Copy("jet3/nwind.mdb", "nwind.mdb");
  // After a table's rows and a query's statement, each item that shows neither empties the view.
  const Texts shows = {"report caption", "report grid", "report sql"};
  const bool ran = RunAndClose(
      Steps({OpenSteps(file),
             {"tree-click Tables > Orders", "wait-log Orders[830] records found.", "wait-idle",
              "tree-click Tables > Orders > INDEXES", "wait-idle"},
             shows,
             {"tree-click Tables > Orders", "wait-log Orders[830] records found.", "wait-idle",
              "tree-click Tables > Orders > INDEXES > ShipPostalCode", "wait-idle"},
             shows,
             {"tree-click QUERIES > Ten Most Expensive Products", "wait-idle", "tree-click QUERIES", "wait-idle"},
             shows,
             {"tree-click Tables > Orders", "wait-log Orders[830] records found.", "wait-idle",
              "tree-click RELATIONSHIPS", "wait-idle"},
             shows}));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  EXPECT_EQ(run->Reported("caption"),
            (Texts{"Orders > INDEXES", "Orders > INDEXES > ShipPostalCode", "QUERIES", "RELATIONSHIPS"}))
      << output;
  // Each time: the grid shown, without columns or rows; the SQL box hidden and empty.
  EXPECT_EQ(run->Reported("grid"), (Texts{"shown", "columns: ", "rows: 0", "shown", "columns: ", "rows: 0", "shown",
                                          "columns: ", "rows: 0", "shown", "columns: ", "rows: 0"}))
      << output;
  EXPECT_EQ(run->Reported("sql"), (Texts{"hidden", "", "hidden", "", "hidden", "", "hidden", ""})) << output;
}

// A table whose name holds a tab and a line break, with a column whose name holds DEL, and 1,200
// rows of currency values too long for a floating-point number (kept as their exact text).
std::string ControlNamesFile(SyntheticDatabase& db) {
  db.AddBlankPage();
  if (db.AddCatalog({{2, u"MSysObjects"}, {4, u"Ship\tTo\r\nList"}}) != 2) return {};
  std::vector<SyntheticRow> rows;
  for (std::int32_t i = 0; i < 1200; ++i) {
    // 922,337,203,685,477.5807 down in steps of 1: four decimals a double near them never has.
    rows.push_back(SyntheticRow{{I32Bytes(i), I64Bytes(INT64_MAX - std::int64_t{10000} * i)}, false});
  }
  if (db.AddTable(u"t", {{u"Id", 4}, {u"Price\x7F", 5}}, rows) != 4) return {};
  return db.Write();
}

TEST_P(WindowE2e, ControlCharactersShowAlikeEverywhereAndCountsAreGrouped) {
  SyntheticDatabase db(4);
  const std::string path = ControlNamesFile(db);
  ASSERT_FALSE(path.empty());
  // The item is named in a step as the tree shows it.
  const std::string shown = "Ship\\tTo\\r\\nList";
  const bool ran = RunAndClose(Steps({OpenSteps(path),
                                      {
                                          "report tree",
                                          "tree-click Tables > " + shown,
                                          "wait-log records found.",
                                          "wait-idle",
                                          "report caption",
                                          "report grid",
                                          "click Save",
                                          "chooser " + files.Path(),
                                          "wait-log Saving process",
                                          "wait-idle",
                                      }}));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  // As reported, a backslash of the text is doubled.
  const std::string reported = "Ship\\\\tTo\\\\r\\\\nList";
  EXPECT_TRUE(Has(run->Reported("tree"), "Tables > " + reported + " [checked]")) << output;
  // The caption and the count line keep their plain count; the writer's note groups its count.
  EXPECT_EQ(run->Reported("caption"), (Texts{reported + " [1200]"})) << output;
  const Texts log = run->Reported("log");
  EXPECT_TRUE(Has(log, "Please wait while " + reported + " Table is scanning....")) << output;
  EXPECT_TRUE(Has(log, reported + "[1200] records found.")) << output;
  const Texts grid = run->Reported("grid");
  ASSERT_GE(grid.size(), 2u) << output;
  EXPECT_EQ(grid[1], "columns: Id | Price\\\\x7F | Deleted Record") << output;
  const auto note = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.find(": 1,200 values of field ") != std::string::npos;
  });
  ASSERT_NE(note, log.end()) << output;
  EXPECT_EQ(note->rfind("Table \"" + reported + "\": 1,200 values of field ", 0), 0u) << *note;
}

TEST_P(WindowE2e, TheOpenDialogStartsWithTheLoadedFileAndItsChoices) {
  const std::string file = Copy("jet3/nwind.mdb", "nwind.mdb");
  const bool ran = RunAndClose({
      "click Open",
      "report settings",
      "settings path " + file,
      "settings mode Advanced Mode",
      "settings version Access 97",
      "settings check Show System Tables",
      "settings uncheck Show Deleted Records",
      "settings ok",
      "wait-log " + kScanned,
      "wait-idle",
      // Again: the dialog shows the loaded file and its choices; OK scans it again with them.
      "click Open",
      "report settings",
      "settings ok",
      "wait-log " + kScanned,
      "wait-idle",
      // A cancelled run keeps them too.
      "click Open",
      "settings mode Standard Mode",
      "settings cancel",
      "wait-idle",
      "click Open",
      "report settings",
      "settings cancel",
      "wait-idle",
  });
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  const Texts defaults = {"path ", "mode Standard Mode", "version Auto Detect", "uncheck Show System Tables",
                          "check Show Deleted Records"};
  const Texts loaded = {"path " + file, "mode Advanced Mode", "version Access 97", "check Show System Tables",
                        "uncheck Show Deleted Records"};
  EXPECT_EQ(run->Reported("settings"), Steps({defaults, loaded, loaded})) << output;
  const Texts log = run->Reported("log");
  EXPECT_EQ(Count(log, "Advanced Mode selected to scan the corrupt file."), 2) << output;
  EXPECT_EQ(Count(log, kScanned), 2) << output;
}

TEST_P(WindowE2e, StopIsEnabledOnlyWhileWorkRuns) {
  const std::string file = Copy("jet3/nwind.mdb", "nwind.mdb");
  const std::string logFile = files.File("log.txt");
  const bool ran = RunAndClose(Steps({OpenSteps(file),
                                      {
                                          // Log's chooser, then its writing: nothing runs that Stop could stop.
                                          "click Log",
                                          "chooser-cancel",
                                          "wait-idle",
                                          "key Ctrl+L",
                                          "chooser " + logFile,
                                          "wait-log Log for recovery process has been saved.",
                                          "wait-idle",
                                      }}));
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  // Enabled for the scan until it ended; never for the Log.
  EXPECT_EQ(run->Reported("stop"), (Texts{"enabled", "disabled"})) << output;
  EXPECT_LT(run->Position("stop: disabled"), run->Position("step: click Log")) << output;
}

TEST_P(WindowE2e, DialogKeysAndShortcutsReachTheirCommands) {
  const std::string file = Copy("jet3/nwind.mdb", "nwind.mdb");
  environment["KESTRUNE_TEST_NO_BROWSER"] = "1";
  const bool ran = RunAndClose({
      // Ctrl+O opens the settings dialog; Enter in the path presses OK.
      "key Ctrl+O",
      "settings path " + file,
      "key Return",
      "wait-log " + kScanned,
      "wait-idle",
      // Esc cancels the dialog.
      "key Ctrl+O",
      "settings path /nowhere.mdb",
      "key Esc",
      "wait-idle",
      // F1: Help, on a desktop where nothing opens it.
      "key F1",
      "wait-idle",
      // Ctrl+S asks for a folder, Ctrl+L for a file.
      "key Ctrl+S",
      "chooser-cancel",
      "wait-idle",
      "key Ctrl+L",
      "chooser-cancel",
      "wait-idle",
  });
  if (!ran) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  const Texts messages = run->Reported("message");
  ASSERT_EQ(messages.size(), 6u) << output;
  EXPECT_EQ(messages[0], kScanned);
  EXPECT_EQ(messages[1], kNoFileChosen);
  EXPECT_EQ(
      messages[2].rfind("The help page could not be opened: no program to show it was found. The page is at /", 0), 0u)
      << messages[2];
  EXPECT_NE(messages[2].find("kestrune-help.html."), std::string::npos) << messages[2];
  EXPECT_EQ(messages[3], "Please select valid folder path.");
  EXPECT_EQ(messages[4], "Please select valid path to save log file.");
  // Closing opens no page: none is set.
  const Texts opened = run->Reported("open");
  ASSERT_EQ(opened.size(), 1u) << output;
  EXPECT_NE(opened[0].find("kestrune-help.html"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WindowSystems, WindowE2e, ::testing::Values("offscreen", "xcb"),
                         RealProgramTest::WindowSystemName);

// On a 1024 x 768 screen the window, once not maximised, fits the screen, and the view beside
// the tree keeps the larger part of the width.
TEST(WindowOnASmallScreen, TheRestoredWindowFitsTheScreen) {
  ProgramHome home;
  VirtualXServer server("1024x768x24");
  if (!server.Running()) GTEST_SKIP() << "no X server can start here: " << server.Why();
  auto environment = home.Environment("xcb");
  environment["DISPLAY"] = server.Display();
  environment["KESTRUNE_TEST_SCRIPT"] = home.WriteScript({"report window", "answer yes", "close"});
  Program run(environment);
  ASSERT_TRUE(run.Started());
  const int code = run.Finish();
  if (QtCannotReachXServer(run, "xcb")) {
    GTEST_SKIP() << "Qt cannot reach the X server here: " << run.Output();
  }
  ASSERT_EQ(code, 16) << run.Output();
  const Texts window = run.Reported("window");
  ASSERT_EQ(window.size(), 1u) << run.Output();
  int width = 0, height = 0, screenWidth = 0, screenHeight = 0, tree = 0, view = 0;
  ASSERT_EQ(std::sscanf(window[0].c_str(), "%dx%d screen %dx%d tree %d view %d", &width, &height, &screenWidth,
                        &screenHeight, &tree, &view),
            6)
      << window[0];
  EXPECT_LE(screenWidth, 1024);
  EXPECT_LE(width, screenWidth);
  EXPECT_LE(height, screenHeight);
  EXPECT_GT(view, tree);
}

}  // namespace
