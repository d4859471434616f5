// SQLite's temporary files of a database go to the database's own folder, not to the system's
// temporary folder: an index larger than the page cache, whose sorted runs SQLite writes to
// temporary files, is built when the system's temporary folder is full.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "DaoTestSupport.h"
#include "base/NumberText.h"
#include "support/image/TinyFileSystem.h"

namespace daotest {
namespace {

// Rows whose index keys take far more than the engine's page cache (16 MB): 240 bytes of
// UTF-16 text each.
constexpr int kRows = 100000;

std::u16string Key(int i) {
  std::u16string text = base::NumberText(i);
  text.resize(120, u'k');
  return text;
}

// Plain sqlite3 with the engine's page cache, building the same index: it writes its sorted
// runs to the system's temporary folder.
int PlainIndexBuild(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  auto exec = [&](const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); };
  exec("PRAGMA page_size = 16384");
  exec("PRAGMA encoding = 'UTF-16le'");
  exec("PRAGMA cache_size = -16384");
  exec("PRAGMA journal_mode = MEMORY");
  exec("CREATE TABLE t (k TEXT)");
  exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1)", -1, &insert, nullptr);
  for (int i = 0; i < kRows; ++i) {
    const std::u16string key = Key(i);
    sqlite3_bind_text16(insert, 1, key.data(), static_cast<int>(key.size() * 2), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec("COMMIT");
  const int rc = exec("CREATE INDEX ik ON t (k)");
  sqlite3_close(db);
  return rc;
}

TEST(DaoTemporaryFiles, AnIndexLargerThanThePageCacheIsBuiltWhenTheSystemsTemporaryFolderIsFull) {
  TempDir dir;
  const std::string small = dir.File("small");
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  TinyFileSystem tiny(small, "256k");
  if (!tiny.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (" << tiny.Why() << ")";
  // The process's temporary folder for SQLite: the small disk.
  sqlite3_temp_directory = sqlite3_mprintf("%s", small.c_str());

  // Where SQLite chooses the folder, the index cannot be built.
  EXPECT_EQ(PlainIndexBuild(dir.File("plain.db")) & 0xFF, SQLITE_FULL);

  const std::string path = dir.File("Rep_X.sqlite");
  {
    CDaoDatabase db;
    db.Create(U16(path));
    db.Execute(u"CREATE TABLE [t] ([k] text)");
    CDaoRecordset rs(&db);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [t]");
    for (int i = 0; i < kRows; ++i) {
      rs.AddNew();
      rs.SetFieldValue(u"k", Key(i));
      rs.Update();
    }
    rs.Close();
    db.Execute(u"CREATE UNIQUE INDEX [ik] ON [t] ([k])");
    db.Close();
    db.Publish();
  }
  SqliteFile file(path);
  EXPECT_EQ(file.Value("PRAGMA integrity_check").text, u"ok");
  EXPECT_EQ(file.Count("SELECT count(*) FROM t INDEXED BY \"t.ik\""), kRows);
  // The temporary files went, from the small disk and from the database's folder.
  EXPECT_TRUE(std::filesystem::is_empty(small));
  EXPECT_EQ(NamesIn(dir.File("")), (std::vector<std::string>{"Rep_X.sqlite", "plain.db", "small"}));

  sqlite3_free(sqlite3_temp_directory);
  sqlite3_temp_directory = nullptr;
}

}  // namespace
}  // namespace daotest
