#include "catalog/CatalogScan.h"

#include <map>
#include <set>
#include <tuple>

#include "base/NumberText.h"
#include "catalog/QueryRowLoader.h"
#include "catalog/RelationshipReading.h"
#include "catalog/SavedQueryListing.h"
#include "catalog/SystemTables.h"
#include "catalog/TableDiscovery.h"
#include "reader/DamageSink.h"
#include "reader/ModeLoan.h"
#include "reader/UsageMap.h"

namespace catalog {

namespace {

// Gathers what the reader could not read while the scan walks the engine's own tables: each
// row, value or page once, however often a table is walked (the catalog is read by several
// steps). The reader's own sink is lent to it for as long as it lives.
class SystemTableDamage : public reader::DamageSink {
 public:
  explicit SystemTableDamage(reader::MdbParent& reader) : m_reader(reader), m_loan(reader, *this) {}
  SystemTableDamage(const SystemTableDamage&) = delete;
  SystemTableDamage& operator=(const SystemTableDamage&) = delete;

  void ReportDamage(const reader::DamageEvent& event) override {
    // The scan reads no deleted row of these tables.
    if (event.kind == reader::DamageKind::DeletedRowUnreadable) return;
    m_events.emplace(std::tuple(event.tablePage, event.kind, event.page, event.slot, event.column), event);
  }

  // The damage lines of the table defined at page, under its name, with the data pages its usage
  // map names that could not be used (the catalog's own past the end of a file cut short take
  // the rows that name every table on them); none when it read whole.
  std::vector<std::u16string> Lines(std::int32_t page, const std::u16string& name) {
    reader::DamageTally tally;
    for (const auto& [key, event] : m_events) {
      if (std::get<0>(key) == page) tally.ReportDamage(event);
    }
    reader::TableFacts facts;
    facts.mappedPages = reader::UnusableMappedPages(m_reader, page);
    if (tally.Empty() && !facts.mappedPages.Any()) return {};
    // Values are named by the columns of the table's definition.
    m_reader.LoadTableDef(page);
    // The damage met in the rows the scan read; what the definition records of the table as a
    // whole is no question for the scan, which reads only the rows it needs.
    std::vector<std::u16string> lines;
    for (reader::DamageLine& line : reader::DamageLines(tally, facts, name, [&](std::int32_t column) {
           std::u16string text = m_reader.ColumnName(column);
           return text.empty() ? u"Column_" + base::NumberText(column + 1) : text;
         })) {
      lines.push_back(std::move(line.text));
    }
    return lines;
  }

 private:
  reader::MdbParent& m_reader;
  std::map<std::tuple<std::int32_t, reader::DamageKind, std::int32_t, std::int32_t, std::int32_t>, reader::DamageEvent>
      m_events;
  // Last, so that the sink is given back before the events go.
  const reader::ModeLoan m_loan;
};

// The saved queries the catalog lists whose MSysQueries rows are not there: their statements
// cannot be rebuilt.
void NameQueriesWithoutRows(Catalog& catalog) {
  std::set<std::int32_t> named;
  for (const ListedQuery& query : catalog.queries) {
    if (catalog.queryRows.count(query.id) != 0 || !named.insert(query.id).second) continue;
    CatalogLoss loss;
    loss.kind = CatalogLoss::Kind::SavedQuery;
    loss.name = query.name;
    loss.why = u"its rows in MSysQueries could not be found";
    catalog.losses.push_back(std::move(loss));
  }
}

// Keeps the relationships whose two tables are both listed: a relationship of a table that is
// not listed (an engine's table not shown, a table that cannot be read) cannot be saved.
void KeepRelationshipsOfListedTables(Catalog& catalog) {
  std::set<std::u16string> listed;
  for (const TableEntry& table : catalog.tables) listed.insert(table.name);
  std::erase_if(catalog.relationships, [&](const RelationshipRecord& relationship) {
    return listed.count(relationship.table) == 0 || listed.count(relationship.referencedTable) == 0;
  });
}

}  // namespace

CatalogScan ReadCatalog(reader::MdbParent& reader, CatalogLink& link, const CatalogOptions& options) {
  CatalogScan scan;
  SystemTableDamage damage(reader);
  TableDiscovery tables(reader, link, options.showSystemTables, scan.catalog, scan.census);
  if (options.advancedMode) {
    tables.ListTablesFromDefinitionPages();
  } else {
    tables.SearchCatalogTable();
    tables.ListTablesFromCatalog();
  }
  scan.definitions = tables.DefinitionCount();
  scan.catalogRead = tables.CatalogRead();
  if (!options.advancedMode) scan.unnamedDefinitions = tables.UnnamedDefinitionsListed();
  link.LogLine(u"Listing Queries...");
  scan.catalog.queries = ListSavedQueries(reader, link);
  scan.catalog.queryRows = LoadQueryRows(reader, link, scan.catalog.queriesTablePage);
  link.LogLine(u"Listing relationships...");
  scan.catalog.relationships = ReadRelationships(reader, link, scan.catalog.relationshipsTablePage);
  KeepRelationshipsOfListedTables(scan.catalog);
  if (link.StopRequested()) return scan;

  // What was found missing: only a scan that ran to its end can tell.
  NameQueriesWithoutRows(scan.catalog);
  const std::int32_t queriesPage =
      scan.catalog.queriesTablePage < 1 ? systables::kQueriesFallbackPage : scan.catalog.queriesTablePage;
  const std::int32_t relationshipsPage =
      scan.catalog.relationshipsTablePage < 1 ? systables::kRelationshipsPage : scan.catalog.relationshipsTablePage;
  for (const auto& [page, name] : {std::pair{systables::kCatalogPage, systables::kCatalogName},
                                   std::pair{queriesPage, systables::kQueriesTableName},
                                   std::pair{relationshipsPage, systables::kRelationshipsTableName}}) {
    for (std::u16string& line : damage.Lines(page, name)) scan.systemTableDamage.push_back(std::move(line));
  }
  if (scan.census) {
    reader::FileReach reach(reader);
    reach.NoteDefinitions(reader, *scan.census);
    for (const std::int32_t page : tables.TableRowPages()) reach.Note(page);
    scan.cutShort = reach.Verdict();
  }
  return scan;
}

}  // namespace catalog
