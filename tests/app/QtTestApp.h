#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/ProductLinks.h"
#include "support/Layers.h"

// The addresses the program asked the desktop to open, in order. No browser starts in a test.
inline std::vector<QUrl>& OpenedAddresses() {
  static std::vector<QUrl> opened;
  return opened;
}

// The one QApplication of a test program, made on first use on the offscreen platform, with
// its settings in a fresh temporary folder, its cache in Qt's test folders, and addresses
// recorded instead of opened.
inline QApplication& TestApplication() {
  static QApplication* application = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so each time a window asks for opacity, a mask or raising.
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
          if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
          previous(type, context, message);
        });
    QStandardPaths::setTestModeEnabled(true);
    SetAddressHandler([](const QUrl& url) {
      OpenedAddresses().push_back(url);
      return true;
    });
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

// The modal window open now, as T. When it is something else (or none) the test fails and
// that window is closed, so that the test ends rather than waits in its loop.
template <class T>
T* ModalWindowAs() {
  QWidget* modal = QApplication::activeModalWidget();
  auto* window = qobject_cast<T*>(modal);
  if (!window) {
    ADD_FAILURE() << "the modal window is " << (modal ? modal->metaObject()->className() : "none");
    if (modal) modal->close();
  }
  return window;
}
