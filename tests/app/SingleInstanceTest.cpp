// The single-instance guard: its lock file's name and folder, the lock between two guards,
// and a child process that must not keep the lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/SingleInstanceGuard.h"
#include "support/Layers.h"

extern char** environ;

namespace {

TEST(SingleInstanceGuard, LockFileNameIsASafeNameFromTheLockName) {
  struct Case {
    const char* lockName;
    const char* fileName;
  };
  const Case cases[] = {
      {"Global\\{Tavolinv20_EXE_RUNNING1}", "Tavolinv20_EXE_RUNNING1.lock"},
      {"Local\\Other-Name.2", "Other-Name.2.lock"},
      {"NoNamespace", "NoNamespace.lock"},
      {"Global\\..", "instance.lock"},
      {"Global\\../../etc/passwd", "etcpasswd.lock"},
      {"Global\\{}", "instance.lock"},
      {"", "instance.lock"},
      {"a\\b\\c d", "cd.lock"},
      {"Global\\.hidden", "hidden.lock"},
      {"Global\\na\xc3\xafve", "nave.lock"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleInstanceGuard::LockFileName(c.lockName), c.fileName) << c.lockName;
  }
}

TEST(SingleInstanceGuard, TheSharedFolderIsTmpUnlessATestNamesAnother) {
  const char* saved = std::getenv("KESTRUNE_LOCK_DIR");
  const std::string keep = saved ? saved : "";
  unsetenv("KESTRUNE_LOCK_DIR");
  EXPECT_EQ(SingleInstanceGuard::SharedLockFolder(), "/tmp");
  setenv("KESTRUNE_LOCK_DIR", "/run/kestrune-test", 1);
  EXPECT_EQ(SingleInstanceGuard::SharedLockFolder(), "/run/kestrune-test");
  if (saved) {
    setenv("KESTRUNE_LOCK_DIR", keep.c_str(), 1);
  } else {
    unsetenv("KESTRUNE_LOCK_DIR");
  }
}

TEST(SingleInstanceGuard, TheFirstGuardWinsUntilItGoes) {
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString();
  auto first = std::make_unique<SingleInstanceGuard>(path, SingleInstanceGuard::kLockName);
  EXPECT_FALSE(first->IsAnotherInstanceRunning());
  EXPECT_EQ(first->LockPath(), path + "/Tavolinv20_EXE_RUNNING1.lock");
  // Readable by every user of the machine, whatever the umask.
  struct stat status {};
  ASSERT_EQ(stat(first->LockPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  {
    SingleInstanceGuard second(path, SingleInstanceGuard::kLockName);
    EXPECT_TRUE(second.IsAnotherInstanceRunning());
    // Another name is another lock.
    SingleInstanceGuard other(path, "Global\\{Other}");
    EXPECT_FALSE(other.IsAnotherInstanceRunning());
  }
  // The refused guard took nothing away from the first one.
  SingleInstanceGuard third(path, SingleInstanceGuard::kLockName);
  EXPECT_TRUE(third.IsAnotherInstanceRunning());
  first.reset();
  SingleInstanceGuard fourth(path, SingleInstanceGuard::kLockName);
  EXPECT_FALSE(fourth.IsAnotherInstanceRunning());
}

TEST(SingleInstanceGuard, AnyOtherFailureCountsAsNoOtherInstance) {
  QTemporaryDir folder;
  // No such folder.
  SingleInstanceGuard missing(folder.filePath(QStringLiteral("absent")).toStdString(), SingleInstanceGuard::kLockName);
  EXPECT_FALSE(missing.IsAnotherInstanceRunning());
  EXPECT_NE(missing.LastError(), 0);
  // A symbolic link where the lock file should be is not followed.
  const std::string link = folder.filePath(QStringLiteral("Tavolinv20_EXE_RUNNING1.lock")).toStdString();
  ASSERT_EQ(symlink(folder.filePath(QStringLiteral("target")).toStdString().c_str(), link.c_str()), 0);
  SingleInstanceGuard linked(folder.path().toStdString(), SingleInstanceGuard::kLockName);
  EXPECT_FALSE(linked.IsAnotherInstanceRunning());
  EXPECT_NE(linked.LastError(), 0);
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("target"))));
}

// The files a process holds open, as /proc shows them.
std::vector<std::string> OpenFiles(pid_t pid) {
  std::vector<std::string> files;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  for (int fd = 0; fd < 256; ++fd) {
    char target[PATH_MAX];
    const std::string entry = folder + "/" + std::to_string(fd);
    const ssize_t length = readlink(entry.c_str(), target, sizeof target - 1);
    if (length > 0) files.emplace_back(target, static_cast<std::size_t>(length));
  }
  return files;
}

TEST(SingleInstanceGuard, AChildProcessDoesNotKeepTheLock) {
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString();
  auto guard = std::make_unique<SingleInstanceGuard>(path, SingleInstanceGuard::kLockName);
  ASSERT_FALSE(guard->IsAnotherInstanceRunning());

  // A child that lives until its standard input closes (as a browser started by the program
  // would outlive it).
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  char cat[] = "cat";
  char* argv[] = {cat, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawnp(&child, "cat", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);

  // posix_spawn returns once the child has started cat (glibc spawns with CLONE_VFORK), so the
  // child's open files are cat's own now: the lock file is not among them.
  char exe[PATH_MAX];
  const ssize_t length = readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  ASSERT_NE(std::string(exe, static_cast<std::size_t>(length)).find("cat"), std::string::npos);
  for (const std::string& file : OpenFiles(child)) EXPECT_NE(file, guard->LockPath());

  // The program ends while its child still runs: the next start gets the lock.
  guard.reset();
  SingleInstanceGuard next(path, SingleInstanceGuard::kLockName);
  EXPECT_FALSE(next.IsAnotherInstanceRunning());

  close(input[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
