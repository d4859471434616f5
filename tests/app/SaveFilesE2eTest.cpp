// The real program's save and log where the files themselves go wrong, as a user meets it on
// Qt's offscreen platform and on an X server of the test's own: another program replacing,
// linking or deleting the repaired database's file before it is named; a system whose SQLite
// temporary folder is too small for the index of a large table; Save and Log refused with the
// cause the system gave.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RealProgram.h"
#include "support/FolderNames.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"
#include "support/image/TinyFileSystem.h"
#include "support/writer/SyntheticDatabase.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The first reported text that begins with start; empty when there is none.
std::string Starting(const Texts& texts, const std::string& start) {
  for (const std::string& text : texts) {
    if (text.rfind(start, 0) == 0) return text;
  }
  return {};
}

class SaveFilesE2e : public RealProgramTest {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
    RealProgramTest::SetUp();
  }
};

// The save is held as its database is to be named; meanwhile another program (the test) acts on
// the file. The save fails, says what happened, and names no file that is not there: nothing
// appears under the final name, and another program's file is left as it is.
TEST_P(SaveFilesE2e, AFileReplacedLinkedOrDeletedBeforeItIsNamedFailsSayingSo) {
  if (!Sqlite3Runs()) GTEST_SKIP() << "the sqlite3 program is not here";
  struct Case {
    const char* what;
    std::function<void(const std::string& temporary)> act;
    std::string says;        // after the head; PATH stands for the temporary name
    Texts left;              // the save's folder afterwards
    std::string othersFile;  // what another program's file left at the temporary name holds
  };
  const Case cases[] = {
      {"replaced",
       [](const std::string& temporary) {
         ASSERT_TRUE(WriteWholeFile(temporary + ".other", "someone else's"));
         ASSERT_EQ(std::rename((temporary + ".other").c_str(), temporary.c_str()), 0);
       },
       "Another program replaced the repaired database's file with a file of its own while it was written: 'PATH' "
       "is not the database, which is lost.",
       {"Rep_NWIND.sqlite.incomplete"},
       "someone else's"},
      {"linked",
       [](const std::string& temporary) {
         ASSERT_EQ(std::rename(temporary.c_str(), (temporary + ".moved").c_str()), 0);
         ASSERT_EQ(::symlink((temporary + ".moved").c_str(), temporary.c_str()), 0);
       },
       "Another program replaced the repaired database's file with a symbolic link while it was written: 'PATH' is "
       "not the database, which is now under another name.",
       {"Rep_NWIND.sqlite.incomplete", "Rep_NWIND.sqlite.incomplete.moved"},
       {}},
      {"deleted",
       [](const std::string& temporary) { ASSERT_EQ(::unlink(temporary.c_str()), 0); },
       "Another program deleted the repaired database's file while it was written: the database is lost.",
       {},
       {}},
  };
  const std::string source = Copy("jet3/nwind.mdb", "nwind.mdb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chosen = files.File(c.what);
    fs::create_directory(chosen);
    const std::string gate = files.File(std::string(c.what) + ".go");
    environment["KESTRUNE_TEST_HOLD_PUBLISH"] = gate;
    Texts steps = OpenSteps(source);
    steps.insert(steps.end(),
                 {"click Save", "chooser " + chosen, "wait-log Saving process", "wait-idle", "answer yes", "close"});
    environment["KESTRUNE_TEST_SCRIPT"] = home.WriteScript(steps);
    run = std::make_unique<Program>(environment);
    ASSERT_TRUE(run->Started());
    if (!run->WaitForLine(".incomplete\n")) {
      if (NoXServer()) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
      FAIL() << "the save was not held before its file was named: " << run->Output();
    }
    const Texts held = run->Reported("publish");
    ASSERT_EQ(held.size(), 1u) << run->Output();
    const std::string temporary = held[0];
    const std::string final = temporary.substr(0, temporary.size() - std::string(".incomplete").size());
    // The file held is the whole database, under its temporary name.
    EXPECT_EQ(Sqlite3(temporary, "SELECT count(*) FROM \\\"Order Details\\\";"), "2155\n");
    c.act(temporary);
    ASSERT_TRUE(WriteWholeFile(gate, "go"));
    EXPECT_EQ(run->Finish(), 16) << run->Output();

    std::string says = c.says;
    if (const std::size_t at = says.find("PATH"); at != std::string::npos) says.replace(at, 4, temporary);
    const std::string head = "Saving process failed: the repaired database could not be given its name. ";
    const std::string message = Starting(run->Reported("message"), "Saving process failed");
    EXPECT_EQ(message, head + says) << run->Output();
    EXPECT_EQ(Starting(run->Reported("log"), "Saving process failed"), message);
    EXPECT_FALSE(fs::exists(fs::symlink_status(final)));
    EXPECT_EQ(NamesIn(fs::path(temporary).parent_path().string()), c.left);
    if (!c.othersFile.empty()) {
      EXPECT_EQ(ReadWholeFile(temporary), c.othersFile);
    }
  }
}

