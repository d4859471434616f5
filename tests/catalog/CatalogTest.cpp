// The catalog's rules on values, on small files made here: which tables the catalog names and
// under which names (a name at several pages, a row met twice, deleted rows, blank names, Ids
// of no definition, a copy of the catalog, a table only shaped like one, the engine's own
// tables), Advanced Mode's listing, each table's indexes, the saved queries with their rows
// grouped by ObjectId, the relationships, the log lines in their order and a stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "catalog/CatalogScan.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "support/Layers.h"
#include "support/writer/SyntheticDatabase.h"
#include "support/writer/SyntheticSystemTables.h"

namespace {

std::u16string U16(const std::string& s) { return base::Utf8ToUtf16(s); }

// Records what the catalog reports; asks for a stop from the start when told to.
class RecordingLink : public CatalogLink {
 public:
  bool StopRequested() const override { return stop; }
  void SetProgressPos(std::uint32_t pos) override { lastPos = pos; }
  void SetProgressRange(std::uint32_t, std::uint32_t) override {}
  void LogLine(const std::u16string& line) override { log.push_back(line); }

  bool stop = false;
  std::uint32_t lastPos = 0;
  std::vector<std::u16string> log;
};

std::vector<std::u16string> Names(const Catalog& catalog) {
  std::vector<std::u16string> names;
  for (const TableEntry& entry : catalog.tables) names.push_back(entry.name);
  return names;
}

std::vector<std::int32_t> Pages(const Catalog& catalog) {
  std::vector<std::int32_t> pages;
  for (const TableEntry& entry : catalog.tables) pages.push_back(entry.page);
  return pages;
}

class CatalogRules : public ::testing::TestWithParam<int> {
 protected:
  CatalogScan Read(SyntheticDatabase& db, CatalogOptions options = {}) {
    m_reader = db.Open();
    EXPECT_NE(m_reader, nullptr);
    if (!m_reader) return {};
    return ReadCatalog(*m_reader, link, options);
  }

  RecordingLink link;
  std::unique_ptr<MdbParent> m_reader;
};

TEST_P(CatalogRules, TablesAreTakenFromLiveRowsOnceEachUnderAFreeName) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();  // 1: the catalog's definition lands at page 2
  const std::int32_t catalog = 2, a = 4, b = 5, c = 6, d = 7, e = 8, f = 9;
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{catalog, u"MSysObjects"},
                                         {a, u"N"},
                                         {b, u"N"},
                                         {c, u"N"},
                                         {a, u"N"},             // the same table met again
                                         {d, u"Gone", true},    // a deleted row
                                         {e, u"   "},           // a name of blanks
                                         {3, u"Data"},          // a data page, no definition
                                         {9999, u"Beyond"},     // past the file
                                         {-4, u"Negative"}})),  // no page at all
            catalog);
  for (const std::int32_t page : {a, b, c, d, e, f}) ASSERT_EQ(db.AddTable(u"t", {{u"x", 4}}, {}), page);
  // A copy of the catalog (it lists the catalog itself), then a user table shaped like one; the
  // search meets the user table first, as it walks the definitions from the last.
  db.AddTable(u"Copy", kThreeColumnCatalogColumns,
              ThreeColumnCatalogRows(db, {{catalog, u"MSysObjects"}, {f, u"Found"}}));
  db.AddTable(u"Items", kThreeColumnCatalogColumns, ThreeColumnCatalogRows(db, {{a, u"Phantom"}, {b, u"Phantom2"}}));

  const CatalogScan scan = Read(db);
  ASSERT_NE(scan.census, nullptr);
  // The copy's table comes first (the search runs before the catalog is read); "N" keeps its
  // name and the later tables of that name take "_Copy"; the blank name is named by its place.
  // The definitions no live row names come last, by their pages: the one only a deleted row
  // names (no proof that it was dropped), the copy and the user table.
  EXPECT_EQ(Names(scan.catalog),
            (std::vector<std::u16string>{u"Found", u"N", u"N_Copy", u"N_Copy_Copy", u"RecoveredTable_4", u"Table 7",
                                         u"Table 10", u"Table 12"}));
  EXPECT_EQ(Pages(scan.catalog), (std::vector<std::int32_t>{f, a, b, c, e, d, 10, 12}));
  EXPECT_EQ(link.log, (std::vector<std::u16string>{u"Currently scanning data definition pages...",
                                                   u"Searching for Tables...", u"Searching for Tables...",
                                                   u"Listing Queries...", u"Listing relationships..."}));
}

