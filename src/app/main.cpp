#include <QApplication>
#include <QSettings>

#include "app/CMainFrame.h"
#include "controller/RecoveryAppState.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("KestruneFullv20.0"));
  QCoreApplication::setApplicationName(QStringLiteral("kestrune"));
  QSettings::setDefaultFormat(QSettings::IniFormat);

  RecoveryAppState state;
  CMainFrame frame(state);
  frame.showMaximized();
  return QApplication::exec();
}
