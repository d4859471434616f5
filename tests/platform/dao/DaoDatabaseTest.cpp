// Creating, opening and closing a database, and starting and ending the engine.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DaoTestSupport.h"
#include "base/NumberText.h"

namespace daotest {
namespace {

// The count starts from whatever earlier tests left, so each step is checked against that starting
// value rather than against zero.
TEST(DaoEngine, InitAndTermAreCountedAndAnExtraTermDoesNothing) {
  const int before = DaoEngineUsers();
  AfxDaoInit();
  AfxDaoInit();
  EXPECT_EQ(DaoEngineUsers(), before + 2);
  AfxDaoTerm();
  AfxDaoTerm();
  EXPECT_EQ(DaoEngineUsers(), before);
  // An extra Term can only be tried when nobody else was counted; it must leave the count at zero,
  // not push it below.
  if (before == 0) {
    AfxDaoTerm();
    EXPECT_EQ(DaoEngineUsers(), 0);
  }
}

// A default-built exception reports 0; DaoErrorCode gives the code of a CDaoException and 0 for
// any other exception, such as a std::runtime_error.
TEST(DaoEngine, AnExceptionWithoutErrorInformationCountsAsZero) {
  EXPECT_EQ(CDaoException().ErrorCode(), 0);
  EXPECT_EQ(DaoErrorCode(CDaoException(3010, u"x")), 3010);
  EXPECT_EQ(DaoErrorCode(std::runtime_error("other")), 0);
}

TEST(DaoCreate, RecordsTheLocaleAndVersionOptionAndMakesAPlainSqliteFile) {
  struct Case {
    int option;
    const char* version;
  };
  // Option 0 is stored as version "4.0" while the Options entry keeps "0", so the two entries can
  // disagree: for 0 the case expects Version "4.0" and Options "0".
  const Case cases[] = {{dbVersion20, "2.0"}, {dbVersion30, "3.0"}, {dbVersion40, "4.0"}, {0, "4.0"}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Naming each file after its option gives every case its own file in the one folder.
    const std::string path = dir.File("db" + std::to_string(c.option) + ".mdb");
    {
      CDaoDatabase db;
      db.Create(U16(path), dbLangGeneral, c.option);
      EXPECT_TRUE(db.IsOpen());
      db.Close();
      EXPECT_FALSE(db.IsOpen());
    }
    // The file is opened only after the inner scope has closed and destroyed the database object.
    SqliteFile file(path);
    EXPECT_EQ(file.Value("SELECT Value FROM MSysDatabase WHERE Name = 'Locale'").text, dbLangGeneral);
    EXPECT_EQ(file.Value("SELECT Value FROM MSysDatabase WHERE Name = 'Version'").text, U16(c.version));
    EXPECT_EQ(file.Value("SELECT Value FROM MSysDatabase WHERE Name = 'Options'").text, U16(std::to_string(c.option)));
    // These check that the result is an ordinary SQLite file: UTF-16le text, the engine's
    // application id, and a passing integrity check.
    EXPECT_EQ(file.Value("PRAGMA encoding").text, u"UTF-16le");
    EXPECT_EQ(file.Value("PRAGMA application_id").integer, kDaoApplicationId);
    EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
    // The catalog tables exist and are empty; no table of the user's yet.
    for (const char* catalog :
         {"MSysStoredNames", "MSysQueries", "MSysRelationships", "MSysIndexes", "MSysDeletedRows"}) {
      EXPECT_EQ(file.Count(std::string("SELECT count(*) FROM ") + catalog), 0) << catalog;
    }
  }
}

TEST(DaoCreate, RefusesWhateverIsAlreadyAtThePathAndLeavesItAlone) {
  TempDir dir;
  const std::string file = dir.File("taken.mdb");
  std::ofstream(file) << "user data";
  const std::string folder = dir.File("folder.mdb");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string dangling = dir.File("link.mdb");
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dangling.c_str()), 0);

