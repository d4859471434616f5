#include <QApplication>

#include "app/CBrantelFileSettingsDlg.h"
#include "app/CHarrowgateApp.h"
#include "app/SingleInstanceGuard.h"

// The program's three objects, made in this order before the program runs and destroyed in the
// reverse order at its end: the file settings dialog (one for every Open), the single-instance
// guard (it takes the machine's lock now and is asked during the start-up), and the
// application.
CBrantelFileSettingsDlg theFileSettingsDlg;
SingleInstanceGuard theInstanceGuard(SingleInstanceGuard::kLockName);
CHarrowgateApp theApp(theInstanceGuard, theFileSettingsDlg);

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int exitCode = theApp.InitInstance() ? QApplication::exec() : 0;
  // The windows go while Qt is still there.
  theApp.ExitInstance();
  return exitCode;
}
