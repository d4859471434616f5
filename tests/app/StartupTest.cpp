// The start-up: the file name rule of the application object, the start-up in this process,
// and the single-instance rule between real processes of the program.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "RealProgram.h"
#include "app/CHarrowgateApp.h"
#include "support/Layers.h"

namespace {

// Each case goes through CHarrowgateApp::UpperCaseFileName, which keeps only what follows the last
// '/'. A path with no slash, or one ending in a slash, gives an empty name. A backslash is an
// ordinary character, so "/share/C:\data\shop.mdb" keeps everything after "/share/".
TEST(UpperCaseFileName, TheNameAfterTheLastSlashInUpperCase) {
  struct Case {
    std::u16string path;
    std::u16string name;
  };
  // Upper-casing is per code point: 'ß' stays one character instead of becoming "SS", and the
  // surrogate pair for U+10428 turns into the pair for U+10400.
  const Case cases[] = {
      {u"/data/shop.mdb", u"SHOP.MDB"},
      {u"/home/user/Daten/Lager 2019.accdb", u"LAGER 2019.ACCDB"},
      {u"shop.mdb", u""},  // no folder at all
      {u"/data/", u""},    // ends in a slash
      {u"", u""},
      {u"/", u""},
      {u"/shop", u"SHOP"},  // no extension
      {u"/a/b.c/.hidden", u".HIDDEN"},
      {u"C:\\data\\shop.mdb", u""},  // a backslash is no separator here
      {u"/share/C:\\data\\shop.mdb", u"C:\\DATA\\SHOP.MDB"},
      {u"/d/b\u00e4ckerei.mdb", u"B\u00c4CKEREI.MDB"},
      {u"/d/stra\u00dfe.mdb", u"STRA\u00dfE.MDB"},  // one character stays one character
      {u"/d/\U00010428.mdb", u"\U00010400.MDB"},    // a pair of surrogates is one character
      {u"//server//x.mdb", u"X.MDB"},
  };
  for (const Case& c : cases) {
    // The path is printed with a failure, so a failing case can be told apart from the others.
    EXPECT_EQ(CHarrowgateApp::UpperCaseFileName(c.path), c.name) << QString::fromStdU16String(c.path).toStdString();
  }
}

// Records how the main window was first shown: its state at its first show, then each change.
class ShowRecorder : public QObject {
 public:
  // The filter sits on the whole application, so it sees the events of every object, including the
  // main window. It is created before that window exists.
  ShowRecorder() { qApp->installEventFilter(this); }
  // The filter is removed here, so it never outlives this recorder.
  ~ShowRecorder() override { qApp->removeEventFilter(this); }
  std::vector<std::string> steps;

 protected:
  // A normal show followed by maximising records "shown normally", then "maximised". Returning
  // false lets every event go on to its target.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* frame = dynamic_cast<CMainFrame*>(watched);
    if (frame && event->type() == QEvent::Show) {
      steps.push_back(frame->windowState() == Qt::WindowNoState ? "shown normally" : "shown in another state");
    }
    if (frame && event->type() == QEvent::WindowStateChange) {
      steps.push_back(frame->windowState() & Qt::WindowMaximized ? "maximised" : "state changed");
    }
    return false;
  }
};

// The fixture makes sure the application exists, then saves its organisation and application
// names. InitInstance overwrites both, and the destructor puts them back for the tests that follow
// in this process.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    TestApplication();
    organisation = QCoreApplication::organizationName();
    application = QCoreApplication::applicationName();
  }
  ~StartupTest() override {
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
  }

  // Each test gets its own empty folder for the single-instance lock.
  QTemporaryDir lockFolder;
  CBrantelFileSettingsDlg fileSettingsDialog;
  QString organisation;
  QString application;
};

