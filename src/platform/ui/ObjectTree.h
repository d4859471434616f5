#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// A tree item. 0 is no item; as a parent it stands for the top level. A handle of a deleted
// item names nothing: every operation given one does nothing and reads as empty.
using ItemHandle = std::uint64_t;
inline constexpr ItemHandle kNoItem = 0;

// The tree's hit-test flag for a click on an item's label (the only click reported).
inline constexpr std::uint32_t kHitOnItemLabel = 4;

// Receives the label clicks of the object tree, on the user-interface thread, while the
// tree's mouse handler waits.
class TreeClickSink {
 public:
  virtual ~TreeClickSink() = default;
  virtual void OnTreeLabelClicked(std::uint32_t hitFlags, ItemHandle item) = 0;
};

// An item to insert with its descendants in one call (ObjectTree::InsertSubtrees): its text, its
// own check box, its item data, and its children in the order they are inserted, each as the
// first child of its parent as InsertFirst does (so that each level shows reversed).
struct TreeNode {
  std::u16string text;
  bool checked = false;
  void* data = nullptr;
  std::vector<TreeNode> children;
};

// How an item reads (ObjectTree::CheckStates).
struct ItemCheck {
  ItemHandle item = kNoItem;
  ItemHandle parent = kNoItem;  // kNoItem for a top-level item
  bool checked = false;         // as IsChecked reads it
};

// The object tree with smart check boxes:
//  - checking or unchecking an item does the same to all its descendants;
//  - an item with children reads as checked only when all its descendants are checked; an item
//    without children reads its own box;
//  - an item inserted alone (InsertFirst) under a parent that reads as checked starts checked
//    (a checked table stays checked when its index nodes are added under it); any other item
//    inserted alone starts unchecked. The items of a subtree (InsertSubtrees) take the boxes
//    their nodes give.
// Every item shows the same image. Safe from any thread.
class ObjectTree {
 public:
  virtual ~ObjectTree() = default;

  // Inserts an item as the first child of parent (kNoItem: as the first top-level item).
  // Gives kNoItem when parent names no item.
  virtual ItemHandle InsertFirst(ItemHandle parent, const std::u16string& text) = 0;

  // Inserts each node with its descendants in turn as the first child of parent (kNoItem: as the
  // first top-level item), so that the last node listed shows first, in one call; each item's
  // box is the one its node gives, an item with children still reading from its descendants.
  // Gives the handle of the first node's item; the items take the handles that follow in the
  // order the nodes are listed, each before its children (depth first). Gives kNoItem, and
  // inserts nothing, when parent names no item or no node is given.
  virtual ItemHandle InsertSubtrees(ItemHandle parent, const std::vector<TreeNode>& nodes) = 0;
  ItemHandle InsertSubtree(ItemHandle parent, TreeNode node) {
    std::vector<TreeNode> one;
    one.push_back(std::move(node));
    return InsertSubtrees(parent, one);
  }

  // Item data: a pointer the tree keeps for each item but never owns.
  virtual void SetItemData(ItemHandle item, void* data) = 0;
  virtual void* ItemData(ItemHandle item) const = 0;

  // The item's text; empty for kNoItem.
  virtual std::u16string ItemText(ItemHandle item) const = 0;

  // Walks. FirstChild(kNoItem) is the first top-level item.
  virtual ItemHandle Parent(ItemHandle item) const = 0;
  virtual ItemHandle FirstChild(ItemHandle item) const = 0;
  virtual ItemHandle NextSibling(ItemHandle item) const = 0;
  virtual std::size_t Count() const = 0;  // every item, at every level

  virtual void SetChecked(ItemHandle item, bool checked) = 0;
  virtual bool IsChecked(ItemHandle item) const = 0;
  // Every item with its parent and how it reads, in the order the tree shows them (each item
  // before its children, depth first), in one call.
  virtual std::vector<ItemCheck> CheckStates() const = 0;

  // Makes the item the selected one; refused while the tree is disabled.
  virtual void Select(ItemHandle item) = 0;
  virtual ItemHandle Selected() const = 0;

  virtual void Expand(ItemHandle item) = 0;
  virtual bool IsExpanded(ItemHandle item) const = 0;

  // Forgets the item data of every item.
  virtual void ClearItemData() = 0;

  // Deletes every item (the selection first).
  virtual void DeleteAll() = 0;

  // Disables or enables the whole tree; a disabled tree is greyed and takes no clicks.
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;

  // Where label clicks go (null: nowhere).
  virtual void SetClickSink(TreeClickSink* sink) = 0;
};

}  // namespace ui