TEST_P(CatalogRules, TheEnginesOwnTablesAreListedOnlyWhenAskedFor) {
  struct Case {
    bool showSystemTables;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {{false, {u"Orders"}}, {true, {u"MSysObjects", u"Orders", u"MSysQueries"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showSystemTables);
    SyntheticDatabase db(GetParam());
    db.AddBlankPage();
    ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                          CatalogRows(db, {{2, u"MSysObjects", false, 1, kEngineFlags},
                                           {4, u"Orders"},
                                           {5, u"MSysQueries", false, 1, kEngineFlags}})),
              2);
    ASSERT_EQ(db.AddTable(u"Orders", {{u"x", 4}}, {}), 4);
    ASSERT_EQ(db.AddTable(u"MSysQueries", {{u"x", 4}}, {}), 5);
    CatalogOptions options;
    options.showSystemTables = c.showSystemTables;
    const CatalogScan scan = Read(db, options);
    EXPECT_EQ(Names(scan.catalog), c.names);
    // MSysQueries is found either way, for the saved queries' rows.
    EXPECT_EQ(scan.catalog.queriesTablePage, 5);
  }
}

TEST_P(CatalogRules, EachListedTableCarriesTheIndexesOfItsDefinition) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{2, u"MSysObjects"}, {4, u"Keyed"}, {5, u"Plain"}, {4, u"Again"}})),
            2);
  ASSERT_EQ(db.AddTable(u"Keyed", {{u"id", 4}, {u"code", 10}}, {}, {{{0}, 0x01}, {{1}}},
                        {{0, 0x01, u"PrimaryKey", std::nullopt}, {1, 0, u"ByCode", std::nullopt}}),
            4);
  ASSERT_EQ(db.AddTable(u"Plain", {{u"x", 4}}, {}), 5);

  const CatalogScan scan = Read(db);
  EXPECT_EQ(Names(scan.catalog), (std::vector<std::u16string>{u"Keyed", u"Plain", u"Again"}));
  const std::vector<IndexInfo>& keyed = scan.catalog.IndexesOf(4);
  ASSERT_EQ(keyed.size(), 2u);
  EXPECT_EQ(keyed[0].name, u"PrimaryKey");
  EXPECT_TRUE(keyed[0].isPrimary);
  EXPECT_EQ(keyed[1].name, u"ByCode");
  EXPECT_FALSE(keyed[1].isPrimary);
  EXPECT_TRUE(scan.catalog.IndexesOf(5).empty());
  // A definition listed under two names is read once.
  EXPECT_EQ(scan.catalog.AllIndexes().size(), 2u);
}

TEST_P(CatalogRules, AdvancedModeListsEveryDefinitionOnceUnderItsPage) {
  SyntheticDatabase db(GetParam());
  std::vector<SyntheticColumn> wide;
  for (int k = 0; k < 160; ++k) wide.push_back({u"a rather long column name " + U16(std::to_string(k)), 10});
  const std::int32_t first = db.AddTable(u"Wide", wide, {});
  const std::int32_t next = db.AddTable(u"Narrow", {{u"x", 4}}, {});
  ASSERT_GT(next, first + 1);  // the wide definition took more than one page
  CatalogOptions options;
  options.advancedMode = true;
  const CatalogScan scan = Read(db, options);
  ASSERT_NE(scan.census, nullptr);
  EXPECT_EQ(Names(scan.catalog),
            (std::vector<std::u16string>{U16("Table " + std::to_string(first)), U16("Table " + std::to_string(next))}));
  EXPECT_EQ(Pages(scan.catalog), (std::vector<std::int32_t>{first, next}));
  EXPECT_TRUE(scan.catalog.indexes.empty());
  EXPECT_EQ(link.log, (std::vector<std::u16string>{u"Currently scanning data definition pages...", u"Listing tables...",
                                                   u"Listing Queries...", u"Listing relationships..."}));
}

