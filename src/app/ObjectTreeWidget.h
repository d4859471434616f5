#pragma once

#include <QTreeWidget>
#include <functional>

// The object tree's widget: check boxes with smart propagation (the auto-tristate items of Qt),
// one image for every item, no context menu. Its mouse handling: a left click selects the item
// under the cursor, and only a click on an item's label (its text, not its check box, image or
// expander, nor the empty part of the row) is reported; a right click selects and does nothing
// else. A key that moves the current item (the arrows, Page Up/Down, Home, End, typing a name)
// reports the item it moved to as a label click, and Enter reports the current item again: the
// keyboard previews as the mouse does.
class ObjectTreeWidget : public QTreeWidget {
 public:
  explicit ObjectTreeWidget(QWidget* parent = nullptr);

  void SetLabelClickHandler(std::function<void(QTreeWidgetItem*)> handler);

  // Where an item's label and check box are drawn, in viewport coordinates (empty when the
  // item is not shown).
  QRect LabelRect(QTreeWidgetItem* item) const;
  QRect CheckBoxRect(QTreeWidgetItem* item) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStyleOptionViewItem ItemOption(QTreeWidgetItem* item) const;
  void SelectOnly(QTreeWidgetItem* item);

  std::function<void(QTreeWidgetItem*)> m_onLabelClick;
};
