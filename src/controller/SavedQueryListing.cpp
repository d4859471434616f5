/*
 * Walks the catalog's rows at page 2 and turns each live saved-query row into a checked tree item
 * carrying a query record, making the "QUERIES" root when the first such row is met. Nothing is
 * listed without a reader, and the walk ends early once a stop is requested.
 */
#include "controller/SavedQueryListing.h"

#include <memory>
#include <string>

#include "base/NumberText.h"
#include "controller/CatalogColumns.h"
#include "controller/QueryRow.h"
#include "controller/RecoveryFrame.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace {

constexpr std::int32_t kCatalogPage = 2;
constexpr std::int32_t kSavedQueryType = 5;
constexpr std::int32_t kHiddenQueryFlags = 3;

}  // namespace

void SavedQueryListing::ListQueries() {
  if (!m_frame.m_reader) return;
  MdbParent& reader = *m_frame.m_reader;
  m_frame.m_currentTablePage = kCatalogPage;
  const CatalogColumns columns = LookUpCatalogColumns(reader);

  int nameless = 0;
  std::uint64_t counter = 0;
  ui::ObjectTree& tree = *m_frame.m_objectTree;
  for (RowCursor cursor(reader, kCatalogPage); !m_frame.StopRequested() && cursor.Next();) {
    if (cursor.Deleted()) continue;
    // Every live row moves the bar, including rows that the filter below skips.
    m_frame.m_progress->SetPos(static_cast<std::uint32_t>(++counter));
    Row& cells = cursor.Cells();
    std::u16string name(TrimWide(m_frame.GetCellText(columns.name, &cells, cursor.Page())));
    const std::int32_t type = ReadCellNumber(m_frame.GetCellText(columns.type, &cells, cursor.Page()));
    const std::int32_t id = ReadCellNumber(m_frame.GetCellText(columns.id, &cells, cursor.Page()));
    const std::int32_t flags = ReadCellNumber(m_frame.GetCellText(columns.flags, &cells, cursor.Page()));
    // Type, Id and Flags are read before this filter; any row that is not kSavedQueryType, or
    // whose Flags equal kHiddenQueryFlags, is skipped.
    if (type != kSavedQueryType || flags == kHiddenQueryFlags) continue;

    // A file with no visible saved query gets no "QUERIES" root.
    if (m_frame.m_queriesRoot == ui::kNoItem) m_frame.m_queriesRoot = m_frame.InsertGroupRoot(u"QUERIES");
    if (name.empty()) {
      // The counter rises only for nameless rows, and a name of blanks only is trimmed to empty
      // first; for example, the second such query becomes "Query_2".
      name = u"Query_" + base::NumberText(++nameless);
    }
    const ui::ItemHandle item = tree.InsertFirst(m_frame.m_queriesRoot, name);
    tree.SetChecked(item, true);
    auto record = std::make_unique<TreeItemData>();
    record->kind = TreeItemKind::Query;
    record->id = id;
    record->name = name;
    m_frame.AttachItemRecord(item, std::move(record));
  }
}
