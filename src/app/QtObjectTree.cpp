/*
 * Presents an ObjectTreeWidget as the platform's tree of items addressed by numeric handles. The
 * handle is stored on each item and mapped back through m_items, with opaque per-item data in
 * m_data. Every public call runs through RunOnUi. m_nextHandle only grows, so handles are not
 * reused even after DeleteAll. Check boxes rely on Qt's auto-tristate propagation. InsertFirst
 * reads a parent's checked state through the m_readParent / m_readChecked cache, which
 * itemChanged, InsertSubtrees, SetChecked and DeleteAll reset.
 */
#include "app/QtObjectTree.h"

#include <functional>

#include "app/QtUiBridge.h"
#include "controller/VisibleText.h"

namespace {

// The handle stored on each item, which HandleOf reads back.
constexpr int kHandleRole = Qt::UserRole + 1;
// The item's text as given, where it differs from what the item shows: one line with its control
// characters made visible, as the caption and the log show names.
constexpr int kTextRole = Qt::UserRole + 2;

}  // namespace

QtObjectTree::QtObjectTree(ui::Dispatcher& dispatcher, ObjectTreeWidget* widget, QIcon itemIcon)
    : m_dispatcher(dispatcher), m_widget(widget), m_icon(std::move(itemIcon)) {
  m_widget->SetLabelClickHandler([this](QTreeWidgetItem* item) {
    // Label clicks reach the sink, if one is set, with the clicked item's handle.
    if (m_sink) m_sink->OnTreeLabelClicked(ui::kHitOnItemLabel, HandleOf(item));
  });
  // A box the user clicks (or any other change of an item) may change what a parent reads.
  m_itemChanged = QObject::connect(m_widget, &QTreeWidget::itemChanged, m_widget,
                                   [this](QTreeWidgetItem*, int) { m_readParent = ui::kNoItem; });
}

QtObjectTree::~QtObjectTree() { QObject::disconnect(m_itemChanged); }

// An unknown or removed handle gives nullptr.
QTreeWidgetItem* QtObjectTree::ItemFor(ui::ItemHandle item) const { return m_items.value(item, nullptr); }

ui::ItemHandle QtObjectTree::HandleOf(const QTreeWidgetItem* item) const {
  return item ? item->data(0, kHandleRole).value<ui::ItemHandle>() : ui::kNoItem;
}

QTreeWidgetItem* QtObjectTree::NewItem(const std::u16string& text, bool checked) {
  auto* item = new QTreeWidgetItem();
  const std::u16string shown = controller::VisibleLine(text);
  item->setText(0, QString::fromStdU16String(shown));
  // For example, a name "Orders\n" is shown as "Orders", and its given text is kept so that
  // ItemText returns "Orders\n".
  if (shown != text) item->setData(0, kTextRole, QString::fromStdU16String(text));
  item->setIcon(0, m_icon);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

bool QtObjectTree::ParentReadsChecked(ui::ItemHandle parent, const QTreeWidgetItem* parentItem) {
  // The parent's state is read once and reused for later inserts under the same parent, until
  // something resets m_readParent.
  if (parent != m_readParent) {
    // An auto-tristate item with children reads from all of them.
    m_readChecked = parentItem->checkState(0) == Qt::Checked;
    m_readParent = parent;
  }
  return m_readChecked;
}

ui::ItemHandle QtObjectTree::InsertFirst(ui::ItemHandle parent, const std::u16string& text) {
  return RunOnUi(m_dispatcher, [&]() -> ui::ItemHandle {
    QTreeWidgetItem* parentItem = nullptr;
    if (parent != ui::kNoItem) {
      parentItem = ItemFor(parent);
      // An unknown parent gives kNoItem without using up a handle.
      if (!parentItem) return ui::kNoItem;
    }
    const ui::ItemHandle handle = m_nextHandle++;
    // A top-level item starts unchecked. A child starts checked only when its parent reads fully
    // checked.
    QTreeWidgetItem* item = NewItem(text, parentItem && ParentReadsChecked(parent, parentItem));
    item->setData(0, kHandleRole, QVariant::fromValue<ui::ItemHandle>(handle));
    if (parentItem) {
      // Each new item goes to position 0, so inserting A then B shows B above A.
      parentItem->insertChild(0, item);
    } else {
      m_widget->insertTopLevelItem(0, item);
    }
    m_items.insert(handle, item);
    return handle;
  });
}

void QtObjectTree::AddHandles(QTreeWidgetItem* item, const ui::TreeNode& node) {
  // Handles are given depth first: the node first, then its children in node.children order.
  const ui::ItemHandle handle = m_nextHandle++;
  item->setData(0, kHandleRole, QVariant::fromValue<ui::ItemHandle>(handle));
  m_items.insert(handle, item);
  if (node.data) m_data.insert(handle, node.data);
  // The children were inserted first one after the other: the last listed is the first shown.
  const int count = item->childCount();
  // build added the children reversed, so child(count - 1 - i) is node.children[i]. For example,
  // children [a, b, c] show as c, b, a, and i = 0 reaches child(2), which is a.
  for (int i = 0; i < count; ++i) AddHandles(item->child(count - 1 - i), node.children[static_cast<std::size_t>(i)]);
}

ui::ItemHandle QtObjectTree::InsertSubtrees(ui::ItemHandle parent, const std::vector<ui::TreeNode>& nodes) {
  return RunOnUi(m_dispatcher, [&]() -> ui::ItemHandle {
    QTreeWidgetItem* parentItem = nullptr;
    if (parent != ui::kNoItem) {
      parentItem = ItemFor(parent);
      if (!parentItem) return ui::kNoItem;
    }
    // An empty list inserts nothing and uses no handle.
    if (nodes.empty()) return ui::kNoItem;
    // The subtrees are built detached, so that the view hears of one run of inserted rows.
    const std::function<QTreeWidgetItem*(const ui::TreeNode&)> build = [&](const ui::TreeNode& n) {
      QTreeWidgetItem* item = NewItem(n.text, n.checked);
      QList<QTreeWidgetItem*> children;
      children.reserve(static_cast<qsizetype>(n.children.size()));
      // The children are reversed to match the order that repeated InsertFirst calls would give.
      for (auto child = n.children.rbegin(); child != n.children.rend(); ++child) children.append(build(*child));
      item->addChildren(children);
      return item;
    };
    // The first node gets this handle, and the rest follow it depth first in list order.
    const ui::ItemHandle first = m_nextHandle;
    QList<QTreeWidgetItem*> items(static_cast<qsizetype>(nodes.size()), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      QTreeWidgetItem* item = build(nodes[i]);
      AddHandles(item, nodes[i]);
      items[static_cast<qsizetype>(nodes.size() - 1 - i)] = item;  // the last listed shows first
    }
    if (parentItem) {
      parentItem->insertChildren(0, items);
    } else {
      m_widget->insertTopLevelItems(0, items);
    }
    m_readParent = ui::kNoItem;  // their boxes are their own, not their parent's reading
    return first;
  });
}

void QtObjectTree::SetItemData(ui::ItemHandle item, void* data) {
  RunOnUi(m_dispatcher, [&] {
    // Data is kept only for known handles, and a second call replaces the first.
    if (ItemFor(item)) m_data.insert(item, data);
  });
}

void* QtObjectTree::ItemData(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] { return m_data.value(item, nullptr); });
}

