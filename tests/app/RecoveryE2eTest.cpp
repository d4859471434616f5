// The whole program as a user takes it, in its own process and its own window: Open with a
// fixture file, the scan, a table's rows, a saved query's SQL, Save into a folder, Log into a
// file, then closing. Afterwards the repaired database is opened with the plain sqlite3 program
// and the log file is read back. On Qt's offscreen platform and on a real X server (Xvfb).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RealProgram.h"
#include "support/image/TempDir.h"

namespace {

using Texts = std::vector<std::string>;

// What the sqlite3 program prints for a statement on a database file; empty when it cannot run.
std::string Sqlite3(const std::string& database, const std::string& statement) {
  const std::string command = "sqlite3 -batch -readonly '" + database + "' \"" + statement + "\" 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// A UTF-16LE file's text, as UTF-8 for the ASCII it holds ('?' for anything else).
std::string Utf16LeAsAscii(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return text;
}

class RecoveryE2e : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
    if (Sqlite3(":memory:", "SELECT 1;").rfind("1", 0) != 0) GTEST_SKIP() << "the sqlite3 program is not here";
    ASSERT_TRUE(home.IsValid());
    environment = home.Environment(GetParam());
    if (GetParam() == "xcb") {
      server = std::make_unique<VirtualXServer>();
      if (!server->Running()) GTEST_SKIP() << "no X server can start here: " << server->Why();
      environment["DISPLAY"] = server->Display();
    }
  }

  ProgramHome home;
  std::map<std::string, std::string> environment;
  std::unique_ptr<VirtualXServer> server;
};

TEST_P(RecoveryE2e, OpenScanPreviewSaveLogAndClose) {
  // A copy of the fixture: the program holds its file under an exclusive lock, which must not
  // lock other test processes out of the shared one.
  TempDir out;
  const std::string fixture = out.File("nwind.mdb");
  std::filesystem::copy_file(FixturesDir() + "/jet3/nwind.mdb", fixture);
  const std::string logFile = out.File("recovery.txt");
  environment["KESTRUNE_TEST_SCRIPT"] = home.WriteScript({
      "click Open",
      "settings path " + fixture,
      "settings ok",
      "wait-log Scanning process completed for the selected file.",
      "wait-idle",
      "report tree",
      "tree-click Tables > Orders",
      "wait-log Orders[830] records found.",
      "wait-idle",
      "report grid",
      "tree-click QUERIES > Ten Most Expensive Products",
      "wait-idle",
      "report sql",
      "click Save",
      "chooser " + out.Path(),
      "wait-log Saving process completed.",
      "wait-idle",
      "click Log",
      "chooser " + logFile,
      "wait-log Log for recovery process has been saved.",
      "answer yes",
      "close",
  });
  Program run(environment);
  ASSERT_TRUE(run.Started());
  const int code = run.Finish();
  const std::string& output = run.Output();
  if (GetParam() == "xcb" && output.find("kestrune: main window shown") == std::string::npos &&
      output.find("platform plugin") != std::string::npos) {
    GTEST_SKIP() << "Qt cannot reach the X server here: " << output;
  }
  ASSERT_EQ(code, 16) << output;

  // What the window showed.
  const Texts tree = run.Reported("tree");
  EXPECT_NE(std::find(tree.begin(), tree.end(), "Tables > Orders [checked]"), tree.end()) << output;
  EXPECT_NE(std::find(tree.begin(), tree.end(), "QUERIES > Ten Most Expensive Products [checked]"), tree.end());
  const Texts grid = run.Reported("grid");
  EXPECT_NE(std::find(grid.begin(), grid.end(), "rows: 830"), grid.end()) << output;
  const Texts sql = run.Reported("sql");
  ASSERT_EQ(sql.size(), 2u) << output;
  EXPECT_EQ(sql[0], "shown");
  EXPECT_NE(sql[1].find("TOP 10"), std::string::npos) << sql[1];
  EXPECT_EQ(run.Reported("message").back(), "Do you want to close the application?");

  // The repaired database, with plain sqlite3.
  const std::string database = out.Path() + "/NWIND.MDB/Rep_NWIND.MDB";  // saved beside the copy
  ASSERT_TRUE(std::filesystem::exists(database)) << output;
  EXPECT_EQ(Sqlite3(database, "PRAGMA integrity_check;"), "ok\n");
  EXPECT_EQ(Sqlite3(database, "SELECT count(*) FROM \\\"Orders\\\";"), "830\n");
  EXPECT_EQ(Sqlite3(database, "SELECT count(*) FROM \\\"Order Details\\\";"), "2155\n");
  EXPECT_EQ(Sqlite3(database, "SELECT CompanyName FROM Shippers ORDER BY ShipperID;"),
            "Speedy Express\nUnited Package\nFederal Shipping\n");

  // The log file holds the run up to the save, after its header.
  const std::string log = Utf16LeAsAscii(ReadWholeFile(logFile));
  EXPECT_EQ(log.rfind("File generated by Varnholt software.\r\n\r\n" + fixture + " File is selected for recovery....", 0),
            0u)
      << log.substr(0, 300);
  EXPECT_NE(log.find("Orders[830] records found.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Saving process completed.\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WindowSystems, RecoveryE2e, ::testing::Values("offscreen", "xcb"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "xcb" ? std::string("Xvfb") : std::string("Offscreen");
                         });

}  // namespace
