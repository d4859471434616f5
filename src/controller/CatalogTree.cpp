#include "controller/CatalogTree.h"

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

ui::ItemHandle CatalogTree::InsertNamedItem(ui::ItemHandle parent, TreeItemKind kind, std::int64_t id,
                                            const std::u16string& name) {
  const ui::ItemHandle item = m_tree.InsertFirst(parent, name);
  m_tree.SetChecked(item, true);
  auto record = std::make_unique<TreeItemData>();
  record->kind = kind;
  record->id = id;
  record->name = name;
  AttachItemRecord(item, std::move(record));
  return item;
}

ui::ItemHandle CatalogTree::InsertTable(const TableEntry& entry, const std::vector<IndexInfo>& indexes) {
  const ui::ItemHandle item = InsertNamedItem(m_tablesRoot, TreeItemKind::Table, entry.page, entry.name);

  ui::ItemHandle indexesItem = ui::kNoItem;
  for (const IndexInfo& index : indexes) {
    if (indexesItem == ui::kNoItem) indexesItem = m_tree.InsertFirst(item, u"INDEXES");
    if (index.isForeignKey) continue;
    const ui::ItemHandle line = m_tree.InsertFirst(indexesItem, index.name);
    m_tree.InsertFirst(line, u"Column Names : " + index.columnList);
    m_tree.InsertFirst(line, index.isPrimary ? u"IsPrimary : TRUE" : u"IsPrimary : FALSE");
    m_tree.InsertFirst(line, index.isUnique ? u"IsUnique : TRUE" : u"IsUnique : FALSE");
  }
  return item;
}

ui::ItemHandle CatalogTree::InsertQuery(const ListedQuery& query) {
  if (m_queriesRoot == ui::kNoItem) m_queriesRoot = InsertGroupRoot(u"QUERIES");
  return InsertNamedItem(m_queriesRoot, TreeItemKind::Query, query.id, query.name);
}

ui::ItemHandle CatalogTree::InsertRelationship(const RelationshipRecord& relationship) {
  if (m_relationshipsRoot == ui::kNoItem) m_relationshipsRoot = InsertGroupRoot(u"RELATIONSHIPS");
  const ui::ItemHandle item = m_tree.InsertFirst(m_relationshipsRoot, RelationshipItemText(relationship));
  auto record = std::make_unique<TreeItemData>();
  record->kind = TreeItemKind::Relationship;
  record->grbit = relationship.grbit;
  record->relationship = relationship;
  m_relationshipItems.push_back(AttachItemRecord(item, std::move(record)));
  m_tree.SetChecked(item, true);
  return item;
}

SaveRequest CatalogTree::CheckedObjects(const Catalog& catalog) {
  SaveRequest request;
  m_relationshipItems.clear();

  // Tables: each checked table item's own entry, by its page and the name it was listed under.
  for (ui::ItemHandle item = m_tree.FirstChild(m_tablesRoot); item != ui::kNoItem; item = m_tree.NextSibling(item)) {
    const TreeItemData* record = ItemRecord(item);
    if (record == nullptr || record->kind != TreeItemKind::Table || !m_tree.IsChecked(item)) continue;
    for (const TableEntry& entry : catalog.tables) {
      if (entry.page == record->id && entry.name == record->name) {
        request.tables.push_back(entry);
        break;
      }
    }
  }
  request.indexes = catalog.AllIndexes();
  if (m_queriesRoot != ui::kNoItem) {
    for (ui::ItemHandle item = m_tree.FirstChild(m_queriesRoot); item != ui::kNoItem; item = m_tree.NextSibling(item)) {
      const TreeItemData* record = ItemRecord(item);
      if (record == nullptr || record->kind != TreeItemKind::Query || !m_tree.IsChecked(item)) continue;
      std::optional<std::u16string> sql = catalog.QuerySql(static_cast<std::int32_t>(record->id));
      if (!sql) {
        request.queriesWithoutRows.push_back(m_tree.ItemText(item));
        continue;
      }
      request.queries.push_back(RebuiltQuery{m_tree.ItemText(item), std::move(*sql)});
    }
  }
  if (m_relationshipsRoot != ui::kNoItem) {
    for (ui::ItemHandle item = m_tree.FirstChild(m_relationshipsRoot); item != ui::kNoItem;
         item = m_tree.NextSibling(item)) {
      TreeItemData* record = ItemRecord(item);
      if (record == nullptr || record->kind != TreeItemKind::Relationship || !m_tree.IsChecked(item)) continue;
      record->id = static_cast<std::int64_t>(item);
      m_relationshipItems.push_back(record);
      request.relationships.push_back(record->relationship);
    }
  }
  return request;
}

bool CatalogTree::AnythingChecked() const {
  for (const ui::ItemHandle root : {m_tablesRoot, m_queriesRoot, m_relationshipsRoot}) {
    if (root == ui::kNoItem) continue;
    for (ui::ItemHandle item = m_tree.FirstChild(root); item != ui::kNoItem; item = m_tree.NextSibling(item)) {
      const TreeItemData* record = ItemRecord(item);
      if (record != nullptr && record->kind != TreeItemKind::GroupRoot && m_tree.IsChecked(item)) return true;
    }
  }
  return false;
}

TreeItemData* CatalogTree::AttachItemRecord(ui::ItemHandle item, std::unique_ptr<TreeItemData> record) {
  TreeItemData* raw = record.get();
  m_itemRecords.push_back(std::move(record));
  m_tree.SetItemData(item, raw);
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
  for (ui::ItemHandle root : {m_tablesRoot, m_queriesRoot, m_relationshipsRoot}) {
    if (root == ui::kNoItem) continue;
    if (ItemRecord(root)) m_tree.SetItemData(root, nullptr);
    for (ui::ItemHandle child = m_tree.FirstChild(root); child != ui::kNoItem; child = m_tree.NextSibling(child)) {
      if (ItemRecord(child)) m_tree.SetItemData(child, nullptr);
    }
  }
  m_queriesRoot = ui::kNoItem;
  m_relationshipsRoot = ui::kNoItem;
  m_relationshipItems.clear();
  m_itemRecords.clear();
}
