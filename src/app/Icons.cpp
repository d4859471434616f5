#include "app/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Outside any namespace, as the resource compiler's initialiser is.
static void InitKestruneResources() { Q_INIT_RESOURCE(kestrune); }

void EnsureResources() {
  static const bool done = (InitKestruneResources(), true);
  (void)done;
}

QIcon IconFromSvg(const QString& resourcePath) {
  EnsureResources();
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

QImage PictureFromSvg(const QString& resourcePath, QSize size) {
  EnsureResources();
  QSvgRenderer renderer(resourcePath);
  if (!renderer.isValid()) return QImage();
  if (size.isEmpty()) size = renderer.defaultSize();
  if (size.isEmpty()) return QImage();
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  renderer.render(&painter);
  painter.end();
  return image;
}

QImage KeyedPictureFromSvg(const QString& resourcePath, QRgb key) {
  const QImage drawn = PictureFromSvg(resourcePath);
  if (drawn.isNull()) return QImage();
  QImage keyed(drawn.size(), QImage::Format_RGB32);
  for (int y = 0; y < drawn.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < drawn.width(); ++x) {
      to[x] = qAlpha(from[x]) >= 128 ? (from[x] | 0xff000000u) : (key | 0xff000000u);
    }
  }
  return keyed;
}
