/*
 * Finds the tables the scan offers and lists them in the frame. In Standard Mode,
 * SearchCatalogTable takes the census of definition pages and takes the rows of a catalog copy as
 * tables. ListTablesFromCatalog then needs that census; it adds page 2's rows to the same list,
 * collects the listed tables' indexes and builds their tree items. Catalog rows pass through
 * AddTable, whose m_listed holds the name and page of each entry for the duplicate rule.
 * ListTablesFromDefinitionPages lists each definition page that starts a definition and does not
 * use AddTable.
 */
#include "controller/TableDiscovery.h"

#include <iterator>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controller/CatalogColumns.h"
#include "controller/QueryRow.h"
#include "controller/RecoveryFrame.h"
#include "reader/DefinitionPages.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace {

constexpr char16_t kScanningDefinitionPagesLine[] = u"Currently scanning data definition pages...";
constexpr char16_t kSearchingTablesLine[] = u"Searching for Tables...";
constexpr char16_t kListingTablesLine[] = u"Listing tables...";
constexpr std::int32_t kCatalogPage = 2;
// The catalog lists itself under this name, with its own definition page as its Id.
constexpr char16_t kCatalogName[] = u"MSysObjects";
constexpr char16_t kQueriesTableName[] = u"MSysQueries";

// With a name shorter than four characters the whole name is compared, so "MS" or an empty name is
// not a system name.
bool IsSystemName(const std::u16string& name) { return name.compare(0, 4, u"MSys") == 0; }

// to_string gives ASCII characters only, so widening them char by char keeps the text; for
// example, -1 becomes u"-1".
std::u16string Decimal(long long n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The column count of the current definition's column list.
std::size_t ColumnListSize(const MdbParent& reader) {
  return static_cast<std::size_t>(reader.ColumnCount());
}

std::uint32_t CurrentRowCount(const MdbParent& reader) {
  return reader.DefinitionRowCount();
}

}  // namespace

// The frame must already hold a reader, because it is dereferenced here and kept for the object's
// lifetime.
TableDiscovery::TableDiscovery(RecoveryFrame& frame) : m_frame(frame), m_reader(*frame.m_reader) {}

void TableDiscovery::SetProgressPos(std::uint64_t pos) {
  m_frame.m_progress->SetPos(static_cast<std::uint32_t>(pos));
}

void TableDiscovery::AddTable(std::int32_t page, std::u16string name) {
  // The names listed so far, by name; made again only when the list changed behind it.
  if (m_listed.size() != m_frame.m_tableEntries.size()) {
    m_listed.clear();
    for (const TableEntry& entry : m_frame.m_tableEntries) m_listed.emplace(entry.name, entry.page);
  }
  // While the name is taken: at the same page the entry is dropped, and at another page "_Copy" is
  // appended. For example, "Orders" listed at page 40 and met again at page 77 becomes
  // "Orders_Copy", or "Orders_Copy_Copy" if that name is also taken elsewhere.
  for (auto it = m_listed.find(name); it != m_listed.end(); it = m_listed.find(name)) {
    // The same table met again (same name, same page) is listed once.
    if (it->second == page) return;
    name += u"_Copy";
  }
  m_listed.emplace(name, page);
  m_frame.m_tableEntries.push_back(TableEntry{page, std::move(name)});
}

void TableDiscovery::TakeCatalogRow(Row& cells, std::int32_t rowPage, std::int32_t nameColumn,
                                    std::int32_t idColumn, Listing listing) {
  std::u16string name = m_frame.GetCellText(nameColumn, &cells, rowPage);
  // Only the catalog-copy search trims blanks; names from page 2 are kept as read.
  if (listing == Listing::Search) name = std::u16string(TrimWide(name));
  std::int32_t page = ReadCellNumber(m_frame.GetCellText(idColumn, &cells, rowPage));
  // The Id of a table names its definition page; anything else is no table.
  if (!m_reader.ReadPage(page) || m_reader.Page()[0] != TableDefinitionPage) page = -1;
  const bool system = IsSystemName(name);
  // The MSysQueries page is noted even when system tables are hidden. A row whose Id names no
  // definition (page -1) replaces the noted page only while no positive page is held, so a later
  // bad row cannot erase a good one.
  if (system && name == kQueriesTableName && (page > 0 || m_frame.m_queriesTablePage <= 0)) {
    m_frame.m_queriesTablePage = page;
  }
  // Pages below 2 (including the -1 set above), pages past the file's page count and empty names
  // are dropped, after MSysQueries was noted.
  if (page < 2 || static_cast<std::uint64_t>(page) > m_reader.PageCount() || name.empty()) return;
  // System names are listed only when the "Show system Tables" option is on.
  if (system && m_frame.m_app.m_showSystemTables == 0) return;
  AddTable(page, std::move(name));
}