  // A regular file, a folder and a dangling link all count as something already at the path.
  for (const std::string& path : {file, folder, dangling}) {
    SCOPED_TRACE(path);
    CDaoDatabase db;
    EXPECT_EQ(ErrorOf([&] { db.Create(U16(path), dbLangGeneral, dbVersion40); }), DaoErrorDatabaseExists);
    EXPECT_FALSE(db.IsOpen());
  }
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "user data");
  // Create must not follow the dangling link and make its target.
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
}

TEST(DaoCreate, RefusesBadPathsAndOptionsWithoutLeavingAFile) {
  TempDir dir;
  struct Case {
    std::u16string path;
    int option;
    long error;
  };
  // The cases are a missing parent folder, an empty path, a lone surrogate, an embedded NUL, and
  // an option value outside the accepted ones.
  const Case cases[] = {
      {U16(dir.File("missing/db.mdb")), dbVersion40, DaoErrorInvalidPath},
      {u"", dbVersion40, DaoErrorInvalidPath},
      {U16(dir.File("bad")) + u"\xD800.mdb", dbVersion40, DaoErrorInvalidPath},
      {U16(dir.File("nul")) + std::u16string(1, u'\0') + u".mdb", dbVersion40, DaoErrorInvalidPath},
      {U16(dir.File("opt.mdb")), 8, DaoErrorInvalidArgument},
  };
  for (const Case& c : cases) {
    CDaoDatabase db;
    EXPECT_EQ(ErrorOf([&] { db.Create(c.path, dbLangGeneral, c.option); }), c.error);
    EXPECT_FALSE(db.IsOpen());
  }
  // No refused case may leave anything behind in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
}

TEST(DaoCreate, AFileMadeForADatabaseThatCouldNotBeSetUpIsRemovedAgain) {
  TempDir dir;
  const std::string path = dir.File("db.mdb");
  // SQLite cannot make its journal where a folder stands.
  ASSERT_EQ(mkdir((path + ".incomplete-journal").c_str(), 0700), 0);
  CDaoDatabase db;
  EXPECT_NE(ErrorOf([&] { db.Create(U16(path)); }), 0);
  EXPECT_FALSE(db.IsOpen());
  // Neither the final name nor the temporary one may remain after the failed setup.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".incomplete"));
}

TEST(DaoCreate, AFolderWithoutWritePermissionIsRefusedWith3051) {
  // The superuser ignores mode bits, so the refusal could not happen.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  const std::string folder = dir.File("locked");
  // Mode 0500 lets the folder be read and entered but not written.
  ASSERT_EQ(mkdir(folder.c_str(), 0500), 0);
  CDaoDatabase db;
  EXPECT_EQ(ErrorOf([&] { db.Create(U16(folder + "/db.mdb")); }), DaoErrorNoPermission);
}

TEST(DaoCreate, AFileLockedByAnotherConnectionGives3260AndChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("db.mdb");
  CDaoDatabase db;
  db.Create(U16(path));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(EngineFile(path).c_str(), &other), SQLITE_OK);
  // An exclusive transaction on a second connection keeps the engine from writing until it
  // commits.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(ErrorOf([&] { db.Execute(u"Create TABLE  [t]([a] text)"); }), DaoErrorLocked);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The refused table was not made: the same statement now succeeds.
  EXPECT_EQ(ErrorOf([&] { db.Execute(u"Create TABLE  [t]([a] text)"); }), 0);
}

TEST(DaoCreate, ASecondCreateOnAnOpenDatabaseIsRefused) {
  TempDir dir;
  CDaoDatabase db;
  db.Create(U16(dir.File("a.mdb")));
  // The refused second Create must not make b.mdb.
  EXPECT_EQ(ErrorOf([&] { db.Create(U16(dir.File("b.mdb"))); }), DaoErrorInvalidOperation);
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.mdb")));
  // After Close the same object makes another database.
  db.Close();
  db.Create(U16(dir.File("b.mdb")));
  EXPECT_TRUE(db.IsOpen());
}