// SQLite's temporary folder of the system is a small disk; the repaired database's folder has
// room. The index over a large table, whose sorting SQLite spills to temporary files, is built
// there, and the save completes.
TEST_P(SaveFilesE2e, TheSaveCompletesWhenSqlitesTemporaryFolderIsSmall) {
  if (!Sqlite3Runs()) GTEST_SKIP() << "the sqlite3 program is not here";
  const std::string small = files.File("small");
  fs::create_directory(small);
  TinyFileSystem tiny(small, "64k");
  if (!tiny.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (" << tiny.Why() << ")";
  environment["SQLITE_TMPDIR"] = small;

  // A table of 100,000 rows whose indexed text keys take about 24 MB, more than the engine's page
  // cache, listed by the file's catalog.
  constexpr int kRows = 100000;
  SyntheticDatabase db(4);
  db.AddBlankPage();
  ASSERT_EQ(db.AddCatalog({{2, u"MSysObjects"}, {4, u"Keys"}}), 2);
  std::vector<SyntheticRow> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const std::string digits = std::to_string(i);
    std::u16string key(digits.begin(), digits.end());
    key.resize(120, u'k');
    rows.push_back(SyntheticRow{{I32Bytes(i), db.TextValue(key)}, false});
  }
  ASSERT_EQ(db.AddTable(u"Keys", {{u"Id", 4}, {u"Key", 10}}, rows, {PhysicalIndexSpec{{1}, 0, 1923}},
                        {LogicalIndexSpec{0, 0, u"byKey", std::nullopt}}),
            4);
  rows.clear();
  const std::string path = db.Write();
  ASSERT_FALSE(path.empty());
  const std::string chosen = files.File("out");
  fs::create_directory(chosen);

  Texts steps = OpenSteps(path);
  steps.insert(steps.end(), {"click Save", "chooser " + chosen, "wait-log Saving process", "wait-idle"});
  if (!RunAndClose(steps, std::chrono::seconds(300))) {
    GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  }
  const std::string message = Starting(run->Reported("message"), "Saving process");
  EXPECT_EQ(message.rfind("Saving process completed.", 0), 0u) << message;
  EXPECT_NE(message.find(" 1 index,"), std::string::npos) << message;
  const std::string database = chosen + "/SYNTHETIC.MDB/Rep_SYNTHETIC.sqlite";
  EXPECT_EQ(Sqlite3(database, "PRAGMA integrity_check;"), "ok\n");
  EXPECT_EQ(Sqlite3(database, "SELECT count(*) FROM Keys INDEXED BY \\\"Keys.byKey\\\";"),
            std::to_string(kRows) + "\n");
  // No temporary file is left behind, on the small disk or beside the database.
  EXPECT_TRUE(fs::is_empty(small));
  EXPECT_EQ(NamesIn(chosen + "/SYNTHETIC.MDB"), Texts{"Rep_SYNTHETIC.sqlite"});
}

// Save into a folder on a file system mounted read-only, and Log into a file there: each is
// refused with the path and the cause, and the window goes on as before.
TEST_P(SaveFilesE2e, SaveAndLogFailuresNameTheirCause) {
  const std::string disk = files.File("disk");
  fs::create_directory(disk);
  TinyFileSystem tiny(disk, "64k");
  if (!tiny.Mounted() || !tiny.MakeReadOnly()) {
    GTEST_SKIP() << "no read-only file system can be mounted here (" << tiny.Why() << ")";
  }
  const std::string source = Copy("jet3/nwind.mdb", "nwind.mdb");
  Texts steps = OpenSteps(source);
  steps.insert(steps.end(), {"click Save", "chooser " + disk, "wait-idle", "click Log", "chooser " + disk + "/run.txt",
                             "wait-idle", "click Log", "chooser-cancel", "wait-idle"});
  if (!RunAndClose(steps)) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const Texts messages = run->Reported("message");
  ASSERT_EQ(messages.size(), 5u) << run->Output();
  EXPECT_EQ(messages[1], "Please select valid folder path. " + disk + ": read-only file system.");
  EXPECT_EQ(messages[2], "Please select valid path to save log file. " + disk + "/run.txt: read-only file system.");
  // A cancelled chooser names nothing.
  EXPECT_EQ(messages[3], "Please select valid path to save log file.");
  EXPECT_TRUE(fs::is_empty(disk));
}

INSTANTIATE_TEST_SUITE_P(WindowSystems, SaveFilesE2e, ::testing::Values("offscreen", "xcb"),
                         RealProgramTest::WindowSystemName);

}  // namespace
