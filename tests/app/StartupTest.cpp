// The start-up: the file name rule of the application object, the start-up in this process,
// and the single-instance rule between real processes of the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "app/CHarrowgateApp.h"

extern char** environ;

namespace {

TEST(UpperCaseFileName, TheNameAfterTheLastSlashInUpperCase) {
  struct Case {
    std::u16string path;
    std::u16string name;
  };
  const Case cases[] = {
      {u"/data/shop.mdb", u"SHOP.MDB"},
      {u"/home/user/Daten/Lager 2019.accdb", u"LAGER 2019.ACCDB"},
      {u"shop.mdb", u""},                      // no folder at all
      {u"/data/", u""},                        // ends in a slash
      {u"", u""},
      {u"/", u""},
      {u"/shop", u"SHOP"},                     // no extension
      {u"/a/b.c/.hidden", u".HIDDEN"},
      {u"C:\\data\\shop.mdb", u""},            // a backslash is no separator here
      {u"/share/C:\\data\\shop.mdb", u"C:\\DATA\\SHOP.MDB"},
      {u"/d/b\u00e4ckerei.mdb", u"B\u00c4CKEREI.MDB"},
      {u"/d/stra\u00dfe.mdb", u"STRA\u00dfE.MDB"},  // one character stays one character
      {u"/d/\U00010428.mdb", u"\U00010400.MDB"},    // a pair of surrogates is one character
      {u"//server//x.mdb", u"X.MDB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CHarrowgateApp::UpperCaseFileName(c.path), c.name) << QString::fromStdU16String(c.path).toStdString();
  }
}

// Records how the main window was first shown: its state at its first show, then each change.
class ShowRecorder : public QObject {
 public:
  ShowRecorder() { qApp->installEventFilter(this); }
  ~ShowRecorder() override { qApp->removeEventFilter(this); }
  std::vector<std::string> steps;

 protected:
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

  QTemporaryDir lockFolder;
  CBrantelFileSettingsDlg fileSettingsDialog;
  QString organisation;
  QString application;
};

TEST_F(StartupTest, TheOnlyInstanceShowsItsWindowNormallyThenMaximised) {
  SingleInstanceGuard guard(lockFolder.path().toStdString(), SingleInstanceGuard::kMutexName);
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
  EXPECT_EQ(QSettings::defaultFormat(), QSettings::IniFormat);
  EXPECT_TRUE(QSettings().fileName().endsWith(QStringLiteral("/KestruneFullv20.0/Kestrune v20.0.ini")));
  // The application object is the window's recovery state, and the Open command's dialog is
  // the program's one.
  EXPECT_EQ(&app.MainFrame()->Recovery().m_app, &app);
  EXPECT_EQ(app.MainFrame()->GetFileSettingsDialog(), &fileSettingsDialog);
  EXPECT_EQ(app.m_applicationLook, app.MainFrame()->ApplicationLook());
  app.ExitInstance();
  EXPECT_EQ(app.MainFrame(), nullptr);
}

TEST_F(StartupTest, ASecondInstanceSaysSoAndMakesNoWindow) {
  SingleInstanceGuard first(lockFolder.path().toStdString(), SingleInstanceGuard::kMutexName);
  SingleInstanceGuard second(lockFolder.path().toStdString(), SingleInstanceGuard::kMutexName);
  ASSERT_TRUE(second.IsAnotherInstanceRunning());
  CHarrowgateApp app(second, fileSettingsDialog);
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool owned = true;
  bool onlyOk = false;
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
  QCoreApplication::processEvents();
  EXPECT_LE(QApplication::topLevelWidgets().size(), windowsBefore);
}

// One run of the real program, its standard error read by the test.
class Program {
 public:
  Program(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) variables[name] = value;
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    std::vector<char*> environment;
    for (std::string& text : texts) environment.push_back(text.data());
    environment.push_back(nullptr);

    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string program = KESTRUNE_EXE;
    char* argv[] = {program.data(), nullptr};
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environment.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    m_errors = errors[0];
  }
  ~Program() {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    if (m_errors >= 0) close(m_errors);
  }

  bool Started() const { return m_pid > 0; }

  // Reads standard error until a line holds text; false at its end or after a minute without
  // output.
  bool WaitForLine(const std::string& text) {
    for (;;) {
      if (m_output.find(text) != std::string::npos) return true;
      if (!ReadMore()) return false;
    }
  }
  // Everything the program wrote to standard error until it closed it.
  const std::string& ReadToEnd() {
    while (ReadMore()) {
    }
    return m_output;
  }
  const std::string& Output() const { return m_output; }
  // Ends the program as the desktop's session would.
  void Terminate() { kill(m_pid, SIGTERM); }
  // The wait status once the program has ended.
  int Wait() {
    int status = 0;
    if (waitpid(m_pid, &status, 0) == m_pid) m_ended = true;
    return status;
  }

 private:
  bool ReadMore() {
    pollfd descriptor{m_errors, POLLIN, 0};
    if (poll(&descriptor, 1, 60000) <= 0) return false;
    char buffer[4096];
    const ssize_t length = read(m_errors, buffer, sizeof buffer);
    if (length <= 0) return false;
    m_output.append(buffer, static_cast<std::size_t>(length));
    return true;
  }

  pid_t m_pid = -1;
  int m_errors = -1;
  bool m_ended = false;
  std::string m_output;
};

constexpr char kShown[] = "kestrune: main window shown";
constexpr char kRefused[] = "kestrune: message: Another instance of application is already running";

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
  const std::string said = second.ReadToEnd();
  const int status = second.Wait();
  EXPECT_NE(said.find(kRefused), std::string::npos) << said;
  EXPECT_EQ(said.find(kShown), std::string::npos) << said;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The first one ends; the next start is the only instance again.
  first.Terminate();
  first.Wait();
  Program third(environment);
  ASSERT_TRUE(third.Started());
  EXPECT_TRUE(third.WaitForLine(kShown)) << third.ReadToEnd();
  EXPECT_EQ(third.Output().find(kRefused), std::string::npos) << third.Output();
  third.Terminate();
  third.Wait();
}

}  // namespace
