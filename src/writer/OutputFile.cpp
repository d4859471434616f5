#include "writer/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& utf8Path) {
  Close();
  if (utf8Path.empty()) return false;
  // Not through a link; not blocking on a pipe that has no reader.
  int fd;
  do {
    fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  // O_NONBLOCK lets open return at once on a pipe; this check then turns away the pipe and
  // anything else that is not a regular file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking is restored so writes wait as usual; when F_GETFL fails, the flag stays set.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  m_fd = fd;
  return true;
}

bool OutputFile::Close() {
  if (m_fd < 0) return true;
  const int rc = ::close(m_fd);
  // The descriptor is dropped even when close fails, so a second Close returns true.
  m_fd = -1;
  return rc == 0;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (m_fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write only advances done; the rest goes out on the next pass.
    done += static_cast<std::size_t>(n);
  }
  return true;
}
