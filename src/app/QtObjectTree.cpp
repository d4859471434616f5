#include "app/QtObjectTree.h"

#include "app/QtUiBridge.h"

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;

}  // namespace

QtObjectTree::QtObjectTree(ui::Dispatcher& dispatcher, ObjectTreeWidget* widget, QIcon itemIcon)
    : m_dispatcher(dispatcher), m_widget(widget), m_icon(std::move(itemIcon)) {
  m_widget->SetLabelClickHandler([this](QTreeWidgetItem* item) {
    if (m_sink) m_sink->OnTreeLabelClicked(ui::kHitOnItemLabel, HandleOf(item));
  });
}

QTreeWidgetItem* QtObjectTree::ItemFor(ui::ItemHandle item) const { return m_items.value(item, nullptr); }

ui::ItemHandle QtObjectTree::HandleOf(const QTreeWidgetItem* item) const {
  return item ? item->data(0, kHandleRole).value<ui::ItemHandle>() : ui::kNoItem;
}

ui::ItemHandle QtObjectTree::InsertFirst(ui::ItemHandle parent, const std::u16string& text) {
  return RunOnUi(m_dispatcher, [&]() -> ui::ItemHandle {
    QTreeWidgetItem* parentItem = nullptr;
    if (parent != ui::kNoItem) {
      parentItem = ItemFor(parent);
      if (!parentItem) return ui::kNoItem;
    }
    const ui::ItemHandle handle = m_nextHandle++;
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdU16String(text));
    item->setIcon(0, m_icon);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                   Qt::ItemIsAutoTristate);
    const bool checked = parentItem && parentItem->checkState(0) == Qt::Checked;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kHandleRole, QVariant::fromValue<ui::ItemHandle>(handle));
    if (parentItem) {
      parentItem->insertChild(0, item);
    } else {
      m_widget->insertTopLevelItem(0, item);
    }
    m_items.insert(handle, item);
    return handle;
  });
}

void QtObjectTree::SetItemData(ui::ItemHandle item, void* data) {
  RunOnUi(m_dispatcher, [&] {
    if (ItemFor(item)) m_data.insert(item, data);
  });
}

void* QtObjectTree::ItemData(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] { return m_data.value(item, nullptr); });
}

std::u16string QtObjectTree::ItemText(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    QTreeWidgetItem* node = ItemFor(item);
    return node ? node->text(0).toStdU16String() : std::u16string();
  });
}

ui::ItemHandle QtObjectTree::Parent(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    QTreeWidgetItem* node = ItemFor(item);
    return node ? HandleOf(node->parent()) : ui::kNoItem;
  });
}

ui::ItemHandle QtObjectTree::FirstChild(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    if (item == ui::kNoItem) return HandleOf(m_widget->topLevelItem(0));
    QTreeWidgetItem* node = ItemFor(item);
    return node ? HandleOf(node->child(0)) : ui::kNoItem;
  });
}

ui::ItemHandle QtObjectTree::NextSibling(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    QTreeWidgetItem* node = ItemFor(item);
    if (!node) return ui::kNoItem;
    QTreeWidgetItem* parent = node->parent();
    if (parent) return HandleOf(parent->child(parent->indexOfChild(node) + 1));
    return HandleOf(m_widget->topLevelItem(m_widget->indexOfTopLevelItem(node) + 1));
  });
}

std::size_t QtObjectTree::Count() const {
  return RunOnUi(m_dispatcher, [&] { return static_cast<std::size_t>(m_items.size()); });
}

void QtObjectTree::SetChecked(ui::ItemHandle item, bool checked) {
  RunOnUi(m_dispatcher, [&] {
    // Auto-tristate items pass the state on to their descendants.
    if (QTreeWidgetItem* node = ItemFor(item)) node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  });
}

bool QtObjectTree::IsChecked(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    // An auto-tristate item with children reads Checked only when all of them do.
    QTreeWidgetItem* node = ItemFor(item);
    return node && node->checkState(0) == Qt::Checked;
  });
}

void QtObjectTree::Select(ui::ItemHandle item) {
  RunOnUi(m_dispatcher, [&] {
    if (!m_widget->isEnabled()) return;
    QTreeWidgetItem* node = ItemFor(item);
    if (node) {
      m_widget->setCurrentItem(node);
    } else {
      m_widget->clearSelection();
      m_widget->setCurrentItem(nullptr);
    }
  });
}

ui::ItemHandle QtObjectTree::Selected() const {
  return RunOnUi(m_dispatcher, [&] {
    const QList<QTreeWidgetItem*> selected = m_widget->selectedItems();
    return selected.isEmpty() ? ui::kNoItem : HandleOf(selected.front());
  });
}

void QtObjectTree::Expand(ui::ItemHandle item) {
  RunOnUi(m_dispatcher, [&] {
    if (QTreeWidgetItem* node = ItemFor(item)) node->setExpanded(true);
  });
}

bool QtObjectTree::IsExpanded(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    QTreeWidgetItem* node = ItemFor(item);
    return node && node->childCount() > 0 && node->isExpanded();
  });
}

void QtObjectTree::DeleteAll() {
  RunOnUi(m_dispatcher, [&] {
    m_widget->clearSelection();
    m_widget->setCurrentItem(nullptr);
    m_widget->clear();
    m_items.clear();
    m_data.clear();
  });
}

void QtObjectTree::SetEnabled(bool enabled) {
  RunOnUi(m_dispatcher, [&] { m_widget->setEnabled(enabled); });
}

bool QtObjectTree::IsEnabled() const {
  return RunOnUi(m_dispatcher, [&] { return m_widget->isEnabled(); });
}

void QtObjectTree::SetClickSink(ui::TreeClickSink* sink) {
  RunOnUi(m_dispatcher, [&] { m_sink = sink; });
}
