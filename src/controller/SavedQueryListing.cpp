#include "controller/SavedQueryListing.h"

#include <memory>
#include <string>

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
  std::int32_t nameColumn = reader.NameColumnIndex(kCatalogPage);
  std::int32_t idColumn = reader.IdColumnIndex(kCatalogPage);
  std::int32_t typeColumn = reader.TypeColumnIndex(kCatalogPage);
  std::int32_t flagsColumn = reader.FlagsColumnIndex(kCatalogPage);
  if (nameColumn < 0 || idColumn < 0) {
    // The catalog's own definition cannot be read: the layout every catalog has.
    reader.UseBuiltInCatalogColumns();
    nameColumn = 2;
    idColumn = 0;
    typeColumn = 3;
    flagsColumn = reader.RowColumnCount() > 7 ? 7 : -1;
  }

  int nameless = 0;
  std::uint64_t counter = 0;
  ui::ObjectTree& tree = *m_frame.m_objectTree;
  for (RowCursor cursor(reader, kCatalogPage); !m_frame.StopRequested() && cursor.Next();) {
    if (cursor.Deleted()) continue;
    m_frame.m_progress->SetPos(static_cast<std::uint32_t>(++counter));
    Row& cells = cursor.Cells();
    std::u16string name(TrimWide(m_frame.GetCellText(nameColumn, &cells, cursor.Page())));
    const std::int32_t type = ReadCellNumber(m_frame.GetCellText(typeColumn, &cells, cursor.Page()));
    const std::int32_t id = ReadCellNumber(m_frame.GetCellText(idColumn, &cells, cursor.Page()));
    const std::int32_t flags = ReadCellNumber(m_frame.GetCellText(flagsColumn, &cells, cursor.Page()));
    if (type != kSavedQueryType || flags == kHiddenQueryFlags) continue;

    if (m_frame.m_queriesRoot == ui::kNoItem) {
      const ui::ItemHandle root = tree.InsertFirst(ui::kNoItem, u"QUERIES");
      m_frame.m_queriesRoot = root;
      auto record = std::make_unique<TreeItemData>();
      record->kind = TreeItemKind::GroupRoot;
      m_frame.AttachItemRecord(root, std::move(record));
    }
    if (name.empty()) {
      const std::string n = std::to_string(++nameless);
      name = u"Query_" + std::u16string(n.begin(), n.end());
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