TEST_P(CatalogRules, SavedQueriesAreListedWithTheirLiveRowsByObjectId) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();
  const std::int32_t queries = 4;
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{2, u"MSysObjects", false, 1, kEngineFlags},
                                         {queries, u"MSysQueries", false, 1, kEngineFlags},
                                         {100, u"Totals", false, 5},
                                         {101, u"Hidden", false, 5, 3},  // kept hidden by the engine
                                         {102, u"", false, 5},           // no name
                                         {103, u"Old", true, 5}})),      // deleted
            2);
  const std::vector<QueryRowSpec> specs = {
      {1, u"", 1, u"", 100},
      {5, u"", 0, u"Orders", 100},
      {6, u"Orders.Total", 0, u"", 100},
      {6, u"Orders.Gone", 0, u"", 100, true},  // an old version of the query
      {255, u"", 255, u"", 100},               // the skip mark, in either field
      {1, u"", 1, u"", 102},
      {5, u"", 0, u"Items", 102},
  };
  ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns, QueryTableRows(db, specs)), queries);

  const CatalogScan scan = Read(db);
  const Catalog& catalog = scan.catalog;
  EXPECT_EQ(catalog.queriesTablePage, queries);
  ASSERT_EQ(catalog.queries.size(), 2u);
  EXPECT_EQ(catalog.queries[0].id, 100);
  EXPECT_EQ(catalog.queries[0].name, u"Totals");
  EXPECT_EQ(catalog.queries[1].id, 102);
  EXPECT_EQ(catalog.queries[1].name, u"Query_1");

  ASSERT_EQ(catalog.queryRows.size(), 2u);
  const std::vector<QueryRow>& totals = catalog.queryRows.at(100);
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0].Attribute, 1);
  EXPECT_EQ(totals[1].Name1, u"Orders");
  EXPECT_EQ(totals[2].Expression, u"Orders.Total");
  EXPECT_EQ(catalog.queryRows.at(102).size(), 2u);
  // The statement is rebuilt from the live rows alone.
  const std::optional<std::u16string> sql = catalog.QuerySql(100);
  ASSERT_TRUE(sql.has_value());
  EXPECT_NE(sql->find(u"Orders.Total"), std::u16string::npos);
  EXPECT_EQ(sql->find(u"Orders.Gone"), std::u16string::npos);
  EXPECT_FALSE(catalog.QuerySql(101).has_value());
}

