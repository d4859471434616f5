#pragma once

#include <QMap>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

#include "platform/ui/CommandBar.h"

// The ribbon: the application button, one category named after the product with one panel of
// the same name, and in it the six large command buttons (Open, Stop, Save, Log, Help, About)
// with their tool tips. A click on a button reaches onCommand with the button's id.
class Ribbon : public QTabWidget, public ui::CommandBar {
 public:
  Ribbon(QWidget* parent, std::function<void(int)> onCommand);

  void SetCommandEnabled(int id, bool enabled) override;
  bool IsCommandEnabled(int id) const override;

  QToolButton* Button(int id) const { return m_buttons.value(id, nullptr); }
  // The ids in their order on the panel.
  QList<int> CommandIds() const { return m_order; }
  QToolButton* ApplicationButton() const { return m_mainButton; }
  QWidget* Panel() const { return m_panel; }

 private:
  QMap<int, QToolButton*> m_buttons;
  QList<int> m_order;
  QToolButton* m_mainButton = nullptr;
  QWidget* m_panel = nullptr;
};