std::u16string QtObjectTree::ItemText(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    QTreeWidgetItem* node = ItemFor(item);
    if (!node) return std::u16string();
    const QVariant given = node->data(0, kTextRole);
    // The given text is returned when it differs from the shown one.
    return (given.isValid() ? given.toString() : node->text(0)).toStdU16String();
  });
}

ui::ItemHandle QtObjectTree::Parent(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    QTreeWidgetItem* node = ItemFor(item);
    // A top-level item has no parent item, so it gives kNoItem.
    return node ? HandleOf(node->parent()) : ui::kNoItem;
  });
}

ui::ItemHandle QtObjectTree::FirstChild(ui::ItemHandle item) const {
  return RunOnUi(m_dispatcher, [&] {
    // kNoItem stands for the root, whose first child is the first top-level item. Without one, the
    // result is kNoItem.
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
    // Past the last child, child() gives null and so kNoItem.
    if (parent) return HandleOf(parent->child(parent->indexOfChild(node) + 1));
    return HandleOf(m_widget->topLevelItem(m_widget->indexOfTopLevelItem(node) + 1));
  });
}

std::size_t QtObjectTree::Count() const {
  return RunOnUi(m_dispatcher, [&] { return static_cast<std::size_t>(m_items.size()); });
}

void QtObjectTree::SetChecked(ui::ItemHandle item, bool checked) {
  RunOnUi(m_dispatcher, [&] {
    // Resets the cache before the change, because the parent's reading may change with it.
    m_readParent = ui::kNoItem;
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

std::vector<ui::ItemCheck> QtObjectTree::CheckStates() const {
  return RunOnUi(m_dispatcher, [&] {
    std::vector<ui::ItemCheck> states;
    states.reserve(static_cast<std::size_t>(m_items.size()));
    // Reads each item once, children before their parent: an item with children reads checked
    // when all of them do, a leaf reads its own box (what the auto-tristate items read).
    const std::function<bool(QTreeWidgetItem*, ui::ItemHandle)> read = [&](QTreeWidgetItem* item,
                                                                           ui::ItemHandle parent) {
      const std::size_t at = states.size();
      const ui::ItemHandle handle = HandleOf(item);
      states.push_back({handle, parent, false});
      const int count = item->childCount();
      // A parent starts out true and is ANDed with its children.
      bool checked = count == 0 ? item->checkState(0) == Qt::Checked : true;
      // read is called before the &&, so every child is visited and recorded even after one reads
      // unchecked.
      for (int i = 0; i < count; ++i) checked = read(item->child(i), handle) && checked;
      states[at].checked = checked;
      return checked;
    };
    for (int i = 0; i < m_widget->topLevelItemCount(); ++i) read(m_widget->topLevelItem(i), ui::kNoItem);
    return states;
  });
}

void QtObjectTree::Select(ui::ItemHandle item) {
  RunOnUi(m_dispatcher, [&] {
    // A disabled tree keeps its selection unchanged.
    if (!m_widget->isEnabled()) return;
    QTreeWidgetItem* node = ItemFor(item);
    if (node) {
      m_widget->setCurrentItem(node);
    } else {
      // An unknown handle, or kNoItem, leaves nothing selected or current.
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
    // An item with no children never counts as expanded.
    return node && node->childCount() > 0 && node->isExpanded();
  });
}

void QtObjectTree::ClearItemData() {
  // The items and their handles stay. Only the attached data is dropped.
  RunOnUi(m_dispatcher, [&] { m_data.clear(); });
}

void QtObjectTree::DeleteAll() {
  RunOnUi(m_dispatcher, [&] {
    m_readParent = ui::kNoItem;
    // The selection and current item are cleared before the items are deleted. m_nextHandle is
    // kept, so old handles never match new items.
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
  // Setting a null sink stops label clicks from being forwarded.
  RunOnUi(m_dispatcher, [&] { m_sink = sink; });
}
