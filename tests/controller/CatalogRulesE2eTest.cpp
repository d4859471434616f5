// The rules by which a scan takes tables from the catalog, on small files made here: a name met
// at several pages, the same row met twice, a deleted row, a name of blanks, an Id that names no
// table definition; a copy of the catalog found among the definitions, and a user table shaped
// like the catalog that is not one; in Advanced Mode, a definition spread over several pages.
#include <gtest/gtest.h>

#include "RecoveryRoad.h"
#include "support/Layers.h"
#include "support/writer/SyntheticDatabase.h"
#include "support/writer/SyntheticSystemTables.h"

namespace {

class CatalogRules : public ::testing::TestWithParam<int> {};

TEST_P(CatalogRules, TablesAreTakenFromLiveRowsOnceEachUnderAFreeName) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();  // 1: the catalog's definition lands at page 2
  // Pages as they come: the catalog's definition and its data page, then the tables.
  const std::int32_t catalog = 2, a = 4, b = 5, c = 6, d = 7, e = 8, f = 9;
  const std::int32_t userTables[] = {a, b, c, d, e, f};
  ASSERT_EQ(db.AddTable(u"MSysObjects", kThreeColumnCatalogColumns,
                        ThreeColumnCatalogRows(db, {{catalog, u"MSysObjects"},
                                                    {a, u"N"},
                                                    {b, u"N"},
                                                    {c, u"N"},
                                                    {a, u"N"},             // the same table met again
                                                    {d, u"Gone", true},    // a deleted row
                                                    {e, u"   "},           // a name of blanks
                                                    {3, u"Data"},          // a data page, no definition
                                                    {9999, u"Beyond"}})),  // past the file
            catalog);
  for (const std::int32_t page : userTables) ASSERT_EQ(db.AddTable(u"t", {{u"x", 4}}, {}), page);
  // A copy of the catalog (it lists the catalog itself), then a user table shaped like one; the
  // search meets the user table first, as it walks the definitions from the last.
  db.AddTable(u"Copy", kThreeColumnCatalogColumns,
              ThreeColumnCatalogRows(db, {{catalog, u"MSysObjects"}, {f, u"Found"}}));
  db.AddTable(u"Items", kThreeColumnCatalogColumns, ThreeColumnCatalogRows(db, {{a, u"Phantom"}, {b, u"Phantom2"}}));
  const std::string path = db.Write();
  ASSERT_FALSE(path.empty());

  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path));
  // The copy's table comes first (the search runs before the catalog is read); "N" keeps its
  // name and the later tables of that name take "_Copy"; the blank name is named by its place;
  // the definitions no live row names come last, by their pages.
  const std::vector<std::u16string> listed{u"Found",   u"N",        u"N_Copy",  u"N_Copy_Copy", u"RecoveredTable_4",
                                           u"Table 7", u"Table 10", u"Table 12"};
  std::vector<std::u16string> topDown(listed.rbegin(), listed.rend());
  EXPECT_EQ(road.RootChildren(u"Tables"), topDown);
  const std::vector<std::int32_t> pages{f, a, b, c, e, d, 10, 12};
  ASSERT_EQ(road.frame.TableEntries().size(), pages.size());
  for (std::size_t k = 0; k < pages.size(); ++k) {
    EXPECT_EQ(road.frame.TableEntries()[k].page, pages[k]);
    EXPECT_EQ(road.frame.TableEntries()[k].name, listed[k]);
  }
}

TEST_P(CatalogRules, AdvancedModeListsADefinitionOverSeveralPagesOnce) {
  SyntheticDatabase db(GetParam());
  std::vector<SyntheticColumn> wide;
  for (int k = 0; k < 160; ++k) wide.push_back({u"a rather long column name " + U16(std::to_string(k)), 10});
  const std::int32_t first = db.AddTable(u"Wide", wide, {});
  const std::int32_t next = db.AddTable(u"Narrow", {{u"x", 4}}, {});
  ASSERT_GT(next, first + 1);  // the wide definition took more than one page
  const std::string path = db.Write();
  ASSERT_FALSE(path.empty());

  RecoveryRoad road;
  ASSERT_TRUE(road.Open(path, FileSettingsDialog::kAdvancedMode));
  EXPECT_EQ(road.RootChildren(u"Tables"),
            (std::vector<std::u16string>{U16("Table " + std::to_string(next)), U16("Table " + std::to_string(first))}));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, CatalogRules, ::testing::Values(3, 4));

}  // namespace
