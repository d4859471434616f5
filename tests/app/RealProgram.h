#pragma once
// Runs of the real program (the built kestrune executable) for tests that try it as a user
// would: its environment, its standard error, its end, and an X server of its own.
//
// A test writes the user's steps as a script (the language is in src/app/TestScript.h), starts
// the program with ProgramHome::Environment, reads what it reported and how it ended:
//
//   ProgramHome home;
//   auto environment = home.Environment("offscreen");
//   environment["KESTRUNE_TEST_SCRIPT"] = home.WriteScript({"click Log", "answer yes", "close"});
//   Program run(environment);
//   const int code = run.Finish();          // 16 after a close answered Yes
//   run.Reported("message");                 // the message boxes' texts, in order
//
// Message boxes answer themselves, file choosers are answered by chooser steps; nothing waits
// for a person. RealProgramTest runs the program on each window system a test is instantiated
// with ("offscreen", or "xcb" for an X server of the test's own).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Layers.h"
#include "support/image/TempDir.h"
#include "support/process/ProgramSpawn.h"

// One run of the real program, its standard error read by the test.
class Program {
 public:
  explicit Program(const std::map<std::string, std::string>& overrides) {
    m_pid = SpawnProgram(KESTRUNE_EXE, overrides, m_errors);
  }
  ~Program() {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    if (m_errors >= 0) close(m_errors);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return m_pid > 0; }

  // Reads standard error until a line holds text; false at its end or after a minute without
  // output.
  bool WaitForLine(const std::string& text) {
    for (;;) {
      if (m_output.find(text) != std::string::npos) return true;
      if (!ReadMore(60000)) return false;
    }
  }
  // Everything the program wrote to standard error until it closed it.
  const std::string& ReadToEnd() {
    while (ReadMore(60000)) {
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
  // Reads standard error until the program ends and gives its exit code; -1 when it did not end
  // by itself within the limit (it is killed then) or ended on a signal.
  int Finish(std::chrono::seconds limit = std::chrono::seconds(180)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadMore(static_cast<int>(left.count()))) break;
    }
    // Standard error closes as the program ends; give it a moment to be gone.
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
      gone = waitpid(m_pid, &status, WNOHANG) == m_pid;
      if (!gone) usleep(10000);
    }
    if (!gone) {
      kill(m_pid, SIGKILL);
      Wait();
      return -1;
    }
    m_ended = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The texts the program reported as "kestrune: KIND: TEXT", in order.
  std::vector<std::string> Reported(const std::string& kind) const {
    std::vector<std::string> texts;
    const std::string prefix = "kestrune: " + kind + ": ";
    std::size_t start = 0;
    while (start < m_output.size()) {
      std::size_t end = m_output.find('\n', start);
      if (end == std::string::npos) end = m_output.size();
      const std::string line = m_output.substr(start, end - start);
      if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size()));
      start = end + 1;
    }
    return texts;
  }
  // Where a reported line stands in the output (npos when it is not there), for order checks.
  std::size_t Position(const std::string& line) const { return m_output.find("kestrune: " + line + "\n"); }

 private:
  bool ReadMore(int limitMs) {
    pollfd descriptor{m_errors, POLLIN, 0};
    if (poll(&descriptor, 1, limitMs) <= 0) return false;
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

// Whether a run on this Qt platform failed because Qt cannot reach the X server here: on "xcb",
// the program never showed its window and named the platform plugin it lacks.
inline bool QtCannotReachXServer(const Program& run, const std::string& platform) {
  return platform == "xcb" && run.Output().find("kestrune: main window shown") == std::string::npos &&
         run.Output().find("platform plugin") != std::string::npos;
}

// A home of its own for the runs of one test, in a temporary folder: settings, cache and
// runtime folders and the single-instance lock, so that a run neither reads the user's settings
// nor meets another test's program.
class ProgramHome {
 public:
  ProgramHome() {
    QDir(m_folder.path()).mkpath(QStringLiteral("runtime"));
    chmod(Path("runtime").c_str(), 0700);
  }

  bool IsValid() const { return m_folder.isValid(); }
  std::string Path(const std::string& name) const {
    return m_folder.filePath(QString::fromStdString(name)).toStdString();
  }

  // The variables of a run on this Qt platform ("offscreen", or "xcb" with DISPLAY given), with
  // message boxes answering themselves.
  std::map<std::string, std::string> Environment(const std::string& platform) const {
    return {
        {"QT_QPA_PLATFORM", platform},
        {"KESTRUNE_TEST_PROMPTS", "1"},
        {"KESTRUNE_LOCK_DIR", m_folder.path().toStdString()},
        {"XDG_CONFIG_HOME", Path("config")},
        {"XDG_CACHE_HOME", Path("cache")},
        {"XDG_RUNTIME_DIR", Path("runtime")},
    };
  }

  // Writes the steps, one a line, as a script file; gives its path.
  std::string WriteScript(const std::vector<std::string>& steps, const std::string& name = "script.txt") const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& step : steps) out << step << '\n';
    return path;
  }

 private:
  QTemporaryDir m_folder;
};