TEST(DaoCreate, EveryOperationOnAClosedDatabaseFailsWith3420) {
  CDaoDatabase db;
  CDaoRecordset rs(&db);
  CDaoQueryDef qd(&db);
  // A recordset with no database at all counts as closed too.
  CDaoRecordset orphan(nullptr);
  const std::function<void()> operations[] = {
      [&] { db.Execute(u"CREATE TABLE [t] ([a] text)"); },
      [&] { db.CreateRelation(u"r", u"t", u"u", 0, u"a", u"b"); },
      [&] { rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [t]"); },
      [&] { rs.AddNew(); },
      [&] { rs.Update(); },
      [&] { rs.SetFieldValue(u"a", u"x"); },
      [&] { qd.Create(u"q", u"SELECT 1"); },
      [&] { qd.Append(); },
      [&] { orphan.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [t]"); },
  };
  // Each operation must fail with the closed-object error and not with some other error.
  for (const auto& operation : operations) EXPECT_EQ(ErrorOf(operation), DaoErrorObjectClosed);
  // Closing what is not open has no effect.
  EXPECT_EQ(ErrorOf([&] {
              rs.Close();
              db.Close();
              qd.Close();
            }),
            0);
}

TEST(DaoCreate, TheFileIsWrittenUnderATemporaryNameAndNamedOnlyByPublish) {
  TempDir dir;
  const std::string path = dir.File("Rep_X.sqlite");
  CDaoDatabase db;
  db.Create(U16(path));
  // Until Publish, the database lives at the final name plus ".incomplete".
  EXPECT_EQ(db.FilePath(), U16(path + ".incomplete"));
  db.Execute(u"CREATE TABLE [t] ([a] text)");
  CDaoRecordset rs(&db);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [t]");
  rs.AddNew();
  rs.SetFieldValue(u"a", u"kept");
  rs.Update();
  // Publish is refused while the database is still open.
  EXPECT_EQ(ErrorOf([&] { db.Publish(); }), DaoErrorObjectClosed);  // not while it is open
  db.Close();                                                       // closes the recordset too
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_EQ(ErrorOf([&] { rs.AddNew(); }), DaoErrorObjectClosed);
  // Closed, but not yet named: a run that ends here (failed, killed) leaves no
  // file under the final name.
  EXPECT_EQ(NamesIn(dir.File("")), std::vector<std::string>{"Rep_X.sqlite.incomplete"});
  db.Publish();
  EXPECT_EQ(db.FilePath(), U16(path));
  EXPECT_EQ(NamesIn(dir.File("")), std::vector<std::string>{"Rep_X.sqlite"});
  SqliteFile file(path);
  EXPECT_EQ(file.Value("SELECT a FROM t").text, u"kept");
  EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
}

// How many of this process's descriptors are open on the file at path.
int DescriptorsOn(const std::string& path) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == path) ++count;
  }
  return count;
}

// The engine holds one descriptor of the file from Create to Publish (what the file at the
// temporary name must be, and what the sync goes through); nothing else stays open.
TEST(DaoCreate, ASaveOverSeveralCommitsLeavesNoDescriptorOfTheFileOpen) {
  TempDir dir;
  const std::string path = dir.File("Rep_X.sqlite");
  CDaoDatabase db;
  db.Create(U16(path));
  db.Execute(u"CREATE TABLE [t] ([a] long)");
  CDaoRecordset rs(&db);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [t]");
  // Twice the commit size plus one row gives two full commits and one leftover row, so several
  // commits run before Close.
  for (int i = 0; i < 2 * kDaoRowsPerCommit + 1; ++i) {
    rs.AddNew();
    rs.SetFieldValue(u"a", base::NumberText(i));
    rs.Update();
  }
  db.Close();
  // After Close one descriptor stays open on the temporary file; after Publish none stays open on
  // the final name.
  EXPECT_EQ(DescriptorsOn(path + ".incomplete"), 1);
  db.Publish();
  EXPECT_EQ(DescriptorsOn(path), 0);
  SqliteFile file(path);
  EXPECT_EQ(file.Value("SELECT count(*) FROM t").integer, 2 * kDaoRowsPerCommit + 1);
  // A database that is never named lets its file go when it goes.
  {
    CDaoDatabase kept;
    kept.Create(U16(dir.File("Rep_Y.sqlite")));
    kept.Close();
  }
  EXPECT_EQ(DescriptorsOn(dir.File("Rep_Y.sqlite.incomplete")), 0);
}