// The guard's lock folder is fresh, so this application is the only instance.
TEST_F(StartupTest, TheOnlyInstanceShowsItsWindowNormallyThenMaximised) {
  SingleInstanceGuard guard(lockFolder.path().toStdString(), SingleInstanceGuard::kLockName);
  CHarrowgateApp app(guard, fileSettingsDialog);
  ShowRecorder recorder;
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(app.MainFrame(), nullptr);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"shown normally", "maximised"}));
  EXPECT_TRUE(app.MainFrame()->isVisible());
  EXPECT_TRUE(app.MainFrame()->isMaximized());
  EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("Kestrune v20.0"));
  // The settings live under the organisation, named after the product title.
  EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("KestruneFullv20.0"));
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Kestrune v20.0"));
  // Settings are stored as an INI file under the organisation folder: for example,
  // ".../KestruneFullv20.0/Kestrune v20.0.ini".
  EXPECT_EQ(QSettings::defaultFormat(), QSettings::IniFormat);
  EXPECT_TRUE(QSettings().fileName().endsWith(QStringLiteral("/KestruneFullv20.0/Kestrune v20.0.ini")));
  // The application object is the window's recovery state, and the Open command's dialog is
  // the program's one.
  EXPECT_EQ(&app.MainFrame()->Recovery().App(), &app);
  EXPECT_EQ(app.MainFrame()->GetFileSettingsDialog(), &fileSettingsDialog);
  EXPECT_EQ(app.m_applicationLook, app.MainFrame()->ApplicationLook());
  // After ExitInstance the application no longer holds a main frame.
  app.ExitInstance();
  EXPECT_EQ(app.MainFrame(), nullptr);
}

// Both guards use the same folder and lock name, so the second one finds the first.
TEST_F(StartupTest, ASecondInstanceSaysSoAndMakesNoWindow) {
  SingleInstanceGuard first(lockFolder.path().toStdString(), SingleInstanceGuard::kLockName);
  SingleInstanceGuard second(lockFolder.path().toStdString(), SingleInstanceGuard::kLockName);
  ASSERT_TRUE(second.IsAnotherInstanceRunning());
  CHarrowgateApp app(second, fileSettingsDialog);
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // These defaults make the expectations below fail if no message box ever appears.
  bool owned = true;
  bool onlyOk = false;
  // A zero-delay timer fires inside the message box's modal loop. The lambda reads the box, then
  // clicks OK so that InitInstance can return.
  QTimer::singleShot(0, [&] {
    auto* box = ModalWindowAs<QMessageBox>();
    if (!box) return;
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    owned = box->parentWidget() != nullptr;
    onlyOk = box->buttons().size() == 1 && box->button(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->click();
  });
  const int windowsBefore = QApplication::topLevelWidgets().size();
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.MainFrame(), nullptr);
  EXPECT_EQ(text, QStringLiteral("Another instance of application is already running"));
  EXPECT_EQ(title, QStringLiteral("Kestrune v20.0"));
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_FALSE(owned);
  EXPECT_TRUE(onlyOk);
  // Pending events are handled before the top-level windows are counted again. The refusal may
  // leave no more windows than there were before.
  QCoreApplication::processEvents();
  EXPECT_LE(QApplication::topLevelWidgets().size(), windowsBefore);
}

// These are lines the real program prints, and the test watches its output for them.
constexpr char kShown[] = "kestrune: main window shown";
constexpr char kRefused[] = "kestrune: message: Another instance of application is already running";

// All three processes share one environment. The lock folder and the XDG folders all sit inside a
// temporary home, so the runs share a lock and nothing else.
TEST(SingleInstanceProgram, ASecondStartSaysSoAndEndsAndAStartAfterTheFirstHasEndedSucceeds) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::map<std::string, std::string> environment = {
      {"QT_QPA_PLATFORM", "offscreen"},
      {"KESTRUNE_TEST_PROMPTS", "1"},
      {"KESTRUNE_LOCK_DIR", home.path().toStdString()},
      {"XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toStdString()},
      {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toStdString()},
      {"XDG_RUNTIME_DIR", home.path().toStdString()},
  };

  Program first(environment);
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitForLine(kShown)) << first.ReadToEnd();

  Program second(environment);
  ASSERT_TRUE(second.Started());
  // Reading to the end only returns once the second process has closed its output. This shows it
  // ended without being terminated.
  const std::string said = second.ReadToEnd();
  const int status = second.Wait();
  EXPECT_NE(said.find(kRefused), std::string::npos) << said;
  EXPECT_EQ(said.find(kShown), std::string::npos) << said;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The first one ends; the next start is the only instance again.
  first.Terminate();
  // Waiting for the first process to end means its lock is released before the third process
  // starts.
  first.Wait();
  Program third(environment);
  ASSERT_TRUE(third.Started());
  EXPECT_TRUE(third.WaitForLine(kShown)) << third.ReadToEnd();
  EXPECT_EQ(third.Output().find(kRefused), std::string::npos) << third.Output();
  third.Terminate();
  third.Wait();
}

}  // namespace
