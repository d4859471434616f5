/*
 * Turns a catalog into checked items of the object tree, and the checked items back into a save
 * request. Draw and the Insert methods build each item as a PendingItem (a node subtree plus its
 * record). InsertChecked hands a batch of these to the window in one call, enters each top item's
 * handle in m_records and takes ownership of the records in m_itemRecords. CheckedObjects and
 * AnythingChecked read the window's check states and find records only through m_records. Reset
 * makes the Tables root that Draw and InsertTable insert under, and both Reset and Clear free
 * every record.
 */
#include "controller/CatalogTree.h"

#include <unordered_map>
#include <utility>

namespace controller {

std::u16string RelationshipItemText(const catalog::RelationshipRecord& r) {
  return u"RELATION : " + r.name + u" ||" + u"TABLES : " + r.table + u"->" + r.referencedTable + u" ||" + u"FIELDS : " +
         r.column + u"->" + r.referencedColumn + u" \n";
}

// The Tables root gets no record, unlike QUERIES and RELATIONSHIPS; it is recognized by its handle
// alone.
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

namespace {

// A checked item without a record.
ui::TreeNode CheckedLine(std::u16string text) {
  ui::TreeNode node;
  node.text = std::move(text);
  node.checked = true;
  return node;
}

// The number of items of node's subtree.
std::uint64_t SubtreeSize(const ui::TreeNode& node) {
  // Counts the node itself plus every descendant: a table with INDEXES and one index gives 1 + 1 +
  // (1 + 3) = 6.
  std::uint64_t size = 1;
  for (const ui::TreeNode& child : node.children) size += SubtreeSize(child);
  return size;
}

// A record {kind, id, name}.
std::unique_ptr<TreeItemData> NamedRecord(TreeItemKind kind, std::int64_t id, const std::u16string& name) {
  auto record = std::make_unique<TreeItemData>();
  record->kind = kind;
  record->id = id;
  record->name = name;
  return record;
}

// Items go to the window in batches of this many, one call each, so that many tables take few
// calls and none holds the window long.
constexpr std::size_t kItemsPerCall = 256;

}  // namespace

CatalogTree::PendingItem CatalogTree::TableItem(const catalog::TableEntry& entry,
                                                const std::vector<reader::IndexInfo>& indexes) {
  PendingItem pending{CheckedLine(entry.name), NamedRecord(TreeItemKind::Table, entry.page, entry.name)};
  // The INDEXES line is added whenever any index is listed, so when every index is a foreign-key
  // entry it stays without children.
  if (!indexes.empty()) {
    ui::TreeNode indexesNode = CheckedLine(u"INDEXES");
    for (const reader::IndexInfo& index : indexes) {
      if (index.isForeignKey) continue;
      ui::TreeNode line = CheckedLine(index.name);
      line.children.push_back(CheckedLine(u"Column Names : " + index.columnList));
      line.children.push_back(CheckedLine(index.isPrimary ? u"IsPrimary : TRUE" : u"IsPrimary : FALSE"));
      line.children.push_back(CheckedLine(index.isUnique ? u"IsUnique : TRUE" : u"IsUnique : FALSE"));
      indexesNode.children.push_back(std::move(line));
    }
    pending.node.children.push_back(std::move(indexesNode));
  }
  return pending;
}

CatalogTree::PendingItem CatalogTree::QueryItem(const catalog::ListedQuery& query) {
  return {CheckedLine(query.name), NamedRecord(TreeItemKind::Query, query.id, query.name)};
}

CatalogTree::PendingItem CatalogTree::RelationshipItem(const catalog::RelationshipRecord& relationship) {
  auto record = std::make_unique<TreeItemData>();
  record->kind = TreeItemKind::Relationship;
  // The record keeps a copy of the whole relationship row, which CheckedObjects hands to the save
  // request; its id is filled in only then, with the item's handle.
  record->grbit = relationship.grbit;
  record->relationship = relationship;
  return {CheckedLine(RelationshipItemText(relationship)), std::move(record)};
}

std::vector<ui::ItemHandle> CatalogTree::InsertChecked(ui::ItemHandle parent, std::vector<PendingItem> items) {
  std::vector<ui::TreeNode> nodes;
  nodes.reserve(items.size());
  // Each node points at its record before the move; the record objects stay in place when their
  // unique_ptrs later move into m_itemRecords, so those pointers stay valid.
  for (PendingItem& item : items) {
    item.node.data = item.record.get();
    nodes.push_back(std::move(item.node));
  }
  // The items take the handles that follow the first, each subtree's in turn.
  std::vector<ui::ItemHandle> handles;
  handles.reserve(items.size());
  // Handles are derived, not returned one by one: the window gives the first item's handle and
  // numbers the rest in tree preorder. If the first subtree has 6 items and handle 40, the second
  // item gets 46. When the call gives kNoItem, every handle stays kNoItem and no record enters
  // m_records, though the records are still kept.
  ui::ItemHandle next = m_tree.InsertSubtrees(parent, nodes);
  for (std::size_t i = 0; i < items.size(); ++i) {
    handles.push_back(next);
    if (next == ui::kNoItem) continue;
    m_records[next] = items[i].record.get();
    next += SubtreeSize(nodes[i]);
  }
  for (PendingItem& item : items) m_itemRecords.push_back(std::move(item.record));
  return handles;
}

void CatalogTree::Draw(const catalog::Catalog& catalog) {
  std::vector<PendingItem> batch;
  // The batch is cleared after the move because a moved-from vector is not guaranteed empty; an
  // empty batch sends nothing.
  const auto send = [&](ui::ItemHandle parent) {
    if (!batch.empty()) InsertChecked(parent, std::move(batch));
    batch.clear();
  };
  for (const catalog::TableEntry& entry : catalog.tables) {
    batch.push_back(TableItem(entry, catalog.IndexesOf(entry.page)));
    if (batch.size() == kItemsPerCall) send(m_tablesRoot);
  }
  send(m_tablesRoot);

  // A group root is made once, and only when there is something to put under it.
  if (!catalog.queries.empty() && m_queriesRoot == ui::kNoItem) m_queriesRoot = InsertGroupRoot(u"QUERIES");
  for (const catalog::ListedQuery& query : catalog.queries) {
    batch.push_back(QueryItem(query));
    if (batch.size() == kItemsPerCall) send(m_queriesRoot);
  }
  send(m_queriesRoot);

  if (!catalog.relationships.empty() && m_relationshipsRoot == ui::kNoItem) {
    m_relationshipsRoot = InsertGroupRoot(u"RELATIONSHIPS");
  }
  for (const catalog::RelationshipRecord& relationship : catalog.relationships) {
    // The record pointer is taken before the batch is sent; it stays valid after InsertChecked
    // moves the record into m_itemRecords.
    m_relationshipItems.push_back(batch.emplace_back(RelationshipItem(relationship)).record.get());
    if (batch.size() == kItemsPerCall) send(m_relationshipsRoot);
  }
  send(m_relationshipsRoot);
}

ui::ItemHandle CatalogTree::InsertTable(const catalog::TableEntry& entry,
                                        const std::vector<reader::IndexInfo>& indexes) {
  std::vector<PendingItem> one;
  one.push_back(TableItem(entry, indexes));
  return InsertChecked(m_tablesRoot, std::move(one)).front();
}

ui::ItemHandle CatalogTree::InsertQuery(const catalog::ListedQuery& query) {
  if (m_queriesRoot == ui::kNoItem) m_queriesRoot = InsertGroupRoot(u"QUERIES");
  std::vector<PendingItem> one;
  one.push_back(QueryItem(query));
  return InsertChecked(m_queriesRoot, std::move(one)).front();
}

ui::ItemHandle CatalogTree::InsertRelationship(const catalog::RelationshipRecord& relationship) {
  if (m_relationshipsRoot == ui::kNoItem) m_relationshipsRoot = InsertGroupRoot(u"RELATIONSHIPS");
  std::vector<PendingItem> one;
  one.push_back(RelationshipItem(relationship));
  m_relationshipItems.push_back(one.front().record.get());
  return InsertChecked(m_relationshipsRoot, std::move(one)).front();
}

writer::SaveRequest CatalogTree::CheckedObjects(const catalog::Catalog& catalog) {
  writer::SaveRequest request;
  // Cleared first, so after this call the list holds only the relationship items checked now.
  m_relationshipItems.clear();

  // The listed tables by page, each page's in discovery order.
  std::unordered_map<std::int32_t, std::vector<const catalog::TableEntry*>> tablesByPage;
  // Several entries can share a page under different names, so an item's page and name together
  // pick its entry.
  for (const catalog::TableEntry& entry : catalog.tables) tablesByPage[entry.page].push_back(&entry);

  // One read of every item's check, in tree order; the records come from this side.
  for (const ui::ItemCheck& state : m_tree.CheckStates()) {
    // Only direct children of a root count; the lines below a table or an index have no record in
    // m_records and are skipped.
    if (!state.checked || state.parent == ui::kNoItem) continue;
    const auto found = m_records.find(state.item);
    if (found == m_records.end()) continue;
    TreeItemData* record = found->second;
    if (state.parent == m_tablesRoot && record->kind == TreeItemKind::Table) {
      // Each checked table item's own entry, by its page and the name it was listed under.
      const auto listed = tablesByPage.find(static_cast<std::int32_t>(record->id));
      if (listed == tablesByPage.end()) continue;
      for (const catalog::TableEntry* entry : listed->second) {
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
      request.queries.push_back(catalog::RebuiltQuery{record->name, std::move(*sql)});
    } else if (state.parent == m_relationshipsRoot && record->kind == TreeItemKind::Relationship) {
      // The record's id is overwritten with the item's handle, so each saved relationship leads
      // back to its tree item through RelationshipItems.
      record->id = static_cast<std::int64_t>(state.item);
      m_relationshipItems.push_back(record);
      request.relationships.push_back(record->relationship);
    }
  }
  // Indexes and losses are taken whole from the catalog, whatever is checked.
  request.indexes = catalog.AllIndexes();
  request.scanLosses = catalog.losses;
  return request;
}

bool CatalogTree::AnythingChecked() const {
  for (const ui::ItemCheck& state : m_tree.CheckStates()) {
    if (!state.checked || state.parent == ui::kNoItem) continue;
    // Same filter as CheckedObjects, stopping at the first match without looking up catalog
    // entries, so a table counted here can still add nothing to a save request.
    if (state.parent != m_tablesRoot && state.parent != m_queriesRoot && state.parent != m_relationshipsRoot) continue;
    const auto found = m_records.find(state.item);
    if (found != m_records.end() && found->second->kind != TreeItemKind::GroupRoot) return true;
  }
  return false;
}

bool CatalogTree::AnythingListed() const {
  for (const ui::ItemHandle root : {m_tablesRoot, m_queriesRoot, m_relationshipsRoot}) {
    if (root != ui::kNoItem && m_tree.FirstChild(root) != ui::kNoItem) return true;
  }
  return false;
}

// The record is owned from here on even when item is kNoItem; it then stays out of m_records, so
// no check-state lookup finds it.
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
  // Item data is cleared in the window before the records are freed, so no item keeps a pointer to
  // a freed record; m_tablesRoot is left for Clear to reset.
  m_tree.ClearItemData();
  m_queriesRoot = ui::kNoItem;
  m_relationshipsRoot = ui::kNoItem;
  m_relationshipItems.clear();
  m_records.clear();
  m_itemRecords.clear();
}

}  // namespace controller
