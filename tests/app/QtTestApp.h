#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>

// The one QApplication of a test program, made on first use on the offscreen platform, with
// its settings in a fresh temporary folder.
inline QApplication& TestApplication() {
  static QApplication* application = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kestrune-test";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    static QTemporaryDir settingsDir;
    QCoreApplication::setOrganizationName(QStringLiteral("KestruneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrune-test"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    return app;
  }();
  return *application;
}

// Runs the event loop until done() holds after events have run; false after the limit.
inline bool PumpQtUntil(const std::function<bool()>& done, int limitMs = 120000) {
  QDeadlineTimer deadline(limitMs);
  QTimer wake;  // only bounds the wait at the limit
  wake.setSingleShot(true);
  wake.start(limitMs);
  QCoreApplication::processEvents();
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// A press and release of one button at a point of the widget, as the window system sends them.
inline void ClickAt(QWidget* widget, QPoint point, Qt::MouseButton button) {
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}
