// The whole repaired database as a user gets it: a scan and a save through the frame's commands,
// then, read back with plain sqlite3, every table's indexes with their columns in key order and
// their unique and primary flags, the relationships with their attributes and sides, and every
// saved query's statement.
#include <filesystem>
#include <set>

#include "CatalogChecks.h"
#include "catalog/QuerySqlBuilder.h"
#include "controller/ExpectedQueries.h"
#include "controller/RecoveryRoad.h"
#include "support/Layers.h"

namespace writertest {
namespace {

class CatalogObjectsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }
  // Scan in Standard Mode and save everything listed.
  void ScanAndSave(RecoveryRoad& road, const std::string& relative) {
    ASSERT_TRUE(road.Open(FixturePath(relative)));
    road.ui.prompts.QueueFolder(U16(out.Path()));
    road.frame.OnCommand(ui::ID_SAVE_DATA);
    ASSERT_TRUE(road.AwaitWorkerEnd());
    ASSERT_TRUE(road.LogLines().back().starts_with(u"Saving process completed. ")) << U8(road.LogLines().back());
  }
  TempDir out;
};

TEST_F(CatalogObjectsRoad, IndexesKeepTheirColumnsInKeyOrderAndTheirFlags) {
  int compared = 0;
  for (const char* relative :
       {"jet3/nwind.mdb", "ace/ASampleDatabase.accdb", "jet3/indexTestV1997.mdb", "jet4/indexTestV2000.mdb",
        "jet3/compIndexTestV1997.mdb", "jet4/compIndexTestV2000.mdb", "jet4/bigIndexTestV2000.mdb"}) {
    SCOPED_TRACE(relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + FixtureFile{relative, 0}.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    ScanAndSave(road, relative);
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    for (const Json& table : (*expected)["tables"].Items()) {
      if (table["system"].AsBool()) continue;
      SCOPED_TRACE(table["name"].AsString());
      const WrittenTable* written = road.frame.SavedNames().BySourceName(table["name"].AsU16());
      ASSERT_NE(written, nullptr);
      const std::vector<IndexShape> saved = SavedIndexes(db, *written);
      EXPECT_EQ(saved,
                WithReferencingSides(ExpectedIndexes(table), road.frame.CurrentCatalog().AllIndexes(), *written));
      compared += static_cast<int>(saved.size());
    }
  }
  EXPECT_GT(compared, 40);
}

TEST_F(CatalogObjectsRoad, NwindsRelationshipsKeepTheirAttributesAndSides) {
  RecoveryRoad road;
  ScanAndSave(road, "jet3/nwind.mdb");
  SqliteFile db(U8(road.frame.SaveResult().databasePath));
  const auto expected = Json::ParseFile(FixturesDir() + "/expected/nwind.mdb.json");
  ASSERT_TRUE(expected);
  const std::set<std::string> want = ExpectedRelationshipLines(*expected);
  const std::set<std::string> saved = SavedRelationshipLines(db);
  EXPECT_EQ(want.size(), 7u);
  EXPECT_EQ(saved, want);
}

TEST_F(CatalogObjectsRoad, EverySavedQueryKeepsItsStatement) {
  for (const char* relative : {"jet3/nwind.mdb", "jet3/queryTestV1997.mdb", "jet4/queryTestV2000.mdb"}) {
    SCOPED_TRACE(relative);
    const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + FixtureFile{relative, 0}.Name() + ".json");
    ASSERT_TRUE(expected);
    RecoveryRoad road;
    ScanAndSave(road, relative);
    SqliteFile db(U8(road.frame.SaveResult().databasePath));
    std::map<std::u16string, std::u16string> stored;
    for (const auto& row : db.Rows("SELECT Name, SQL FROM MSysQueries")) stored[row[0].text] = row[1].text;
    const auto queries = ExpectedSavedQueries(*expected);
    std::size_t listed = 0;
    for (const auto& [name, query] : queries) {
      const auto saved = stored.find(name);
      if (saved == stored.end()) continue;  // a query the catalog keeps hidden is not listed
      SCOPED_TRACE(U8(name));
      ++listed;
      const std::u16string sql = QuerySqlBuilder().BuildQuerySql(query.rows, query.id);
      // A statement the engine refused is kept whole in a placeholder.
      EXPECT_TRUE(saved->second == sql || saved->second == RepairedDatabaseWriter::PlaceholderQuerySql(sql))
          << U8(saved->second);
    }
    EXPECT_EQ(listed, stored.size());
    EXPECT_EQ(listed, road.RootChildren(u"QUERIES").size());
  }
}

}  // namespace
}  // namespace writertest
