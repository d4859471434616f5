/*
 * The constructor measures the font once into m_baseWidth and m_baseHeight, and DialogUnits scales
 * unit rectangles by them. showEvent clears auto-default on every non-default push button before
 * each show.
 */
#include "app/ShellDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>

ShellDialog::ShellDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setContextMenuPolicy(Qt::NoContextMenu);
  // The average width is taken over the letters, rounded half up.
  const QFontMetrics metrics(font());
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width, and (x + 1) / 2 halves it rounding up: 520 px gives
  // 20, then 10.
  m_baseWidth = (letters / 26 + 1) / 2;
  m_baseHeight = metrics.height();
}

ShellDialog::~ShellDialog() = default;

void ShellDialog::showEvent(QShowEvent* event) {
  // Enter is for the default button alone.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (!button->isDefault()) button->setAutoDefault(false);
  }
  QDialog::showEvent(event);
}

QRect ShellDialog::DialogUnits(int x, int y, int width, int height) const {
  // Each coordinate is rounded to the nearest pixel: with a base width of 7, 10 units give (70 +
  // 2) / 4 = 18 px.
  const auto horizontal = [this](int units) { return (units * m_baseWidth + 2) / 4; };
  const auto vertical = [this](int units) { return (units * m_baseHeight + 4) / 8; };
  return QRect(horizontal(x), vertical(y), horizontal(width), vertical(height));
}
