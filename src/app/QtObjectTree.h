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

  ui::ItemHandle InsertFirst(ui::ItemHandle parent, const std::u16string& text) override;
  void SetItemData(ui::ItemHandle item, void* data) override;
  void* ItemData(ui::ItemHandle item) const override;
  std::u16string ItemText(ui::ItemHandle item) const override;
  ui::ItemHandle Parent(ui::ItemHandle item) const override;
  ui::ItemHandle FirstChild(ui::ItemHandle item) const override;
  ui::ItemHandle NextSibling(ui::ItemHandle item) const override;
  std::size_t Count() const override;
  void SetChecked(ui::ItemHandle item, bool checked) override;
  bool IsChecked(ui::ItemHandle item) const override;
  void Select(ui::ItemHandle item) override;
  ui::ItemHandle Selected() const override;
  void Expand(ui::ItemHandle item) override;
  bool IsExpanded(ui::ItemHandle item) const override;
  void DeleteAll() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetClickSink(ui::TreeClickSink* sink) override;

  // User-interface thread.
  QTreeWidgetItem* ItemFor(ui::ItemHandle item) const;
  ui::ItemHandle HandleOf(const QTreeWidgetItem* item) const;
  ObjectTreeWidget* Widget() const { return m_widget; }

 private:
  ui::Dispatcher& m_dispatcher;
  ObjectTreeWidget* m_widget;
  QIcon m_icon;
  QHash<ui::ItemHandle, QTreeWidgetItem*> m_items;
  QHash<ui::ItemHandle, void*> m_data;
  ui::ItemHandle m_nextHandle = 1;
  ui::TreeClickSink* m_sink = nullptr;
};
