#pragma once

#include <string>
#include <string_view>

// One running program per machine. The guard holds an exclusive advisory lock (flock) on a lock
// file in a folder every user of the machine shares, for as long as it lives; the lock goes with
// the process, however it ends. The file is opened close-on-exec, so a program started from
// here (a browser) does not keep the lock after this one has ended.
//
// The guard is made before the application and asked later: another instance runs exactly when
// the lock was held by someone else. Any other failure (no folder, no access) counts as no
// other instance.
class SingleInstanceGuard {
 public:
  // The program's lock name: its scope before the backslash ("Global": one lock for the whole
  // machine, shared by every user's program) and the lock's own name after it.
  static constexpr std::string_view kLockName = "Global\\{Tavolinv20_EXE_RUNNING1}";

  // The lock file for the name in the shared folder.
  explicit SingleInstanceGuard(std::string_view lockName);
  // The lock file for the name in the given folder.
  SingleInstanceGuard(const std::string& folder, std::string_view lockName);
  ~SingleInstanceGuard();

  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  bool IsAnotherInstanceRunning() const;

  // The file name for a lock name: the part after the last backslash (the part before it is the
  // lock's scope, which the shared folder gives), with every character other than ASCII
  // letters, digits, '_', '-' and '.' left out, leading dots too, and ".lock" added.
  // "Global\{Tavolinv20_EXE_RUNNING1}" gives "Tavolinv20_EXE_RUNNING1.lock"; a name with
  // nothing left gives "instance.lock".
  static std::string LockFileName(std::string_view lockName);
  // The shared folder: /tmp. Tests that start the program may name another one in the
  // environment variable KESTRUNE_LOCK_DIR, so that they do not meet a program that runs.
  static std::string SharedLockFolder();

  const std::string& LockPath() const { return m_path; }
  // The error the lock attempt ended with (0 when this guard holds the lock).
  int LastError() const { return m_lastError; }

 private:
  std::string m_path;
  int m_lastError = 0;
  int m_lock = -1;  // the lock file, -1 when it could not be opened
};