// An X server of this test's own (Xvfb on a free display), ended with the object.
class VirtualXServer {
 public:
  explicit VirtualXServer(const std::string& screen = "1280x1024x24") {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      m_why = "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb writes its display number to descriptor 3 once it takes connections.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    SpawnEnvironment environment({});
    if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environment.Get()) != 0) {
      m_pid = -1;
      m_why = "Xvfb is not installed";
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (m_pid > 0) {
      std::string number;
      pollfd descriptor{ready[0], POLLIN, 0};
      char c = 0;
      while (poll(&descriptor, 1, 15000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
      if (!number.empty() && c == '\n') {
        m_display = ":" + number;
      } else {
        m_why = "Xvfb did not start";
      }
    }
    close(ready[0]);
  }
  ~VirtualXServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
  }
  VirtualXServer(const VirtualXServer&) = delete;
  VirtualXServer& operator=(const VirtualXServer&) = delete;

  bool Running() const { return !m_display.empty(); }
  // ":N"
  const std::string& Display() const { return m_display; }
  const std::string& Why() const { return m_why; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
  std::string m_why;
};

// A test of the real program on a window system: Qt's offscreen platform ("offscreen"), or an X
// server of the test's own ("xcb"; the test skips with a message where none can start).
class RealProgramTest : public ::testing::TestWithParam<std::string> {
 public:
  // The name of an instantiation's window system.
  static std::string WindowSystemName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param == "xcb" ? std::string("Xvfb") : std::string("Offscreen");
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(home.IsValid());
    environment = home.Environment(GetParam());
    if (GetParam() == "xcb") {
      server = std::make_unique<VirtualXServer>();
      if (!server->Running()) GTEST_SKIP() << "no X server can start here: " << server->Why();
      environment["DISPLAY"] = server->Display();
    }
  }

  // Runs the program through the steps; gives its exit code, or nothing when Qt has no plugin
  // for the X server here (the test then skips).
  std::optional<int> Run(const std::vector<std::string>& steps,
                         std::chrono::seconds limit = std::chrono::seconds(180)) {
    environment["KESTRUNE_TEST_SCRIPT"] = home.WriteScript(steps);
    run = std::make_unique<Program>(environment);
    EXPECT_TRUE(run->Started());
    const int code = run->Finish(limit);
    if (NoXServer()) return std::nullopt;
    return code;
  }
  // Runs the program through the steps, then answers Yes to closing it. False when Qt cannot
  // reach the X server here (the caller skips); a run that did not end with the close fails.
  bool RunAndClose(std::vector<std::string> steps, std::chrono::seconds limit = std::chrono::seconds(180)) {
    steps.push_back("answer yes");
    steps.push_back("close");
    const std::optional<int> code = Run(steps, limit);
    if (!code) return false;
    EXPECT_EQ(*code, 16) << run->Output();
    return true;
  }
  // Whether the last run failed because Qt cannot reach the X server here.
  bool NoXServer() const { return QtCannotReachXServer(*run, GetParam()); }

  // A copy of a fixture in the test's folder (the program holds the file it reads under an
  // exclusive lock, which must not lock other test processes out of the shared one).
  std::string Copy(const std::string& relative, const std::string& name) {
    const std::string path = files.File(name);
    std::filesystem::copy_file(FixturesDir() + "/" + relative, path);
    return path;
  }

  TempDir files;  // the test's own files; declared first, so that a run still going ends before they go
  ProgramHome home;
  std::map<std::string, std::string> environment;
  std::unique_ptr<VirtualXServer> server;
  std::unique_ptr<Program> run;
};

// The message and log line that end a scan.
inline const std::string kScanned = "Scanning process completed for the selected file.";

// The steps that open a file with the dialog's defaults and wait for its scan to end.
inline std::vector<std::string> OpenSteps(const std::string& path) {
  return {"click Open", "settings path " + path, "settings ok", "wait-log " + kScanned, "wait-idle"};
}

// What the sqlite3 program prints for a statement on a database file; empty when it cannot run.
inline std::string Sqlite3(const std::string& database, const std::string& statement) {
  const std::string command = "sqlite3 -batch -readonly '" + database + "' \"" + statement + "\" 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}
// Whether the sqlite3 program runs here.
inline bool Sqlite3Runs() { return Sqlite3(":memory:", "SELECT 1;").rfind("1", 0) == 0; }

// A UTF-16LE file's text, as UTF-8 for the ASCII it holds ('?' for anything else).
inline std::string Utf16LeAsAscii(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return text;
}