void TableDiscovery::SearchCatalogTable() {
  m_frame.m_tableEntries.clear();
  m_listed.clear();
  // The census is reset first: if ScanPages yields nothing it stays empty, and
  // ListTablesFromCatalog, which requires it, then lists nothing.
  m_frame.m_scannedTableDefPages.reset();
  m_frame.LogLine(kScanningDefinitionPagesLine);
  m_frame.m_scannedTableDefPages = m_reader.ScanPages();
  if (!m_frame.m_scannedTableDefPages) return;
  m_frame.LogLine(kSearchingTablesLine);

  const std::vector<std::int32_t> census = *m_frame.m_scannedTableDefPages;
  std::uint32_t rowCount = 0;
  // From the last definition down to the second: the first is the catalog's own page.
  for (std::size_t i = census.size(); i-- > 1 && !m_frame.StopRequested();) {
    const std::int32_t page = census[i];
    m_frame.m_currentTablePage = page;
    if (!m_frame.LoadTableDefinition(page)) continue;
    const std::size_t n = ColumnListSize(m_reader);
    // This keeps the row count of the last definition loaded; after a match that is the copy's
    // count, which fills the bar at the end.
    rowCount = CurrentRowCount(m_reader);
    // Only definitions with 3, 5 or 17 columns are tried as catalog copies.
    if (n != 3 && n != 5 && n != 17) continue;
    const std::int32_t nameColumn = m_reader.NameColumnIndex(page);
    const std::int32_t idColumn = m_reader.IdColumnIndex(page);
    const std::int32_t typeColumn = m_reader.TypeColumnIndex(page);
    // If any of the three columns is missing (index below 0), the definition is ruled out.
    if (nameColumn < 0 || idColumn < 0 || typeColumn < 0) continue;

    // A copy of the catalog lists the catalog itself; a user table that merely has Name, Id
    // and Type columns does not, and its rows name no tables.
    bool listsCatalog = false;
    // The first pass only looks for the catalog's own row and stops at the first match; the second
    // pass takes every live row.
    for (RowCursor cursor(m_reader, page); !listsCatalog && !m_frame.StopRequested() && cursor.Next();) {
      if (cursor.Deleted()) continue;
      Row& cells = cursor.Cells();
      const std::u16string name(TrimWide(m_frame.GetCellText(nameColumn, &cells, cursor.Page())));
      const std::int32_t id = ReadCellNumber(m_frame.GetCellText(idColumn, &cells, cursor.Page()));
      listsCatalog = name == kCatalogName && id == kCatalogPage;
    }
    if (!listsCatalog) continue;

    // The bar is re-ranged to the copy's rows for the taking pass.
    m_frame.m_progress->SetPos(0);
    m_frame.m_progress->SetRange(0, rowCount);
    std::uint64_t counter = 0;
    for (RowCursor cursor(m_reader, page); !m_frame.StopRequested() && cursor.Next();) {
      if (cursor.Deleted()) continue;
      SetProgressPos(++counter);
      TakeCatalogRow(cursor.Cells(), cursor.Page(), nameColumn, idColumn, Listing::Search);
    }
    // Only the first copy found, counting from the end of the census, is used.
    break;
  }
  if (!m_frame.m_tableEntries.empty()) SetProgressPos(rowCount);
}

void TableDiscovery::ListTablesFromCatalog() {
  if (!m_frame.m_scannedTableDefPages) return;
  // The range comes from whichever definition the reader holds at this point.
  const std::uint32_t rowCount = CurrentRowCount(m_reader);
  m_frame.m_progress->SetPos(0);
  m_frame.m_progress->SetRange(0, rowCount);
  m_frame.LogLine(kSearchingTablesLine);

  const CatalogColumns columns = LookUpCatalogColumns(m_reader);
  m_frame.m_currentTablePage = kCatalogPage;
  std::uint64_t counter = 0;
  for (RowCursor cursor(m_reader, kCatalogPage); !m_frame.StopRequested() && cursor.Next();) {
    // A deleted catalog row names an object that is gone (or an old version of one).
    if (cursor.Deleted()) continue;
    SetProgressPos(++counter);
    TakeCatalogRow(cursor.Cells(), cursor.Page(), columns.name, columns.id, Listing::Catalog);
  }
  // Indexes must be collected before the tree is built, because BuildTableTree reads
  // ScannedIndexes for each table.
  CollectIndexes();
  BuildTableTree();
  SetProgressPos(rowCount);
}

