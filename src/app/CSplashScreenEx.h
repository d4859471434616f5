#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

// The start-up picture: a borderless window above all others, without a taskbar entry, cut to
// the shape of the picture's pixels that are not of the key colour. It fades in, stays for its
// time, fades out, and then destroys itself; it also goes with its owner window.
//
// Use: new CSplashScreenEx, then CreateSplash, LoadPicture and ShowSplash. Nothing needs to keep
// a pointer to it.
class CSplashScreenEx : public QWidget {
  Q_OBJECT

 public:
  // Style bits.
  enum Style : unsigned {
    kFadeIn = 0x1,      // fade in when shown
    kFadeOut = 0x2,     // fade out when hidden
    kDropShadow = 0x4,  // a shadow where the desktop draws one for borderless windows
    kCenter = 0x8,      // centred on the primary screen's work area
  };
  static constexpr int kFadeInMs = 500;
  static constexpr int kFadeOutMs = 200;
  static constexpr int kDefaultTimeoutMs = 2000;

  CSplashScreenEx();
  ~CSplashScreenEx() override;

  // Makes the hidden window, owned by parent (may be null), with the text drawn over the
  // picture (empty for none), the time in ms from the end of the fade-in to the start of the
  // fade-out, and the style bits.
  bool CreateSplash(QWidget* parent, const QString& text, int timeoutMs, unsigned style);
  // Loads the picture (an SVG resource drawn on the key colour, or any image file), sizes and
  // places the window and, unless one of red, green and blue is -1, cuts the window to the
  // pixels that differ from the key colour. False only when the picture cannot be loaded.
  bool LoadPicture(const QString& resourcePath, int red, int green, int blue);
  // Places and shows the window, fading in, then starts the timer.
  void ShowSplash();
  // Fades out, hides and destroys the window.
  void HideSplash();

  // The window's shape: one rectangle per maximal run of non-key pixels in a row, rows from the
  // bottom up, each run from left to right (a run ends at a key pixel or at the row's end).
  // Only the colour counts, not the alpha. An empty list for a null picture.
  static std::vector<QRect> RegionRectangles(const QImage& picture, QRgb key);
  static QRegion BuildWindowRegion(const QImage& picture, QRgb key);

  // What the splash was given and worked out.
  unsigned StyleBits() const { return m_style; }
  int Timeout() const { return m_timeout; }
  QString Text() const { return m_text; }
  QPoint Position() const { return QPoint(m_x, m_y); }
  QSize PictureSize() const { return QSize(m_bitmapWidth, m_bitmapHeight); }
  const QImage& Picture() const { return m_bitmap; }
  QRegion Region() const { return m_region; }
  // The running fade (null when none runs) and the display timer.
  const QPropertyAnimation* Fade() const { return m_fade; }
  const QTimer& DisplayTimer() const { return m_timer; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawContent(QPainter& painter);
  void OnTimer();
  // Runs a fade of the window's opacity; then calls done.
  void StartFade(double from, double to, int durationMs, void (CSplashScreenEx::*done)());
  void OnFadedIn();
  void OnFadedOut();

  QImage m_bitmap;
  QFont m_textFont;
  QRegion m_region;
  unsigned m_style = 0;
  int m_timeout = kDefaultTimeoutMs;
  QString m_text;
  QRect m_textRect;
  int m_textFormat = Qt::AlignCenter | Qt::TextWordWrap;
  QColor m_textColor = Qt::black;
  int m_bitmapWidth = 0;
  int m_bitmapHeight = 0;
  int m_x = 0;
  int m_y = 0;
  QTimer m_timer;
  QPointer<QPropertyAnimation> m_fade;
  bool m_hiding = false;
};
