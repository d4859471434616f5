#pragma once

#include <QWidget>

#include "app/ContentPanel.h"

// The main window's view: it draws nothing itself; its content window (the record grid and the
// SQL text box) always fills it.
class CHarrowgateView : public QWidget {
 public:
  explicit CHarrowgateView(QWidget* parent = nullptr);

  ContentPanel* GetContentWindow() const { return m_contentWindow; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ContentPanel* m_contentWindow;
};