void TableDiscovery::CollectIndexes() {
  std::vector<IndexInfo> indexes;
  for (const TableEntry& entry : m_frame.m_tableEntries) {
    // Each listed page maps to itself, so a page listed twice is read once; pages already in the
    // map stay.
    if (entry.page > 0) m_frame.m_indexTablePages[entry.page] = entry.page;
  }
  for (const auto& [page, same] : m_frame.m_indexTablePages) {
    (void)same;
    std::vector<IndexInfo> more = m_reader.ReadIndexes(page);
    indexes.insert(indexes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  m_reader.KeepScannedIndexes(std::move(indexes));
}

void TableDiscovery::BuildTableTree() {
  ui::ObjectTree& tree = *m_frame.m_objectTree;
  for (std::size_t m = 0; m < m_frame.m_tableEntries.size(); ++m) {
    TableEntry& entry = m_frame.m_tableEntries[m];
    // A name of blanks only takes its position in the list; for example, the entry at index 3
    // becomes "RecoveredTable_3".
    if (TrimWide(entry.name).empty()) entry.name = u"RecoveredTable_" + Decimal(static_cast<long long>(m));
    const ui::ItemHandle item = tree.InsertFirst(m_frame.m_tablesRoot, entry.name);
    tree.SetChecked(item, true);
    auto record = std::make_unique<TreeItemData>();
    record->kind = TreeItemKind::Table;
    record->id = entry.page;
    record->name = entry.name;
    m_frame.AttachItemRecord(item, std::move(record));

    ui::ItemHandle indexes = ui::kNoItem;
    for (const IndexInfo& index : m_reader.ScannedIndexes()) {
      if (index.tableDefPage != entry.page) continue;
      // The node is made for the first index of the table, foreign keys included, so a table with
      // only foreign-key indexes gets an empty "INDEXES" node.
      if (indexes == ui::kNoItem) indexes = tree.InsertFirst(item, u"INDEXES");
      if (index.isForeignKey) continue;
      const ui::ItemHandle line = tree.InsertFirst(indexes, index.name);
      tree.InsertFirst(line, u"Column Names : " + index.columnList);
      tree.InsertFirst(line, index.isPrimary ? u"IsPrimary : TRUE" : u"IsPrimary : FALSE");
      tree.InsertFirst(line, index.isUnique ? u"IsUnique : TRUE" : u"IsUnique : FALSE");
    }
  }
}

void TableDiscovery::ListTablesFromDefinitionPages() {
  m_frame.m_tableEntries.clear();
  m_listed.clear();
  m_frame.m_scannedTableDefPages.reset();
  m_frame.LogLine(kScanningDefinitionPagesLine);
  m_frame.m_scannedTableDefPages = m_reader.ScanPages();
  const std::vector<std::int32_t> census =
      m_frame.m_scannedTableDefPages ? *m_frame.m_scannedTableDefPages : std::vector<std::int32_t>{};
  const auto n = static_cast<std::uint32_t>(census.size());
  m_frame.m_progress->SetPos(0);
  m_frame.m_progress->SetRange(0, n);
  m_frame.LogLine(kListingTablesLine);

  // The later pages of a long definition start no table.
  const auto continuations = ContinuationPages(m_reader, census);
  ui::ObjectTree& tree = *m_frame.m_objectTree;
  for (std::size_t i = 0; i < census.size() && !m_frame.StopRequested(); ++i) {
    SetProgressPos(i);
    const std::int32_t page = census[i];
    if (continuations.count(page) != 0) continue;
    // For example, page 1234 is listed as "Table 1234".
    const std::u16string text = u"Table " + Decimal(page);
    const ui::ItemHandle item = tree.InsertFirst(m_frame.m_tablesRoot, text);
    tree.SetChecked(item, true);
    auto record = std::make_unique<TreeItemData>();
    record->kind = TreeItemKind::Table;
    record->id = page;
    record->name = text;
    m_frame.AttachItemRecord(item, std::move(record));
    m_frame.m_tableEntries.push_back(TableEntry{page, text});
  }
  SetProgressPos(n);
}