TEST_P(CatalogRules, RelationshipsAreTheLiveRowsWithAllFiveNames) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{2, u"MSysObjects"}, {7, u"Orders"}, {8, u"Customers"}})),
            2);
  db.AddBlankPage();  // 4
  struct Spec {
    std::int32_t grbit;
    std::int32_t icolumn;
    std::u16string column, table, referencedColumn, referencedTable, name;
    bool deleted = false;
  };
  const std::vector<Spec> specs = {
      {0, 0, u"CustomerID", u"Orders", u"ID", u"Customers", u"CustomersOrders"},
      {4352, 1, u" Second ", u"Orders", u"Other", u"Customers", u"CustomersOrders"},
      {0, 0, u"A", u"B", u"C", u"D", u"Removed", true},  // a relationship that was removed
      {0, 0, u"A", u"B", u"C", u"D", u"   "},            // no name
      {0, 0, u"", u"B", u"C", u"D", u"NoColumn"},
  };
  std::vector<SyntheticRow> rows;
  for (const Spec& s : specs) {
    rows.push_back({{I32Bytes(2), I32Bytes(s.grbit), I32Bytes(s.icolumn), db.TextValue(s.column), db.TextValue(s.table),
                     db.TextValue(s.referencedColumn), db.TextValue(s.referencedTable), db.TextValue(s.name)},
                    s.deleted});
  }
  ASSERT_EQ(db.AddTable(u"MSysRelationships", kRelationshipColumns, rows), 5);
  // The two tables the relationships join: a relationship is kept only where both are listed.
  ASSERT_EQ(db.AddTable(u"Orders", {{u"CustomerID", 4}}, {}), 7);
  ASSERT_EQ(db.AddTable(u"Customers", {{u"ID", 4}}, {}), 8);

  const CatalogScan scan = Read(db);
  const std::vector<RelationshipRecord>& relationships = scan.catalog.relationships;
  ASSERT_EQ(relationships.size(), 2u);
  EXPECT_EQ(relationships[0].name, u"CustomersOrders");
  EXPECT_EQ(relationships[0].table, u"Orders");
  EXPECT_EQ(relationships[0].column, u"CustomerID");
  EXPECT_EQ(relationships[0].referencedTable, u"Customers");
  EXPECT_EQ(relationships[0].referencedColumn, u"ID");
  EXPECT_EQ(relationships[0].ccolumn, 2);
  EXPECT_EQ(relationships[1].column, u"Second");  // names are read trimmed
  EXPECT_EQ(relationships[1].grbit, 4352);
  EXPECT_EQ(relationships[1].icolumn, 1);
}

TEST_P(CatalogRules, AStopBeforeTheScanListsNothingAndStillSaysEachStep) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns, CatalogRows(db, {{2, u"MSysObjects"}, {4, u"T"}})), 2);
  ASSERT_EQ(db.AddTable(u"T", {{u"x", 4}}, {}), 4);
  link.stop = true;
  const CatalogScan scan = Read(db);
  EXPECT_TRUE(scan.catalog.tables.empty());
  EXPECT_TRUE(scan.catalog.queries.empty());
  EXPECT_TRUE(scan.catalog.queryRows.empty());
  EXPECT_TRUE(scan.catalog.relationships.empty());
  EXPECT_EQ(link.log, (std::vector<std::u16string>{u"Currently scanning data definition pages...",
                                                   u"Searching for Tables...", u"Searching for Tables...",
                                                   u"Listing Queries...", u"Listing relationships..."}));
}

