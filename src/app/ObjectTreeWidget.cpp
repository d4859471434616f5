/*
 * Provides the single-column object tree with single selection. Left clicks and key presses select
 * one item and, when the click lands on an item's text or the keyboard moves or activates an item,
 * call the label-click handler. Right clicks only select. LabelRect and CheckBoxRect compute hit
 * areas from the style with the same item option the delegate paints.
 */
#include "app/ObjectTreeWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Gives the tree's hit tests the same item layout the delegate paints.
class TreeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::initStyleOption;
  using QStyledItemDelegate::QStyledItemDelegate;
};

}  // namespace

ObjectTreeWidget::ObjectTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(16, 16));
  setContextMenuPolicy(Qt::NoContextMenu);
  // The delegate must stay a TreeDelegate, because ItemOption casts itemDelegate() to it.
  setItemDelegate(new TreeDelegate(this));
  setExpandsOnDoubleClick(true);
}

void ObjectTreeWidget::SetLabelClickHandler(std::function<void(QTreeWidgetItem*)> handler) {
  m_onLabelClick = std::move(handler);
}

// The option is built the way the view paints: the view's defaults, the item's visual rectangle,
// then text, icon and check state from the delegate.
QStyleOptionViewItem ObjectTreeWidget::ItemOption(QTreeWidgetItem* item) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex index = indexFromItem(item);
  option.rect = visualRect(index);
  static_cast<TreeDelegate*>(itemDelegate())->initStyleOption(&option, index);
  return option;
}

QRect ObjectTreeWidget::LabelRect(QTreeWidgetItem* item) const {
  if (!item) return {};
  const QStyleOptionViewItem option = ItemOption(item);
  // An item the view has no visual rectangle for gives an empty rectangle, so nothing can hit it.
  if (option.rect.isEmpty()) return {};
  QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
  // The text area is narrowed to the text plus a margin on each side; for example, a 200-pixel
  // area, a 60-pixel text and a 3-pixel margin give 66.
  text.setWidth(qMin(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
  return text;
}

QRect ObjectTreeWidget::CheckBoxRect(QTreeWidgetItem* item) const {
  if (!item) return {};
  const QStyleOptionViewItem option = ItemOption(item);
  if (option.rect.isEmpty()) return {};
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void ObjectTreeWidget::SelectOnly(QTreeWidgetItem* item) {
  if (item) {
    setCurrentItem(item);
  } else {
    clearSelection();
    setCurrentItem(nullptr);
  }
}

void ObjectTreeWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* hit = itemAt(pos);
  if (event->button() == Qt::RightButton) {
    // A right click selects the item under it, or clears the selection on blank space, without
    // reaching the base handler or the callback; on an empty tree it does nothing.
    if (topLevelItemCount() == 0) return;
    SelectOnly(hit);
    event->accept();
    return;
  }
  // The hit test is taken before the base handler runs, so it uses the layout the user clicked on.
  const bool onLabel = hit && LabelRect(hit).contains(pos);
  QTreeWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  SelectOnly(hit);
  if (onLabel && m_onLabelClick) m_onLabelClick(hit);
}

void ObjectTreeWidget::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* before = currentItem();
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  QTreeWidget::keyPressEvent(event);
  QTreeWidgetItem* after = currentItem();
  if (!after || !m_onLabelClick) return;
  // The handler runs when the keys move the current item, for example Down from A to B, or when
  // Enter is pressed, even on an unchanged item.
  if (after != before || enter) {
    SelectOnly(after);
    m_onLabelClick(after);
  }
}
