#include "controller/CatalogTree.h"

#include <unordered_map>
#include <utility>

std::u16string RelationshipItemText(const RelationshipRecord& r) {
  return u"RELATION : " + r.name + u" ||" + u"TABLES : " + r.table + u"->" + r.referencedTable + u" ||" + u"FIELDS : " +
         r.column + u"->" + r.referencedColumn + u" \n";
}

ui::ItemHandle CatalogTree::Reset() {
  Clear();
  m_tablesRoot = m_tree.InsertFirst(ui::kNoItem, u"Tables");
  return m_tablesRoot;
}

void CatalogTree::Clear() {
  ReleaseTreeItemData();
  m_tree.DeleteAll();
  m_tablesRoot = ui::kNoItem;
}

void CatalogTree::Draw(const Catalog& catalog) {
  for (const TableEntry& entry : catalog.tables) InsertTable(entry, catalog.IndexesOf(entry.page));
  for (const ListedQuery& query : catalog.queries) InsertQuery(query);
  for (const RelationshipRecord& relationship : catalog.relationships) InsertRelationship(relationship);
}

ui::ItemHandle CatalogTree::InsertChecked(ui::ItemHandle parent, ui::TreeNode node, std::unique_ptr<TreeItemData> record) {
  TreeItemData* raw = record.get();
  m_itemRecords.push_back(std::move(record));
  node.checked = true;
  node.data = raw;
  const ui::ItemHandle item = m_tree.InsertSubtree(parent, node);
  if (item != ui::kNoItem) m_records[item] = raw;
  return item;
}

ui::ItemHandle CatalogTree::InsertNamedItem(ui::ItemHandle parent, TreeItemKind kind, std::int64_t id,
                                            const std::u16string& name, std::vector<ui::TreeNode> children) {
  auto record = std::make_unique<TreeItemData>();
  record->kind = kind;
  record->id = id;
  record->name = name;
  ui::TreeNode node;
  node.text = name;
  node.children = std::move(children);
  return InsertChecked(parent, std::move(node), std::move(record));
}

namespace {

// A checked item without a record.
ui::TreeNode CheckedLine(std::u16string text) {
  ui::TreeNode node;
  node.text = std::move(text);
  node.checked = true;
  return node;
}

}  // namespace

ui::ItemHandle CatalogTree::InsertTable(const TableEntry& entry, const std::vector<IndexInfo>& indexes) {
  // The table with its "INDEXES" node and index lines, checked, in one insert.
  std::vector<ui::TreeNode> children;
  if (!indexes.empty()) {
    ui::TreeNode indexesNode = CheckedLine(u"INDEXES");
    for (const IndexInfo& index : indexes) {
      if (index.isForeignKey) continue;
      ui::TreeNode line = CheckedLine(index.name);
      line.children.push_back(CheckedLine(u"Column Names : " + index.columnList));
      line.children.push_back(CheckedLine(index.isPrimary ? u"IsPrimary : TRUE" : u"IsPrimary : FALSE"));
      line.children.push_back(CheckedLine(index.isUnique ? u"IsUnique : TRUE" : u"IsUnique : FALSE"));
      indexesNode.children.push_back(std::move(line));
    }
    children.push_back(std::move(indexesNode));
  }
  return InsertNamedItem(m_tablesRoot, TreeItemKind::Table, entry.page, entry.name, std::move(children));
}

ui::ItemHandle CatalogTree::InsertQuery(const ListedQuery& query) {
  if (m_queriesRoot == ui::kNoItem) m_queriesRoot = InsertGroupRoot(u"QUERIES");
  return InsertNamedItem(m_queriesRoot, TreeItemKind::Query, query.id, query.name, {});
}

