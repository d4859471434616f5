#pragma once

#include <QPlainTextEdit>
#include <QTableView>
#include <QWidget>

// The record view's content window: the record grid and the read-only SQL text box, one above
// the other in the same place, each filling the window. After creation the SQL box is shown
// (empty) and the grid hidden.
class ContentPanel : public QWidget {
 public:
  explicit ContentPanel(QWidget* parent = nullptr);

  QTableView* RecordGrid() const { return m_recordGrid; }
  QPlainTextEdit* SqlText() const { return m_sqlText; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTableView* m_recordGrid;
  QPlainTextEdit* m_sqlText;
};
