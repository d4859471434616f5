#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/Catalog.h"
#include "controller/TreeItemData.h"
#include "platform/ui/ObjectTree.h"
#include "writer/SaveRequest.h"

namespace controller {

// The object tree as the scan draws it from a catalog, and the save request made from its
// checked items. Every item is inserted as its parent's first child, so that the tree shows
// each level in the reverse of the order it was drawn in.
//
//   Tables                     one checked item per listed table, record {Table, page, name}
//     <table>
//       INDEXES                when its definition holds an index
//         <index>              unless a foreign-key entry, with three lines under it
//   QUERIES                    when a saved query is listed; record {GroupRoot}
//     <query>                  checked, record {Query, Id, name}
//   RELATIONSHIPS              when a relationship is listed; record {GroupRoot}
//     <relationship>           checked, RelationshipItemText, record {Relationship, row}
//
// The tree keeps the records; an item holds a pointer to its record as its item data.
class CatalogTree {
 public:
  explicit CatalogTree(ui::ObjectTree& tree) : m_tree(tree) {}

  // Releases the records, empties the tree and makes the "Tables" root; gives the root.
  ui::ItemHandle Reset();
  // Releases the records and empties the tree, without a root.
  void Clear();

  // The catalog's tables under "Tables", then its saved queries and its relationships, a batch
  // of items (each with its subtree) in one call to the window.
  void Draw(const catalog::Catalog& catalog);
  ui::ItemHandle InsertTable(const catalog::TableEntry& entry, const std::vector<reader::IndexInfo>& indexes);
  ui::ItemHandle InsertQuery(const catalog::ListedQuery& query);
  ui::ItemHandle InsertRelationship(const catalog::RelationshipRecord& relationship);

  // What the checked items ask to save: each checked table item's own entry, every index of
  // the catalog, each checked query with its rebuilt statement (under the item's text; the
  // text alone, among the queries without rows, when its statement cannot be rebuilt) and the
  // rows of each checked relationship. The checked relationship items become the ones handed
  // over (RelationshipItems), each record holding its item's handle.
  writer::SaveRequest CheckedObjects(const catalog::Catalog& catalog);
  // Whether a table, saved query or relationship item is checked.
  bool AnythingChecked() const;
  // Whether the tree lists a table, saved query or relationship at all.
  bool AnythingListed() const;
  // Forgets the relationship items handed over (after a save).
  void ForgetRelationshipItems() { m_relationshipItems.clear(); }

  TreeItemData* AttachItemRecord(ui::ItemHandle item, std::unique_ptr<TreeItemData> record);
  TreeItemData* ItemRecord(ui::ItemHandle item) const;
  // Inserts the root "QUERIES" or "RELATIONSHIPS" as the first top-level item, with its record.
  ui::ItemHandle InsertGroupRoot(const std::u16string& text);
  // Detaches every record from its item and frees them all.
  void ReleaseTreeItemData();

  ui::ItemHandle TablesRoot() const { return m_tablesRoot; }
  ui::ItemHandle QueriesRoot() const { return m_queriesRoot; }
  ui::ItemHandle RelationshipsRoot() const { return m_relationshipsRoot; }
  // The relationship items: every one the scan listed, then those of the last save.
  const std::vector<TreeItemData*>& RelationshipItems() const { return m_relationshipItems; }

 private:
  // A checked subtree to insert, its top item holding the record.
  struct PendingItem {
    ui::TreeNode node;
    std::unique_ptr<TreeItemData> record;
  };
  static PendingItem TableItem(const catalog::TableEntry& entry, const std::vector<reader::IndexInfo>& indexes);
  static PendingItem QueryItem(const catalog::ListedQuery& query);
  static PendingItem RelationshipItem(const catalog::RelationshipRecord& relationship);
  // Inserts the items under parent in one call, each as the first child in turn; keeps their
  // records and gives their handles (kNoItem when parent names no item).
  std::vector<ui::ItemHandle> InsertChecked(ui::ItemHandle parent, std::vector<PendingItem> items);

  ui::ObjectTree& m_tree;
  ui::ItemHandle m_tablesRoot = ui::kNoItem;
  ui::ItemHandle m_queriesRoot = ui::kNoItem;
  ui::ItemHandle m_relationshipsRoot = ui::kNoItem;
  std::vector<TreeItemData*> m_relationshipItems;  // not owning
  std::vector<std::unique_ptr<TreeItemData>> m_itemRecords;
  std::unordered_map<ui::ItemHandle, TreeItemData*> m_records;  // not owning: the record of each item
};

// "RELATION : " name " ||TABLES : " table "->" referenced table " ||FIELDS : " column "->"
// referenced column " \n": the item text of a relationship, for display only.
std::u16string RelationshipItemText(const catalog::RelationshipRecord& relationship);

}  // namespace controller
