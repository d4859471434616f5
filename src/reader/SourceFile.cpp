/*
 * Opens the damaged file read-only, classifies why an open failed, and serves positioned reads,
 * length and change stamps through fstat and pread on one descriptor. Open checks the path's type
 * with stat, opens without blocking, checks the opened descriptor again, makes it blocking and
 * takes a non-waiting exclusive flock. Descriptors made by OpenAgain share that lock, and only the
 * descriptor that took it unlocks it on Close.
 */
#include "reader/SourceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <limits>
#include <utility>

namespace reader {

SourceFile::~SourceFile() { Close(); }

// The moved-from object keeps descriptor -1, so its destructor closes nothing.
SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_holdsLock(other.m_holdsLock), m_failure(other.m_failure) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    m_holdsLock = other.m_holdsLock;
    m_failure = other.m_failure;
  }
  return *this;
}

bool SourceFile::Open(const std::string& utf8Path) {
  Close();
  // Missing is the default, so an empty path reports Missing.
  m_failure = OpenFailure::Missing;
  if (utf8Path.empty()) return false;
  // The type first: opening a FIFO waits for a writer, and opening a device may do anything.
  struct stat st {};
  if (::stat(utf8Path.c_str(), &st) != 0) {
    m_failure = (errno == EACCES)                       ? OpenFailure::Unreadable
                : (errno == ENOENT || errno == ENOTDIR) ? OpenFailure::Missing
                                                        : OpenFailure::Other;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    m_failure = OpenFailure::Folder;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    m_failure = OpenFailure::NotRegular;
    return false;
  }
  // Non-blocking, in case the path was replaced by something else since the look.
  int fd;
  do {
    fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    m_failure = (errno == EACCES || errno == EPERM) ? OpenFailure::Unreadable
                : (errno == ENOENT)                 ? OpenFailure::Missing
                                                    : OpenFailure::Other;
    return false;
  }
  // The path may name another file by now, so the opened descriptor itself must still be a regular
  // file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m_failure = S_ISDIR(st.st_mode) ? OpenFailure::Folder : OpenFailure::NotRegular;
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Later preads then block normally; if F_GETFL fails, the flags stay as they are.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int rc;
  do {
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, reported as Locked; an
    // interrupted call is retried.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    m_failure = (errno == EWOULDBLOCK) ? OpenFailure::Locked : OpenFailure::Other;
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_failure = OpenFailure::None;
  return true;
}

void SourceFile::Close() {
  if (m_fd >= 0) {
    // A lock taken on one descriptor belongs to every copy of it: only the one that took it
    // lets it go.
    if (m_holdsLock) ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
  // Reset so the descriptor of the next Open owns its lock.
  m_holdsLock = true;
}

std::unique_ptr<ByteSource> SourceFile::OpenAgain() const {
  if (m_fd < 0) return nullptr;
  // The duplicate shares the open file description, and with it the flock.
  const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto again = std::make_unique<SourceFile>();
  again->m_fd = fd;
  again->m_holdsLock = false;
  return again;
}

std::optional<SourceStamp> SourceFile::Stamp() const {
  if (m_fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(m_fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  return SourceStamp{static_cast<std::uint64_t>(st.st_dev),         static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),        static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
                     static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

std::optional<std::uint64_t> SourceFile::Length() const {
  if (m_fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(m_fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::int64_t SourceFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  if (m_fd < 0) return -1;
  // Larger offsets are not representable as off_t.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return -1;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const auto at = static_cast<off_t>(offset + done);
    // Catches offset plus done wrapping negative past the off_t maximum.
    if (at < 0) return -1;
    const ssize_t n = ::pread(m_fd, buffer.data() + done, buffer.size() - done, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: for a 16384-byte buffer 10000 bytes before the end, the loop ends here and
    // returns 10000.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace reader