// The description of the engine error f throws; empty when it throws none.
std::u16string DescriptionOf(const std::function<void()>& f) {
  // Only engine exceptions are caught; any other kind passes through to the caller.
  try {
    f();
  } catch (const CDaoException& e) {
    // An exception with no error information gives a placeholder rather than an empty string, so
    // it can be told apart from "no error".
    return e.m_pErrorInfo ? e.m_pErrorInfo->m_strDescription : u"(no description)";
  }
  return u"";
}

// Another program acts on the file at its temporary name before it is named: replaces it with
// a file or a link of its own, moves it to another name, deletes it. Publish names nothing,
// leaves whatever is there as it is, and says what happened; the engine no longer names a file.
TEST(DaoCreate, PublishNamesOnlyTheFileTheEngineWrote) {
  struct Case {
    const char* what;
    std::function<void(const std::string& temporary, const TempDir& dir)> act;
    const char* says;
    std::vector<std::string> left;  // the folder afterwards
    // A null value means no file of the other program's is left at the temporary name to check.
    const char* othersFile;         // what another program's file left at the temporary name holds
  };
  const Case cases[] = {
      {"replaced by a file of another program",
       [](const std::string& temporary, const TempDir& dir) {
         { std::ofstream(dir.File("other")) << "someone else's"; }
         ASSERT_EQ(std::rename(dir.File("other").c_str(), temporary.c_str()), 0);
       },
       "Another program replaced the repaired database's file with a file of its own while it was written",
       {"Rep_X.sqlite.incomplete"},
       "someone else's"},
      {"replaced by a link to it",
       [](const std::string& temporary, const TempDir& dir) {
         ASSERT_EQ(std::rename(temporary.c_str(), dir.File("moved.sqlite").c_str()), 0);
         ASSERT_EQ(symlink(dir.File("moved.sqlite").c_str(), temporary.c_str()), 0);
       },
       "Another program replaced the repaired database's file with a symbolic link while it was written",
       {"Rep_X.sqlite.incomplete", "moved.sqlite"},
       nullptr},
      {"moved to another name",
       [](const std::string& temporary, const TempDir& dir) {
         ASSERT_EQ(std::rename(temporary.c_str(), dir.File("moved.sqlite").c_str()), 0);
       },
       "Another program moved the repaired database's file to another name while it was written",
       {"moved.sqlite"},
       nullptr},
      {"deleted",
       [](const std::string& temporary, const TempDir&) { ASSERT_EQ(unlink(temporary.c_str()), 0); },
       "Another program deleted the repaired database's file while it was written: the database is lost.",
       {},
       nullptr},
  };
  for (const Case& c : cases) {
    // Each case is run twice: once acting before Publish starts, and once from the hook that
    // Publish calls with the temporary name just before naming it.
    for (const bool atTheLastMoment : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (atTheLastMoment ? ", as the file is to be named" : ", after Close"));
      TempDir dir;
      const std::string path = dir.File("Rep_X.sqlite");
      const std::string temporary = path + ".incomplete";
      CDaoDatabase db;
      db.Create(U16(path));
      db.Execute(u"CREATE TABLE [t] ([a] text)");
      db.Close();
      if (atTheLastMoment) {
        DaoSetPublishHook([&](const std::u16string& named) {
          EXPECT_EQ(named, U16(temporary));
          c.act(temporary, dir);
        });
      } else {
        c.act(temporary, dir);
      }
      const std::u16string said = DescriptionOf([&] { db.Publish(); });
      // The hook is cleared before the second Publish below, so the act does not run again.
      DaoSetPublishHook(nullptr);
      // rfind at position 0 checks that the description starts with the expected text; more may
      // follow.
      EXPECT_EQ(said.rfind(U16(c.says), 0), 0u) << std::string(said.begin(), said.end());
      // Once Publish has failed this way, the database counts as closed and a second Publish is
      // refused.
      EXPECT_EQ(ErrorOf([&] { db.Publish(); }), DaoErrorObjectClosed);
      EXPECT_EQ(NamesIn(dir.File("")), c.left);
      // An empty FilePath shows the engine no longer names any file.
      EXPECT_EQ(db.FilePath(), u"");
      if (c.othersFile != nullptr) {
        std::ifstream in(temporary);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, c.othersFile);
      }
      EXPECT_EQ(DescriptorsOn(temporary), 0);
    }
  }
}

