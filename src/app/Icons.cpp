/*
 * Renders the SVG, scaled to fill each square, onto transparent 16, 24, 32 and 48 pixel pixmaps
 * gathered in one icon.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon IconFromSvg(const QString& resourcePath) {
  QSvgRenderer renderer(resourcePath);
  QIcon icon;
  for (int size : {16, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
