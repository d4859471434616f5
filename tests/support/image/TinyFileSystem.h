#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// A small file system of its own, mounted in a mount namespace of this test process only (it
// goes with the process). Needs the right to mount: root, or an unprivileged user namespace.
class TinyFileSystem {
 public:
  TinyFileSystem(const std::string& folder, const char* size) : m_folder(folder) {
    if (!PrivateMounts()) return;
    const std::string options = std::string("size=") + size + ",mode=0777";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      m_why = std::string("mount: ") + std::strerror(errno);
      return;
    }
    m_mounted = true;
  }
  ~TinyFileSystem() {
    if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return m_mounted; }
  // Mounts it again read-only: nothing in it can be written any more (EROFS).
  bool MakeReadOnly() {
    if (!m_mounted) return false;
    if (mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
      m_why = std::string("remount: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string& Why() const { return m_why; }

 private:
  bool PrivateMounts() {
    if (unshare(CLONE_NEWNS) != 0) {
      // Not root: a user namespace of our own maps us to root inside it (one thread only).
      const uid_t uid = getuid();
      const gid_t gid = getgid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        m_why = std::string("unshare: ") + std::strerror(errno);
        return false;
      }
      if (!WriteProc("/proc/self/setgroups", "deny") ||
          !WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        m_why = "cannot map the user namespace";
        return false;
      }
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      m_why = std::string("private mounts: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  static bool WriteProc(const char* file, const std::string& text) {
    const int fd = open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
  }

  std::string m_folder;
  std::string m_why;
  bool m_mounted = false;
};