// The records of a table the file holds are those committed: none while the table's creation
// is not committed, the full count once the database is closed.
TEST(DaoCreate, RecordsInFileCountsWhatIsCommitted) {
  TempDir dir;
  CDaoDatabase db;
  db.Create(U16(dir.File("Rep_X.sqlite")));
  db.Execute(u"CREATE TABLE [Orders] ([a] long)");
  // The table's creation is not committed yet, so the file holds no such table and -1 is returned.
  EXPECT_EQ(db.RecordsInFile(u"Orders"), -1);
  CDaoRecordset rs(&db);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Orders]");
  for (int i = 0; i < kDaoRowsPerCommit + 7; ++i) {
    rs.AddNew();
    rs.SetFieldValue(u"a", base::NumberText(i));
    rs.Update();
  }
  // After kDaoRowsPerCommit + 7 rows, one commit of kDaoRowsPerCommit rows has happened and 7 are
  // pending, so only kDaoRowsPerCommit are in the file. The table name matches in any letter case.
  EXPECT_EQ(db.RecordsInFile(u"ORDERS"), kDaoRowsPerCommit);
  db.Close();
  // Close commits the pending 7, and RecordsInFile still answers after Close, before Publish.
  EXPECT_EQ(db.RecordsInFile(u"orders"), kDaoRowsPerCommit + 7);
  // A table the file does not hold gives -1.
  EXPECT_EQ(db.RecordsInFile(u"Customers"), -1);
  SqliteFile file(dir.File("Rep_X.sqlite"));
  EXPECT_EQ(file.Count("SELECT count(*) FROM Orders"), kDaoRowsPerCommit + 7);
}

TEST(DaoCreate, PublishNeverReplacesAFileThatAppearedAtTheFinalName) {
  TempDir dir;
  const std::string path = dir.File("Rep_X.sqlite");
  CDaoDatabase db;
  db.Create(U16(path));
  db.Close();
  { std::ofstream(path) << "someone else's"; }
  // A file that appeared at the final name after Close makes Publish fail with the exists error
  // rather than overwrite it.
  EXPECT_EQ(ErrorOf([&] { db.Publish(); }), DaoErrorDatabaseExists);
  EXPECT_EQ(NamesIn(dir.File("")), (std::vector<std::string>{"Rep_X.sqlite", "Rep_X.sqlite.incomplete"}));
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "someone else's");
  // The database keeps its temporary name, and both files stay as they were.
  EXPECT_EQ(db.FilePath(), U16(path + ".incomplete"));
}

TEST(DaoCreate, FoldersReachedThroughLinksAreUsedButALinkAtTheFileIsNot) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.File("real").c_str(), dir.File("link").c_str()), 0);
  {
    CDaoDatabase db;
    // A folder reached through a link is used as it stands, so the file ends up in "real".
    db.Create(U16(dir.File("link/Rep_X.sqlite")));
    db.Close();
    db.Publish();
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("real/Rep_X.sqlite")));
  // A link planted at the final name counts as a file there; one planted at the
  // temporary name is never written through.
  ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("real/Rep_Y.sqlite").c_str()), 0);
  CDaoDatabase refused;
  // A link at the final name counts as a file there, even though its target does not exist.
  EXPECT_EQ(ErrorOf([&] { refused.Create(U16(dir.File("link/Rep_Y.sqlite"))); }), DaoErrorDatabaseExists);
  ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("real/Rep_Z.sqlite.incomplete").c_str()), 0);
  CDaoDatabase other;
  other.Create(U16(dir.File("link/Rep_Z.sqlite")));
  // A link at the temporary name is passed over: Create picks "Rep_Z.sqlite.2.incomplete" instead
  // of writing through it.
  EXPECT_EQ(other.FilePath(), U16(dir.File("link/Rep_Z.sqlite.2.incomplete")));
  other.Close();
  // Nothing may be created at the link's target.
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
}

}  // namespace
}  // namespace daotest
