#pragma once

#include <QHash>
#include <QIcon>

#include "app/ObjectTreeWidget.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/ObjectTree.h"

// ui::ObjectTree on the tree widget. Handles are numbers of our own, never reused, so that a
// handle of a deleted item names nothing. Calls from other threads run on the user-interface
// thread while the caller waits.
class QtObjectTree : public ui::ObjectTree {
 public:
  QtObjectTree(ui::Dispatcher& dispatcher, ObjectTreeWidget* widget, QIcon itemIcon);
  ~QtObjectTree() override;
  QtObjectTree(const QtObjectTree&) = delete;
  QtObjectTree& operator=(const QtObjectTree&) = delete;

  ui::ItemHandle InsertFirst(ui::ItemHandle parent, const std::u16string& text) override;
  ui::ItemHandle InsertSubtrees(ui::ItemHandle parent, const std::vector<ui::TreeNode>& nodes) override;
  void SetItemData(ui::ItemHandle item, void* data) override;
  void* ItemData(ui::ItemHandle item) const override;
  std::u16string ItemText(ui::ItemHandle item) const override;
  ui::ItemHandle Parent(ui::ItemHandle item) const override;
  ui::ItemHandle FirstChild(ui::ItemHandle item) const override;
  ui::ItemHandle NextSibling(ui::ItemHandle item) const override;
  std::size_t Count() const override;
  void SetChecked(ui::ItemHandle item, bool checked) override;
  bool IsChecked(ui::ItemHandle item) const override;
  std::vector<ui::ItemCheck> CheckStates() const override;
  void Select(ui::ItemHandle item) override;
  ui::ItemHandle Selected() const override;
  void Expand(ui::ItemHandle item) override;
  bool IsExpanded(ui::ItemHandle item) const override;
  void ClearItemData() override;
  void DeleteAll() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetClickSink(ui::TreeClickSink* sink) override;

  // User-interface thread.
  QTreeWidgetItem* ItemFor(ui::ItemHandle item) const;
  ui::ItemHandle HandleOf(const QTreeWidgetItem* item) const;
  ObjectTreeWidget* Widget() const { return m_widget; }

 private:
  // A new item, detached, with its box and its handle.
  QTreeWidgetItem* NewItem(const std::u16string& text, bool checked);
  // Gives an item and its descendants handles, depth first, with their item data.
  void AddHandles(QTreeWidgetItem* item, const ui::TreeNode& node);
  // Whether parent reads as checked. A new item takes that reading as its box, which leaves
  // the reading of its parent and of every item above unchanged; so the reading of the last
  // parent asked holds until a box changes or an item is inserted with a box of its own, and
  // a run of inserts under one parent walks its children once, not at every insert.
  bool ParentReadsChecked(ui::ItemHandle parent, const QTreeWidgetItem* parentItem);

  ui::Dispatcher& m_dispatcher;
  ObjectTreeWidget* m_widget;
  QIcon m_icon;
  QHash<ui::ItemHandle, QTreeWidgetItem*> m_items;
  QHash<ui::ItemHandle, void*> m_data;
  ui::ItemHandle m_nextHandle = 1;
  ui::TreeClickSink* m_sink = nullptr;
  QMetaObject::Connection m_itemChanged;
  ui::ItemHandle m_readParent = ui::kNoItem;  // kNoItem: no reading kept
  bool m_readChecked = false;
};