ui::ItemHandle CatalogTree::InsertRelationship(const RelationshipRecord& relationship) {
  if (m_relationshipsRoot == ui::kNoItem) m_relationshipsRoot = InsertGroupRoot(u"RELATIONSHIPS");
  auto record = std::make_unique<TreeItemData>();
  record->kind = TreeItemKind::Relationship;
  record->grbit = relationship.grbit;
  record->relationship = relationship;
  m_relationshipItems.push_back(record.get());
  ui::TreeNode node;
  node.text = RelationshipItemText(relationship);
  return InsertChecked(m_relationshipsRoot, std::move(node), std::move(record));
}

SaveRequest CatalogTree::CheckedObjects(const Catalog& catalog) {
  SaveRequest request;
  m_relationshipItems.clear();

  // The listed tables by page, each page's in discovery order.
  std::unordered_map<std::int32_t, std::vector<const TableEntry*>> tablesByPage;
  for (const TableEntry& entry : catalog.tables) tablesByPage[entry.page].push_back(&entry);

  // One read of every item's check, in tree order; the records come from this side.
  for (const ui::ItemCheck& state : m_tree.CheckStates()) {
    if (!state.checked || state.parent == ui::kNoItem) continue;
    const auto found = m_records.find(state.item);
    if (found == m_records.end()) continue;
    TreeItemData* record = found->second;
    if (state.parent == m_tablesRoot && record->kind == TreeItemKind::Table) {
      // Each checked table item's own entry, by its page and the name it was listed under.
      const auto listed = tablesByPage.find(static_cast<std::int32_t>(record->id));
      if (listed == tablesByPage.end()) continue;
      for (const TableEntry* entry : listed->second) {
        if (entry->name == record->name) {
          request.tables.push_back(*entry);
          break;
        }
      }
    } else if (state.parent == m_queriesRoot && record->kind == TreeItemKind::Query) {
      std::optional<std::u16string> sql = catalog.QuerySql(static_cast<std::int32_t>(record->id));
      if (!sql) {
        request.queriesWithoutRows.push_back(record->name);
        continue;
      }
      request.queries.push_back(RebuiltQuery{record->name, std::move(*sql)});
    } else if (state.parent == m_relationshipsRoot && record->kind == TreeItemKind::Relationship) {
      record->id = static_cast<std::int64_t>(state.item);
      m_relationshipItems.push_back(record);
      request.relationships.push_back(record->relationship);
    }
  }
  request.indexes = catalog.AllIndexes();
  return request;
}

bool CatalogTree::AnythingChecked() const {
  for (const ui::ItemCheck& state : m_tree.CheckStates()) {
    if (!state.checked || state.parent == ui::kNoItem) continue;
    if (state.parent != m_tablesRoot && state.parent != m_queriesRoot && state.parent != m_relationshipsRoot) continue;
    const auto found = m_records.find(state.item);
    if (found != m_records.end() && found->second->kind != TreeItemKind::GroupRoot) return true;
  }
  return false;
}

TreeItemData* CatalogTree::AttachItemRecord(ui::ItemHandle item, std::unique_ptr<TreeItemData> record) {
  TreeItemData* raw = record.get();
  m_itemRecords.push_back(std::move(record));
  m_tree.SetItemData(item, raw);
  if (item != ui::kNoItem) m_records[item] = raw;
  return raw;
}

ui::ItemHandle CatalogTree::InsertGroupRoot(const std::u16string& text) {
  const ui::ItemHandle root = m_tree.InsertFirst(ui::kNoItem, text);
  auto record = std::make_unique<TreeItemData>();
  record->kind = TreeItemKind::GroupRoot;
  AttachItemRecord(root, std::move(record));
  return root;
}

TreeItemData* CatalogTree::ItemRecord(ui::ItemHandle item) const {
  return static_cast<TreeItemData*>(m_tree.ItemData(item));
}

void CatalogTree::ReleaseTreeItemData() {
  m_tree.ClearItemData();
  m_queriesRoot = ui::kNoItem;
  m_relationshipsRoot = ui::kNoItem;
  m_relationshipItems.clear();
  m_records.clear();
  m_itemRecords.clear();
}
