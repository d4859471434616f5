// The page census on the real files: every table the catalog names is found, and
// each table's page row counts cover its live rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "FixtureSupport.h"

namespace {

// Tables whose pages count more rows than the table has live ones.
const std::set<std::string> kTablesWithDeadRows = {
    // Rows marked deleted, or stubs left behind by an update that moved the row
    // (row-offset flags 0x4000 / 0xC000 on the table's pages).
    "ASampleDatabase.accdb:MSysObjects",
    "ASampleDatabase.accdb:MSysAccessStorage",
    "indexTestV1997.mdb:MSysObjects",
    "indexTestV1997.mdb:MSysACEs",
    "indexTestV1997.mdb:MSysRelationships",
    "nwind.mdb:MSysObjects",
    "nwind.mdb:MSysACEs",
    "queryTestV1997.mdb:MSysObjects",
    "DateTestDatabase.mdb:MSysAccessStorage",
    "delTestV2000.mdb:Table",
    "indexTestV2000.mdb:MSysObjects",
    "indexTestV2000.mdb:MSysACEs",
    "indexTestV2000.mdb:MSysRelationships",
    "indexTestV2000.mdb:MSysNavPaneGroupCategories",
    "overflowTestV2000.mdb:MSysObjects",
    "overflowTestV2000.mdb:MSysACEs",
    "overflowTestV2000.mdb:Table1",
    "queryTestV2000.mdb:MSysObjects",
    "queryTestV2000.mdb:MSysACEs",
    "testUnicodeCompV2003.mdb:MSysAccessStorage",
    // Rows without a flag that the definition's row count and the engine leave
    // out, on pages the table's usage map lists (82 of 90 and 61 of 64 rows).
    "queryTestV2000.mdb:MSysQueries",
    "testV2000.mdb:MSysACEs",
};

TEST(FixtureCensus, FindsEveryCatalogTableAndItsRows) {
  const auto files = AllFixtureFiles();
  if (files.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    const std::string name = file.Name();
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    const auto& reader = f.reader;
    const auto& list = f.pages;
    const auto& catalog = f.catalog;
    EXPECT_EQ(reader->BaseOffset(), 0);
    EXPECT_NE(std::find(list->begin(), list->end(), 2), list->end());
    EXPECT_FALSE(catalog.empty());
    for (const auto& [table, page] : catalog) {
      EXPECT_NE(std::find(list->begin(), list->end(), page), list->end()) << table << " at page " << page;
    }
    for (const Json& table : (*f.expected)["tables"].Items()) {
      const std::string tableName = table["name"].AsString();
      auto it = catalog.find(tableName);
      if (it == catalog.end()) continue;
      const auto live = static_cast<std::uint64_t>(table["rows"].AsInt());
      const std::uint64_t counted = reader->TableRowCount(it->second);
      EXPECT_GE(counted, live) << tableName;
      if (!kTablesWithDeadRows.count(name + ":" + tableName)) {
        EXPECT_EQ(counted, live) << tableName;
      }
    }
  }
}

// Every table the catalog names gives, walked page by page, as many live rows as
// the independent reader counts: its walk takes the pages of its usage map, not
// pages whose owner field still names it (nwind.mdb's Umsatze: 830 rows on the 51
// pages of its map, not 2,879 on 308 pages; ASampleDatabase.accdb's
// MSysNavPaneObjectIDs: 44, not 88).
TEST(FixtureCensus, EveryTableGivesTheLiveRowsOfItsUsageMap) {
  const auto files = AllFixtureFiles();
  if (files.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  // Rows without a flag that the engine leaves out (see kTablesWithDeadRows).
  const std::map<std::string, std::uint64_t> kUnflaggedRows = {{"queryTestV2000.mdb:MSysQueries", 8},
                                                               {"testV2000.mdb:MSysACEs", 3}};
  std::size_t tables = 0;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    for (const Json& table : (*f.expected)["tables"].Items()) {
      const std::string tableName = table["name"].AsString();
      const auto it = f.catalog.find(tableName);
      if (it == f.catalog.end()) continue;
      ++tables;
      ASSERT_TRUE(f.reader->LoadTableDef(it->second)) << tableName;
      std::uint64_t live = 0;
      for (RowCursor rows(*f.reader, it->second); rows.Next();) live += rows.Deleted() ? 0 : 1;
      const auto extra = kUnflaggedRows.find(file.Name() + ":" + tableName);
      const std::uint64_t more = extra == kUnflaggedRows.end() ? 0 : extra->second;
      EXPECT_EQ(live, static_cast<std::uint64_t>(table["rows"].AsInt()) + more) << tableName;
    }
  }
  EXPECT_GT(tables, 200u);
}

}  // namespace