// Every live table row of the catalog whose definition cannot be read is a loss, named with
// why; rows of other objects, deleted rows and the engine's tables the options hide are not.
TEST_P(CatalogRules, TablesTheCatalogNamesWhoseDefinitionsCannotBeReadAreLosses) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();
  const std::int32_t catalog = 2, listed = 4, zeroed = 5, empty = 8, hidden = 9;
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{catalog, u"MSysObjects", false, 1, kEngineFlags},
                                         {listed, u"Listed"},
                                         {zeroed, u"Zeroed"},
                                         {3, u"OnData"},                    // the catalog's own data page
                                         {9999, u"Beyond"},                 // past the end of the file
                                         {0, u"NoPage"},                    // no page at all
                                         {empty, u"Empty"},                 // a definition without columns
                                         {hidden, u"MSysGone"},             // an engine's table, hidden
                                         {zeroed, u"Old", true},            // deleted: an old version
                                         {zeroed, u"Form", false, -32768},  // no table
                                         {zeroed, u"Zeroed"}})),            // the same row met again
            catalog);
  ASSERT_EQ(db.AddTable(u"Listed", {{u"x", 4}}, {}), listed);
  ASSERT_EQ(db.Image().AddBlankPage(), zeroed);  // the definition page, zeroed
  // Two data pages still name it as their owner.
  ASSERT_EQ(db.Image().AddDataPage(static_cast<std::uint32_t>(zeroed), {{I32Bytes(1)}}), 6);
  ASSERT_EQ(db.Image().AddDataPage(static_cast<std::uint32_t>(zeroed), {{I32Bytes(2)}}), 7);
  ASSERT_EQ(db.Image().AddTableDefPage(), empty);
  ASSERT_EQ(db.Image().AddBlankPage(), hidden);

  const CatalogScan scan = Read(db);
  EXPECT_EQ(Names(scan.catalog), (std::vector<std::u16string>{u"Listed"}));
  struct Lost {
    std::u16string name;
    std::int32_t page;
    std::u16string why;
  };
  const std::vector<Lost> want = {
      {u"Zeroed", zeroed, u"its definition page 5 is zeroed (2 data pages still name it as their owner)"},
      {u"OnData", 3, u"its definition page 3 is not a table definition"},
      {u"Beyond", 9999, u"its definition page 9999 lies past the end of the file"},
      {u"NoPage", 0, u"its catalog row names no page for its definition (Id 0)"},
      {u"Empty", empty, u"its definition at page 8 cannot be read"},
  };
  ASSERT_EQ(scan.catalog.losses.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(scan.catalog.losses[k].kind, CatalogLoss::Kind::Table);
    EXPECT_EQ(scan.catalog.losses[k].name, want[k].name);
    EXPECT_EQ(scan.catalog.losses[k].page, want[k].page);
    EXPECT_EQ(scan.catalog.losses[k].why, want[k].why);
  }
  // One page past the end is no proof that the file was cut short.
  EXPECT_FALSE(scan.cutShort.has_value());
  EXPECT_TRUE(scan.catalogRead);
}

// The saved queries' and the relationships' tables are the ones the catalog's rows mark as the
// engine's by its flag: a user table of the same name, listed after them, does not take their
// place, and is logged. Relationships are kept only where both tables are listed.
TEST_P(CatalogRules, TheEnginesTablesAreTheRowsItsFlagMarks) {
  for (const bool showSystemTables : {false, true}) {
    SCOPED_TRACE(showSystemTables);
    SyntheticDatabase db(GetParam());
    db.AddBlankPage();
    const std::int32_t queries = 4, relationships = 6, orders = 8, customers = 9, mine = 10, mineToo = 12;
    ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                          CatalogRows(db, {{2, u"MSysObjects", false, 1, kEngineFlags},
                                           {queries, u"MSysQueries", false, 1, kEngineFlags},
                                           {relationships, u"MSysRelationships", false, 1, kEngineFlags},
                                           {orders, u"Orders"},
                                           {customers, u"Customers"},
                                           {100, u"Totals", false, 5},
                                           {mine, u"MSysQueries"},
                                           {mineToo, u"MSysRelationships", false, 1, 2}})),
              2);
    ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns,
                          QueryTableRows(db, {{1, u"", 1, u"", 100}, {5, u"", 0, u"Orders", 100}})),
              queries);
    ASSERT_EQ(db.AddTable(u"MSysRelationships", kRelationshipColumns,
                          {RelationshipRow(db, u"ID", u"Orders", u"Customers", u"CustomersOrders"),
                           RelationshipRow(db, u"ID", u"MSysQueries", u"MSysObjects", u"Engine"),
                           RelationshipRow(db, u"ID", u"Orders", u"Gone", u"GoneOrders")}),
              relationships);
    ASSERT_EQ(db.AddTable(u"Orders", {{u"ID", 4}}, {}), orders);
    ASSERT_EQ(db.AddTable(u"Customers", {{u"ID", 4}}, {}), customers);
    // The user's tables of the engine's names, with rows that would hide the engine's.
    ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns, QueryTableRows(db, {{1, u"", 1, u"", 999}})), mine);
    ASSERT_EQ(
        db.AddTable(u"MSysRelationships", kRelationshipColumns, {RelationshipRow(db, u"ID", u"A", u"B", u"Mine")}),
        mineToo);

    CatalogOptions options;
    options.showSystemTables = showSystemTables;
    const CatalogScan scan = Read(db, options);
    EXPECT_EQ(scan.catalog.queriesTablePage, queries);
    EXPECT_EQ(scan.catalog.relationshipsTablePage, relationships);
    ASSERT_EQ(scan.catalog.queries.size(), 1u);
    EXPECT_EQ(scan.catalog.queryRows.count(100), 1u);
    EXPECT_EQ(scan.catalog.queryRows.count(999), 0u);
    EXPECT_TRUE(scan.catalog.losses.empty());
    std::vector<std::u16string> names;
    for (const RelationshipRecord& r : scan.catalog.relationships) names.push_back(r.name);
    // Between engine's tables only where they are listed; never with a table that is not.
    const std::vector<std::u16string> kept = showSystemTables
                                                 ? std::vector<std::u16string>{u"CustomersOrders", u"Engine"}
                                                 : std::vector<std::u16string>{u"CustomersOrders"};
    EXPECT_EQ(names, kept);
    const std::vector<std::u16string> clash = {
        U16("Table \"MSysQueries\" (page " + std::to_string(mine) +
            ") is a user table, not the engine's table of that name: the saved queries are read from the engine's "
            "table (page 4)."),
        U16("Table \"MSysRelationships\" (page " + std::to_string(mineToo) +
            ") is a user table, not the engine's table of that name: the relationships are read from the engine's "
            "table (page 6)."),
    };
    ASSERT_GE(link.log.size(), 5u);
    EXPECT_EQ(std::vector<std::u16string>(link.log.begin() + 3, link.log.begin() + 5), clash);
    link.log.clear();
  }
}

