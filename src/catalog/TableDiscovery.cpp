#include "catalog/TableDiscovery.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "catalog/CatalogColumns.h"
#include "catalog/CellValues.h"
#include "catalog/SystemTables.h"
#include "reader/DefinitionPages.h"
#include "reader/RowCursor.h"
#include "reader/UsageMap.h"

namespace catalog {

namespace {

constexpr char16_t kScanningDefinitionPagesLine[] = u"Currently scanning data definition pages...";
constexpr char16_t kSearchingTablesLine[] = u"Searching for Tables...";
constexpr char16_t kListingTablesLine[] = u"Listing tables...";

bool IsSystemName(const std::u16string& name) { return name.compare(0, 4, systables::kSystemPrefix) == 0; }

bool IsCatalogColumnCount(std::size_t n) {
  const auto& counts = systables::kCatalogColumnCounts;
  return std::find(counts.begin(), counts.end(), n) != counts.end();
}

}  // namespace

TableDiscovery::TableDiscovery(reader::MdbParent& reader, CatalogLink& link, bool showSystemTables, Catalog& catalog,
                               reader::TableDefPageList& census)
    : m_reader(reader), m_link(link), m_showSystemTables(showSystemTables), m_catalog(catalog), m_census(census) {}

void TableDiscovery::TakeCensus() {
  m_catalog.tables.clear();
  m_listed.clear();
  m_census.reset();
  m_link.LogLine(kScanningDefinitionPagesLine);
  m_census = m_reader.ScanPages();
}

void TableDiscovery::AddTable(std::int32_t page, std::u16string name) {
  for (auto it = m_listed.find(name); it != m_listed.end(); it = m_listed.find(name)) {
    // The same table met again (same name, same page) is listed once.
    if (it->second == page) return;
    name += u"_Copy";
  }
  m_listed.emplace(name, page);
  m_catalog.tables.push_back(TableEntry{page, std::move(name)});
}

void TableDiscovery::TakeCatalogRow(reader::Row& cells, std::int32_t rowPage, const CatalogColumns& columns,
                                    Listing listing) {
  std::u16string name = CellDisplayText(m_reader, columns.name, &cells, rowPage);
  if (listing == Listing::Search) name = std::u16string(TrimWide(name));
  const std::int32_t id = ReadCellNumber(CellDisplayText(m_reader, columns.id, &cells, rowPage));
  const std::int32_t type = ReadCellNumber(CellDisplayText(m_reader, columns.type, &cells, rowPage));
  m_catalogRead = true;
  m_namedPages.insert(id);
  if (type == systables::kTableType) m_tableRowPages.insert(id);
  if (name == systables::kQueriesTableName || name == systables::kRelationshipsTableName) {
    EngineTableRows& rows = m_engineRows[name];
    if (columns.flags < 0) {
      rows.unflagged.push_back(id);
    } else {
      const auto flags =
          static_cast<std::uint32_t>(ReadCellNumber(CellDisplayText(m_reader, columns.flags, &cells, rowPage)));
      ((flags & systables::kEngineObjectFlag) != 0 ? rows.engine : rows.others).push_back(id);
    }
  }
  m_pending.push_back(PendingRow{std::move(name), id, type});
}

void TableDiscovery::ResolvePendingRows() {
  for (PendingRow& row : m_pending) {
    // A row without a name can be neither listed nor named.
    if (row.name.empty()) continue;
    if (IsSystemName(row.name) && !m_showSystemTables) continue;
    // A stopped scan loads no more definitions: it lists what the rows it read name as
    // definition pages, unchecked, and names no loss (only a scan that ran to its end can).
    if (m_link.StopRequested()) {
      if (row.id >= systables::kCatalogPage && static_cast<std::uint64_t>(row.id) < m_reader.PageCount() &&
          m_reader.IsTableDefinitionPage(row.id)) {
        AddTable(row.id, std::move(row.name));
      }
      continue;
    }
    // The Id of a table names its definition page (one whose type byte is damaged too, as the
    // census recognised it) whose columns read; anything else is no table.
    if (DefinitionReadable(row.id)) {
      AddTable(row.id, std::move(row.name));
      continue;
    }
    // A table the catalog names that cannot be read: its rows are lost with it.
    if (row.type != systables::kTableType || !m_lost.emplace(row.name, row.id).second) continue;
    CatalogLoss loss;
    loss.kind = CatalogLoss::Kind::Table;
    loss.name = row.name;
    loss.page = row.id;
    loss.why = WhyUnreadable(row.id);
    m_catalog.losses.push_back(std::move(loss));
  }
  m_pending.clear();
}

bool TableDiscovery::DefinitionReadable(std::int32_t page) {
  if (page < systables::kCatalogPage || static_cast<std::uint64_t>(page) >= m_reader.PageCount()) return false;
  auto it = m_definitions.find(page);
  if (it == m_definitions.end()) {
    std::optional<std::vector<reader::IndexInfo>> indexes;
    if (m_reader.IsTableDefinitionPage(page)) {
      bool readable = false;
      std::vector<reader::IndexInfo> read = m_reader.ReadIndexes(page, &readable);
      if (readable) indexes = std::move(read);
    }
    it = m_definitions.emplace(page, std::move(indexes)).first;
  }
  return it->second.has_value();
}

std::u16string TableDiscovery::WhyUnreadable(std::int32_t page) {
  const std::u16string number = base::NumberText(page);
  if (page < systables::kCatalogPage) return u"its catalog row names no page for its definition (Id " + number + u")";
  std::u16string why;
  if (static_cast<std::uint64_t>(page) >= m_reader.PageCount()) {
    why = u"its definition page " + number + u" lies past the end of the file";
  } else if (!m_reader.ReadPage(page)) {
    why = u"its definition page " + number + u" cannot be read";
  } else if (reader::AllZero(m_reader.Page())) {
    why = u"its definition page " + number + u" is zeroed";
  } else if (m_reader.IsTableDefinitionPage(page)) {
    why = u"its definition at page " + number + u" cannot be read";
  } else {
    why = u"its definition page " + number + u" is not a table definition";
  }
  // The rows may still be in the file, on pages that name the lost definition.
  if (const std::size_t owned = m_reader.CensusPagesOwnedBy(page); owned > 0) {
    why += owned == 1 ? u" (1 data page still names it as its owner)"
                      : u" (" + base::GroupedNumberText(owned) + u" data pages still name it as their owner)";
  }
  return why;
}

void TableDiscovery::SettleEngineTables() {
  struct EngineTable {
    const char16_t* name;
    std::int32_t fallbackPage;
    std::int32_t Catalog::*page;
    const char16_t* what;
  };
  const EngineTable tables[] = {
      {systables::kQueriesTableName, systables::kQueriesFallbackPage, &Catalog::queriesTablePage, u"saved queries"},
      {systables::kRelationshipsTableName, systables::kRelationshipsPage, &Catalog::relationshipsTablePage,
       u"relationships"},
  };
  for (const EngineTable& table : tables) {
    const auto found = m_engineRows.find(table.name);
    if (found == m_engineRows.end()) continue;
    const EngineTableRows& rows = found->second;
    // The rows the engine's flag marks; where the catalog keeps no flags, every row of the name
    // that no flagged catalog marks as a user's.
    std::vector<std::int32_t> candidates = rows.engine;
    if (candidates.empty()) {
      for (const std::int32_t page : rows.unflagged) {
        if (std::find(rows.others.begin(), rows.others.end(), page) == rows.others.end()) candidates.push_back(page);
      }
    }
    std::int32_t page = candidates.empty() ? 0 : -1;
    for (const std::int32_t candidate : candidates) {
      if (m_reader.IsTableDefinitionPage(candidate)) {
        page = candidate;
        break;
      }
    }
    m_catalog.*table.page = page;
    // A user table of the name takes no part in what is read from the engine's.
    std::set<std::int32_t> logged;
    for (const std::int32_t other : rows.others) {
      if (other == page || !logged.insert(other).second) continue;
      m_link.LogLine(u"Table \"" + std::u16string(table.name) + u"\" (page " + base::NumberText(other) +
                     u") is a user table, not the engine's table of that name: the " + table.what +
                     u" are read from the engine's table (page " +
                     base::NumberText(page > 0 ? page : table.fallbackPage) + u").");
    }
  }
}

void TableDiscovery::SearchCatalogTable() {
  TakeCensus();
  if (!m_census) return;
  m_link.LogLine(kSearchingTablesLine);

  const std::vector<std::int32_t> census = *m_census;
  std::uint32_t rowCount = 0;
  // From the last definition down to the second: the first is the catalog's own page.
  for (std::size_t i = census.size(); i-- > 1 && !m_link.StopRequested();) {
    const std::int32_t page = census[i];
    if (!m_reader.LoadTableDef(page)) continue;
    const auto n = static_cast<std::size_t>(m_reader.ColumnCount());
    rowCount = m_reader.DefinitionRowCount();
    if (!IsCatalogColumnCount(n)) continue;
    CatalogColumns columns;
    columns.name = m_reader.NameColumnIndex(page);
    columns.id = m_reader.IdColumnIndex(page);
    columns.type = m_reader.TypeColumnIndex(page);
    if (columns.name < 0 || columns.id < 0 || columns.type < 0) continue;
    columns.flags = m_reader.FlagsColumnIndex(page);

    // A copy of the catalog lists the catalog itself; a user table that merely has Name, Id
    // and Type columns does not, and its rows name no tables.
    bool listsCatalog = false;
    for (reader::RowCursor cursor(m_reader, page); !listsCatalog && !m_link.StopRequested() && cursor.Next();) {
      if (cursor.Deleted()) continue;
      reader::Row& cells = cursor.Cells();
      const std::u16string name(TrimWide(CellDisplayText(m_reader, columns.name, &cells, cursor.Page())));
      const std::int32_t id = ReadCellNumber(CellDisplayText(m_reader, columns.id, &cells, cursor.Page()));
      listsCatalog = name == systables::kCatalogName && id == systables::kCatalogPage;
    }
    if (!listsCatalog) continue;

    m_link.SetProgressPos(0);
    m_link.SetProgressRange(0, rowCount);
    std::uint64_t counter = 0;
    for (reader::RowCursor cursor(m_reader, page); !m_link.StopRequested() && cursor.Next();) {
      if (cursor.Deleted()) continue;
      m_link.SetProgressPos(static_cast<std::uint32_t>(++counter));
      TakeCatalogRow(cursor.Cells(), cursor.Page(), columns, Listing::Search);
    }
    break;
  }
  m_searchRowCount = rowCount;
  ResolvePendingRows();
  if (!m_catalog.tables.empty()) m_link.SetProgressPos(rowCount);
}

void TableDiscovery::ListTablesFromCatalog() {
  if (!m_census) return;
  // The progress range is the row count of the definition the search loaded last.
  const std::uint32_t rowCount = m_searchRowCount.value_or(m_reader.DefinitionRowCount());
  m_link.SetProgressPos(0);
  m_link.SetProgressRange(0, rowCount);
  m_link.LogLine(kSearchingTablesLine);

  const CatalogColumns columns = LookUpCatalogColumns(m_reader);
  std::uint64_t counter = 0;
  for (reader::RowCursor cursor(m_reader, systables::kCatalogPage); !m_link.StopRequested() && cursor.Next();) {
    // A deleted catalog row names an object that is gone (or an old version of one).
    if (cursor.Deleted()) continue;
    m_link.SetProgressPos(static_cast<std::uint32_t>(++counter));
    TakeCatalogRow(cursor.Cells(), cursor.Page(), columns, Listing::Catalog);
  }
  ResolvePendingRows();
  // A name the catalog also lists at a page that reads is not lost: the row that named it
  // elsewhere is an old one.
  std::erase_if(m_catalog.losses, [&](const CatalogLoss& loss) { return m_listed.count(loss.name) != 0; });
  SettleEngineTables();
  ListUnnamedDefinitions();
  CollectIndexes();
  NameBlankTables();
  m_link.SetProgressPos(rowCount);
}

void TableDiscovery::ListUnnamedDefinitions() {
  m_unnamedListed.clear();
  if (!m_census || m_link.StopRequested()) return;
  // A definition that starts a table and that no live catalog row names is the table of a
  // catalog row that damage took (a deleted row naming it is no proof that it was dropped: an
  // older version of a live row may survive where the live row was lost): listed as Advanced
  // Mode lists it, so that its rows are not lost on the default road. The catalog's own
  // definition is listed through the catalog's rows.
  const auto continuations = ContinuationPages(m_reader, *m_census);
  for (const std::int32_t page : *m_census) {
    if (m_link.StopRequested()) break;
    if (page == systables::kCatalogPage || continuations.count(page) != 0) continue;
    if (m_catalogRead && m_namedPages.count(page) != 0) continue;
    // The engine's own tables, by their definitions' table type, only when they are asked for.
    if (!m_showSystemTables) {
      const auto facts = reader::ReadTableHeaderFacts(m_reader, page);
      if (facts && facts->systemTable) continue;
    }
    const std::u16string name = u"Table " + base::NumberText(page);
    AddTable(page, name);
    m_unnamedListed.push_back(m_catalog.tables.back().name);
  }
}

void TableDiscovery::CollectIndexes() {
  // Each definition once, as its row was resolved, whatever names it is listed under.
  for (const TableEntry& entry : m_catalog.tables) {
    if (entry.page <= 0 || m_catalog.indexes.count(entry.page) != 0) continue;
    // A definition may be loaded for each: a stop ends the pass between two of them (the
    // tables left keep no indexes, as the scan that was stopped lists no more of anything).
    if (m_link.StopRequested()) break;
    const auto read = m_definitions.find(entry.page);
    m_catalog.indexes[entry.page] =
        read != m_definitions.end() && read->second ? *read->second : m_reader.ReadIndexes(entry.page);
  }
}

void TableDiscovery::NameBlankTables() {
  for (std::size_t m = 0; m < m_catalog.tables.size(); ++m) {
    TableEntry& entry = m_catalog.tables[m];
    if (TrimWide(entry.name).empty()) entry.name = u"RecoveredTable_" + base::NumberText(static_cast<long long>(m));
  }
}

void TableDiscovery::ListTablesFromDefinitionPages() {
  TakeCensus();
  const std::vector<std::int32_t> census = m_census ? *m_census : std::vector<std::int32_t>{};
  const auto n = static_cast<std::uint32_t>(census.size());
  m_link.SetProgressPos(0);
  m_link.SetProgressRange(0, n);
  m_link.LogLine(kListingTablesLine);

  // The later pages of a long definition start no table.
  const auto continuations = ContinuationPages(m_reader, census);
  for (std::size_t i = 0; i < census.size() && !m_link.StopRequested(); ++i) {
    m_link.SetProgressPos(static_cast<std::uint32_t>(i));
    const std::int32_t page = census[i];
    if (continuations.count(page) != 0) continue;
    m_catalog.tables.push_back(TableEntry{page, u"Table " + base::NumberText(page)});
  }
  m_link.SetProgressPos(n);
}

std::size_t TableDiscovery::DefinitionCount() {
  if (!m_census) return 0;
  const auto continuations = ContinuationPages(m_reader, *m_census);
  return static_cast<std::size_t>(std::count_if(m_census->begin(), m_census->end(),
                                                [&](std::int32_t page) { return continuations.count(page) == 0; }));
}

}  // namespace catalog
