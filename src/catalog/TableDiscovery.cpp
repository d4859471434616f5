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

void TableDiscovery::TakeCatalogRow(reader::Row& cells, std::int32_t rowPage, std::int32_t nameColumn,
                                    std::int32_t idColumn, Listing listing) {
  std::u16string name = CellDisplayText(m_reader, nameColumn, &cells, rowPage);
  if (listing == Listing::Search) name = std::u16string(TrimWide(name));
  std::int32_t page = ReadCellNumber(CellDisplayText(m_reader, idColumn, &cells, rowPage));
  m_catalogRead = true;
  m_namedPages.insert(page);
  // The Id of a table names its definition page (one whose type byte is damaged too, as the
  // census recognised it); anything else is no table.
  if (!m_reader.IsTableDefinitionPage(page)) page = -1;
  const bool system = IsSystemName(name);
  if (system && name == systables::kQueriesTableName && (page > 0 || m_catalog.queriesTablePage <= 0)) {
    m_catalog.queriesTablePage = page;
  }
  if (page < systables::kCatalogPage || static_cast<std::uint64_t>(page) > m_reader.PageCount() || name.empty()) {
    return;
  }
  if (system && !m_showSystemTables) return;
  AddTable(page, std::move(name));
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
    const std::int32_t nameColumn = m_reader.NameColumnIndex(page);
    const std::int32_t idColumn = m_reader.IdColumnIndex(page);
    const std::int32_t typeColumn = m_reader.TypeColumnIndex(page);
    if (nameColumn < 0 || idColumn < 0 || typeColumn < 0) continue;

    // A copy of the catalog lists the catalog itself; a user table that merely has Name, Id
    // and Type columns does not, and its rows name no tables.
    bool listsCatalog = false;
    for (reader::RowCursor cursor(m_reader, page); !listsCatalog && !m_link.StopRequested() && cursor.Next();) {
      if (cursor.Deleted()) continue;
      reader::Row& cells = cursor.Cells();
      const std::u16string name(TrimWide(CellDisplayText(m_reader, nameColumn, &cells, cursor.Page())));
      const std::int32_t id = ReadCellNumber(CellDisplayText(m_reader, idColumn, &cells, cursor.Page()));
      listsCatalog = name == systables::kCatalogName && id == systables::kCatalogPage;
    }
    if (!listsCatalog) continue;

    m_link.SetProgressPos(0);
    m_link.SetProgressRange(0, rowCount);
    std::uint64_t counter = 0;
    for (reader::RowCursor cursor(m_reader, page); !m_link.StopRequested() && cursor.Next();) {
      if (cursor.Deleted()) continue;
      m_link.SetProgressPos(static_cast<std::uint32_t>(++counter));
      TakeCatalogRow(cursor.Cells(), cursor.Page(), nameColumn, idColumn, Listing::Search);
    }
    break;
  }
  if (!m_catalog.tables.empty()) m_link.SetProgressPos(rowCount);
}

void TableDiscovery::ListTablesFromCatalog() {
  if (!m_census) return;
  // The progress range is the row count of the definition the search loaded last.
  const std::uint32_t rowCount = m_reader.DefinitionRowCount();
  m_link.SetProgressPos(0);
  m_link.SetProgressRange(0, rowCount);
  m_link.LogLine(kSearchingTablesLine);

  const CatalogColumns columns = LookUpCatalogColumns(m_reader);
  std::uint64_t counter = 0;
  for (reader::RowCursor cursor(m_reader, systables::kCatalogPage); !m_link.StopRequested() && cursor.Next();) {
    // A deleted catalog row names an object that is gone (or an old version of one).
    if (cursor.Deleted()) continue;
    m_link.SetProgressPos(static_cast<std::uint32_t>(++counter));
    TakeCatalogRow(cursor.Cells(), cursor.Page(), columns.name, columns.id, Listing::Catalog);
  }
  CollectIndexes();
  NameBlankTables();
  m_link.SetProgressPos(rowCount);
}

void TableDiscovery::CollectIndexes() {
  // Each definition once, by page ascending, whatever names it is listed under.
  for (const TableEntry& entry : m_catalog.tables) {
    if (entry.page > 0) m_catalog.indexes[entry.page];
  }
  // A definition is loaded for each: a stop ends the pass between two of them (the tables
  // left keep no indexes, as the scan that was stopped lists no more of anything).
  for (auto& [page, indexes] : m_catalog.indexes) {
    if (m_link.StopRequested()) break;
    indexes = m_reader.ReadIndexes(page);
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

std::size_t TableDiscovery::UnnamedDefinitionCount() {
  if (!m_census || !m_catalogRead) return 0;
  const auto continuations = ContinuationPages(m_reader, *m_census);
  return static_cast<std::size_t>(std::count_if(m_census->begin(), m_census->end(), [&](std::int32_t page) {
    return continuations.count(page) == 0 && m_namedPages.count(page) == 0;
  }));
}

}  // namespace catalog