// A saved query the catalog lists without rows in MSysQueries is named among the losses; it
// stays listed (its statement cannot be rebuilt).
TEST_P(CatalogRules, ASavedQueryWithoutRowsIsALoss) {
  SyntheticDatabase db(GetParam());
  db.AddBlankPage();
  ASSERT_EQ(db.AddTable(u"MSysObjects", kCatalogColumns,
                        CatalogRows(db, {{2, u"MSysObjects", false, 1, kEngineFlags},
                                         {4, u"MSysQueries", false, 1, kEngineFlags},
                                         {100, u"Kept", false, 5},
                                         {101, u"Lonely", false, 5}})),
            2);
  ASSERT_EQ(db.AddTable(u"MSysQueries", kQueryColumns, QueryTableRows(db, {{1, u"", 1, u"", 100}})), 4);
  const CatalogScan scan = Read(db);
  EXPECT_EQ(scan.catalog.queries.size(), 2u);
  ASSERT_EQ(scan.catalog.losses.size(), 1u);
  EXPECT_EQ(scan.catalog.losses[0].kind, CatalogLoss::Kind::SavedQuery);
  EXPECT_EQ(scan.catalog.losses[0].name, u"Lonely");
  EXPECT_EQ(scan.catalog.losses[0].why, u"its rows in MSysQueries could not be found");
}

// A reader that counts the definitions it loads, and a link that asks for a stop from its
// n-th poll on (never for n below 1) and notes how many definitions had been loaded by then.
template <class Base>
class LoadCountingReader final : public Base {
 public:
  bool LoadTableDef(std::int32_t page) override {
    ++loads;
    return Base::LoadTableDef(page);
  }
  int loads = 0;
};

class StopAtPoll : public RecordingLink {
 public:
  StopAtPoll(long n, const int& loads) : m_n(n), m_loads(loads) {}
  bool StopRequested() const override {
    if (++m_polls == m_n) m_loadsAtStop = m_loads;
    return m_n > 0 && m_polls >= m_n;
  }
  long Polls() const { return m_polls; }
  int LoadsAtStop() const { return m_loadsAtStop; }