namespace {

TEST(FixtureCensus, EncodedFilesDecipherPageByPage) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const FixtureFile& file : {FixtureFile{"jet3/db97-enc.mdb", 3}, FixtureFile{"jet4/db-enc.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    const std::string path = dir + "/" + file.relative;
    const std::string stored = ReadWholeFile(path);
    auto reader = OpenFixture(path, file.generation);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->DatabaseKey(), kFirstPageKeyMask);
    ASSERT_NE(reader->ScanPages(), nullptr);
    const auto size = static_cast<std::size_t>(reader->PageSize());
    for (std::int32_t page = 1; static_cast<std::uint64_t>(page) < reader->PageCount(); ++page) {
      ASSERT_TRUE(reader->ReadPage(page));
      const std::string storedPage = stored.substr(static_cast<std::size_t>(page) * size, size);
      const bool neverWritten = storedPage.find_first_not_of('\0') == std::string::npos;
      const std::uint8_t type = reader->Page()[0];
      if (neverWritten) {
        EXPECT_EQ(type, 0) << "page " << page;
      } else {
        EXPECT_TRUE(type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 8 || type == 9)
            << "page " << page << " type " << int(type);
        EXPECT_EQ(reader->Page()[1], 1) << "page " << page;
      }
    }
  }
}

TEST(FixtureCensus, DamagedCopiesAreCountedAsTheirPagesAllow) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const FixtureFile& file : {FixtureFile{"jet3/testV1997.mdb", 3}, FixtureFile{"jet4/testV2000.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    const std::string original = ReadWholeFile(dir + "/" + file.relative);
    const std::string name = std::filesystem::path(file.relative).filename().string();
    auto expected = Json::ParseFile(dir + "/expected/" + name + ".json");
    ASSERT_TRUE(expected);
    const auto catalog = CatalogTables(*expected);
    const std::uint64_t size = file.generation == 3 ? 2048 : 4096;
    const std::uint64_t pages = original.size() / size;

    // 300 bytes of junk in front: pages are counted back from the end of the file.
    auto junk = OpenFileBytes(std::string(300, '\xEE') + original, file.generation);
    ASSERT_NE(junk, nullptr);
    auto junkList = junk->ScanPages();
    ASSERT_NE(junkList, nullptr);
    EXPECT_EQ(junk->BaseOffset(), 300);
    EXPECT_EQ(junk->PageCount(), pages);
    for (const auto& [table, page] : catalog) {
      EXPECT_NE(std::find(junkList->begin(), junkList->end(), page), junkList->end()) << table;
    }

    // Cut in the middle of a page: the header is sound, and the pages before the
    // cut are all there is.
    const std::uint64_t keptPages = pages / 2;
    auto cut = OpenFileBytes(original.substr(0, keptPages * size + size / 2), file.generation);
    ASSERT_NE(cut, nullptr);
    auto cutList = cut->ScanPages();
    ASSERT_NE(cutList, nullptr);
    EXPECT_EQ(cut->BaseOffset(), 0);
    EXPECT_EQ(cut->PageCount(), keptPages);
    for (const auto& [table, page] : catalog) {
      const bool found = std::find(cutList->begin(), cutList->end(), page) != cutList->end();
      EXPECT_EQ(found, static_cast<std::uint64_t>(page) < keptPages) << table;
    }
  }
}

}  // namespace
