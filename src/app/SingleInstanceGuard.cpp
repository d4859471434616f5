#include "app/SingleInstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int OpenLockFile(const std::string& path) {
  // Made by the first user and readable by all, so that every user's program takes the same
  // lock; a read-only descriptor is enough for flock. In a shared sticky folder the system may
  // refuse O_CREAT on another user's file, so an existing file is opened without it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      fchmod(fd, 0644);  // whatever the umask
    } else if (errno == EEXIST) {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
  }
  return fd;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(std::string_view lockName)
    : SingleInstanceGuard(SharedLockFolder(), lockName) {}

SingleInstanceGuard::SingleInstanceGuard(const std::string& folder, std::string_view lockName)
    : m_path(folder + "/" + LockFileName(lockName)) {
  m_lock = OpenLockFile(m_path);
  if (m_lock < 0) {
    m_lastError = errno;
    return;
  }
  int result;
  do {
    result = flock(m_lock, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  m_lastError = result == 0 ? 0 : errno;
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (m_lock >= 0) close(m_lock);
  m_lock = -1;
}

bool SingleInstanceGuard::IsAnotherInstanceRunning() const { return m_lock >= 0 && m_lastError == EWOULDBLOCK; }

std::string SingleInstanceGuard::LockFileName(std::string_view lockName) {
  const std::size_t slash = lockName.rfind('\\');
  const std::string_view name = slash == std::string_view::npos ? lockName : lockName.substr(slash + 1);
  std::string file;
  for (const char c : name) {
    const bool safe =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!safe || (c == '.' && file.empty())) continue;
    file += c;
  }
  if (file.empty()) file = "instance";
  return file + ".lock";
}

std::string SingleInstanceGuard::SharedLockFolder() {
  const char* folder = std::getenv("KESTRUNE_LOCK_DIR");
  return folder && *folder ? std::string(folder) : std::string("/tmp");
}
