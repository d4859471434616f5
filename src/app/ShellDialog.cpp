#include "app/ShellDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

ShellDialog::ShellDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setContextMenuPolicy(Qt::NoContextMenu);
  // The average width is taken over the letters, rounded half up.
  const QFontMetrics metrics(font());
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  m_baseWidth = (letters / 26 + 1) / 2;
  m_baseHeight = metrics.height();
  // Seen before any control of the dialog sees it.
  qApp->installEventFilter(this);
}

ShellDialog::~ShellDialog() { qApp->removeEventFilter(this); }

QRect ShellDialog::DialogUnits(int x, int y, int width, int height) const {
  const auto horizontal = [this](int units) { return (units * m_baseWidth + 2) / 4; };
  const auto vertical = [this](int units) { return (units * m_baseHeight + 4) / 8; };
  return QRect(horizontal(x), vertical(y), horizontal(width), vertical(height));
}

bool ShellDialog::IsIgnoredKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool ShellDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
      IsIgnoredKey(static_cast<QKeyEvent*>(event)->key())) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
