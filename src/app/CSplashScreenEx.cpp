/*
 * Shows the start-up picture as a borderless, top-most window cut to the pixels that are not of
 * the key colour. CreateSplash stores the text, display time and style bits. LoadPicture loads the
 * picture, works out its size and position, and builds the window mask. ShowSplash then uses that
 * size and position to show the window. After the fade-in, a single-shot timer calls HideSplash,
 * which fades out through the same opacity animation and closes the window, so the object deletes
 * itself.
 */
#include "app/CSplashScreenEx.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/Icons.h"

CSplashScreenEx::CSplashScreenEx() : m_textFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)) {
  // The window is deleted on close and shown without taking activation; it paints opaquely because
  // paintEvent covers the whole picture-sized window.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setContextMenuPolicy(Qt::NoContextMenu);
  // The display time runs once per show, and it starts only from OnFadedIn.
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CSplashScreenEx::~CSplashScreenEx() = default;

bool CSplashScreenEx::CreateSplash(QWidget* parent, const QString& text, int timeoutMs, unsigned style) {
  m_text = text;
  m_timeout = timeoutMs;
  m_style = style;
  // Top-most, no taskbar entry (a tool window), no frame, never takes the focus. Owned by
  // parent, so it goes when its owner goes.
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
  if (!(style & kDropShadow)) flags |= Qt::NoDropShadowWindowHint;
  setParent(parent, flags);
  setWindowTitle(QString());
  // The window stays zero-sized until ShowSplash gives it the picture's size.
  setGeometry(0, 0, 0, 0);
  return true;
}

bool CSplashScreenEx::LoadPicture(const QString& resourcePath, int red, int green, int blue) {
  // The key colour counts only when none of its parts is -1, each part taken as 16 bits.
  const bool keyed =
      static_cast<qint16>(red) != -1 && static_cast<qint16>(green) != -1 && static_cast<qint16>(blue) != -1;
  // Only the low byte of each part goes into the key colour, so 256 gives 0.
  const QRgb key = qRgb(red & 0xff, green & 0xff, blue & 0xff);
  // The old picture is cleared first, so a failed load leaves none behind, though the old size and
  // position remain.
  m_bitmap = QImage();
  QImage picture = resourcePath.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)
                       ? KeyedPictureFromSvg(resourcePath, keyed ? key : qRgb(255, 255, 255))
                       : QImage(resourcePath);
  if (picture.isNull()) return false;
  // RGB32 drops the alpha, so the picture is drawn opaque and compared by colour alone.
  m_bitmap = picture.convertToFormat(QImage::Format_RGB32);
  m_bitmapWidth = m_bitmap.width();
  m_bitmapHeight = m_bitmap.height();
  m_textRect = QRect(0, 0, m_bitmapWidth, m_bitmapHeight);
  // Example: a 400x300 picture on a 1920x1040 work area at (0,0) goes to (760, 370). Without
  // kCenter the position stays as it was, which is (0, 0) at first.
  if (m_style & kCenter) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    m_x = work.x() + (work.width() - m_bitmapWidth) / 2;
    m_y = work.y() + (work.height() - m_bitmapHeight) / 2;
  }
  // Without a key no mask is set, and the whole rectangle shows.
  if (keyed) {
    m_region = BuildWindowRegion(m_bitmap, key);
    setMask(m_region);
    update();
  }
  return true;
}

void CSplashScreenEx::ShowSplash() {
  setGeometry(m_x, m_y, m_bitmapWidth, m_bitmapHeight);
  // Opacity is set to 0 before show, so the window never appears fully drawn before the fade
  // begins.
  if (m_style & kFadeIn) {
    setWindowOpacity(0.0);
    show();
    StartFade(0.0, 1.0, kFadeInMs, &CSplashScreenEx::OnFadedIn);
  } else {
    show();
    OnFadedIn();
  }
}

void CSplashScreenEx::OnFadedIn() { m_timer.start(m_timeout); }

void CSplashScreenEx::OnTimer() {
  m_timer.stop();
  HideSplash();
}

void CSplashScreenEx::HideSplash() {
  // Only the first call acts, so a timer firing during a hide cannot start a second fade or close
  // twice.
  if (m_hiding) return;
  m_hiding = true;
  m_timer.stop();
  // With no kFadeOut, or a window not shown, it closes at once; otherwise the fade starts from the
  // current opacity, for example partway through the fade-in.
  if ((m_style & kFadeOut) && isVisible()) {
    StartFade(windowOpacity(), 0.0, kFadeOutMs, &CSplashScreenEx::OnFadedOut);
  } else {
    OnFadedOut();
  }
}

void CSplashScreenEx::OnFadedOut() {
  hide();
  close();  // deletes the object (WA_DeleteOnClose)
}

void CSplashScreenEx::StartFade(double from, double to, int durationMs, void (CSplashScreenEx::*done)()) {
  // Any running fade is stopped first, so only one animation drives the opacity.
  if (m_fade) m_fade->stop();
  auto* fade = new QPropertyAnimation(this, QByteArrayLiteral("windowOpacity"), this);
  fade->setStartValue(from);
  fade->setEndValue(to);
  fade->setDuration(durationMs);
  // m_fade is cleared before done runs, so Fade() reports no running fade inside the callback.
  connect(fade, &QPropertyAnimation::finished, this, [this, done] {
    m_fade = nullptr;
    (this->*done)();
  });
  m_fade = fade;
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

std::vector<QRect> CSplashScreenEx::RegionRectangles(const QImage& picture, QRgb key) {
  std::vector<QRect> rectangles;
  if (picture.isNull()) return rectangles;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb keyColour = key & 0x00ffffffu;
  const int width = image.width();
  // Example: a row K N N K N, with N non-key, gives rectangles at x 1 width 2 and x 4 width 1,
  // each one pixel high.
  for (int y = image.height() - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < width) {
      while (x < width && (row[x] & 0x00ffffffu) == keyColour) ++x;
      const int start = x;
      while (x < width && (row[x] & 0x00ffffffu) != keyColour) ++x;
      if (x > start) rectangles.emplace_back(start, y, x - start, 1);
    }
  }
  return rectangles;
}

QRegion CSplashScreenEx::BuildWindowRegion(const QImage& picture, QRgb key) {
  QRegion region;
  for (const QRect& rectangle : RegionRectangles(picture, key)) region += rectangle;
  return region;
}

void CSplashScreenEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawContent(painter);
}

void CSplashScreenEx::DrawContent(QPainter& painter) {
  painter.drawImage(0, 0, m_bitmap);
  // The text is drawn centred and word-wrapped over the whole picture, in the system's general
  // font and in black.
  if (m_text.isEmpty()) return;
  painter.setFont(m_textFont);
  painter.setPen(m_textColor);
  painter.drawText(m_textRect, m_textFormat, m_text);
}