 private:
  long m_n;
  const int& m_loads;
  mutable long m_polls = 0;
  mutable int m_loadsAtStop = -1;
};

// A stop is answered between two definitions in every phase of a scan of many tables (the
// search for the catalog among the definitions, the catalog's rows, the tables' indexes, the
// saved queries, the relationships): once it is asked for, the scan loads no more definitions
// than one stopped before it began, however many tables the file holds.
TEST_P(CatalogRules, AStopEndsEveryPhaseBetweenTwoDefinitions) {
  constexpr int kTables = 40;
  // Made twice: first to find where the definitions land (the catalog's rows are as long with
  // any page number), then with the catalog naming them.
  std::vector<std::int32_t> pages(kTables, 0);
  std::unique_ptr<SyntheticDatabase> db;
  for (int pass = 0; pass < 2; ++pass) {
    db = std::make_unique<SyntheticDatabase>(GetParam());
    db->AddBlankPage();
    std::vector<CatalogRow> rows = {{2, u"MSysObjects"}};
    for (int k = 0; k < kTables; ++k)
      rows.push_back({pages[static_cast<std::size_t>(k)], U16("T" + std::to_string(k))});
    ASSERT_EQ(db->AddTable(u"MSysObjects", kCatalogColumns, CatalogRows(*db, rows)), 2);
    for (int k = 0; k < kTables; ++k) {
      // Shaped like a copy of the catalog, so that the search looks into each.
      pages[static_cast<std::size_t>(k)] = db->AddTable(U16("T" + std::to_string(k)), kThreeColumnCatalogColumns, {});
    }
  }
  const std::string path = db->Write();
  ASSERT_FALSE(path.empty());
  const auto open = [&]() -> std::unique_ptr<MdbParent> {
    std::unique_ptr<MdbParent> reader;
    if (GetParam() == 3) {
      reader = std::make_unique<LoadCountingReader<Mdb3_Info>>();
    } else {
      reader = std::make_unique<LoadCountingReader<Mdb_Info>>();
    }
    reader->SetDatabaseKey(db->Image().StoredKey());
    EXPECT_TRUE(reader->OpenSourceFile(base::Utf8ToUtf16(path)));
    return reader;
  };
  const auto loadsOf = [&](MdbParent& reader) -> int& {
    if (GetParam() == 3) return static_cast<LoadCountingReader<Mdb3_Info>&>(reader).loads;
    return static_cast<LoadCountingReader<Mdb_Info>&>(reader).loads;
  };

  // The whole scan, to count its polls and loads.
  auto whole = open();
  StopAtPoll never(-1, loadsOf(*whole));
  const CatalogScan all = ReadCatalog(*whole, never, {});
  ASSERT_EQ(all.catalog.tables.size(), static_cast<std::size_t>(kTables));
  ASSERT_GT(loadsOf(*whole), 4 * kTables);
  const long polls = never.Polls();
  whole.reset();  // and the file's lock with it
  // What a scan stopped before it began still loads: the catalog's own columns looked up by
  // each later phase, whatever the number of tables.
  const auto loadsAfterStopAt = [&](long n) {
    auto reader = open();
    StopAtPoll link(n, loadsOf(*reader));
    ReadCatalog(*reader, link, {});
    EXPECT_GE(link.LoadsAtStop(), 0);
    return loadsOf(*reader) - link.LoadsAtStop();
  };
  const int fixed = loadsAfterStopAt(1);
  EXPECT_LT(fixed, kTables);
  for (long n = 2; n <= polls; n += 3) {
    SCOPED_TRACE("stop at poll " + std::to_string(n) + " of " + std::to_string(polls));
    EXPECT_LE(loadsAfterStopAt(n), fixed);
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, CatalogRules, ::testing::Values(3, 4));

}  // namespace
