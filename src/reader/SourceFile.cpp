#include "reader/SourceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace reader {

namespace {

// A copy from a mapping in progress on this thread: the bytes it reads and where
// to go back to when touching them raises SIGBUS.
struct CopyGuard {
  const std::uint8_t* begin = nullptr;
  const std::uint8_t* end = nullptr;
  sigjmp_buf resume;
};

thread_local CopyGuard* t_copyGuard = nullptr;
struct sigaction g_previousBusAction {};

void OnBusError(int signal, siginfo_t* info, void* context) {
  CopyGuard* guard = t_copyGuard;
  const auto* at = static_cast<const std::uint8_t*>(info->si_addr);
  if (guard != nullptr && at >= guard->begin && at < guard->end) siglongjmp(guard->resume, 1);
  // Not a guarded copy: the signal goes where it went before.
  if ((g_previousBusAction.sa_flags & SA_SIGINFO) != 0) {
    if (g_previousBusAction.sa_sigaction != nullptr) g_previousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previousBusAction.sa_handler == SIG_IGN) return;
  if (g_previousBusAction.sa_handler == SIG_DFL) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    ::raise(SIGBUS);
    return;
  }
  g_previousBusAction.sa_handler(signal);
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked while handled: the handler leaves by a jump that does not
    // restore the signal mask.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousBusAction);
  });
}

// Whether the bytes end in kZeroTail zero bytes (all of them zero when fewer):
// the mark of a copy that may have run into the zeros a mapping gives past a
// file's new end.
bool EndsInZeros(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kZeroTail = 8;
  if (bytes.empty()) return false;
  const std::size_t n = std::min(bytes.size(), kZeroTail);
  return std::all_of(bytes.end() - static_cast<std::ptrdiff_t>(n), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Copies n bytes from a mapping; false when the bytes are no longer there (the
// file behind the mapping was cut short).
bool GuardedCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n == 0) return true;
  CopyGuard guard;
  guard.begin = from;
  guard.end = from + n;
  if (sigsetjmp(guard.resume, 0) != 0) {
    t_copyGuard = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return false;
  }
  t_copyGuard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_copyGuard = nullptr;
  return true;
}

}  // namespace

SourceFile::~SourceFile() { Close(); }

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_holdsLock(other.m_holdsLock),
      m_map(std::exchange(other.m_map, nullptr)),
      m_mappedLength(std::exchange(other.m_mappedLength, 0)),
      m_trustedLength(other.m_trustedLength.exchange(0)) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    m_holdsLock = other.m_holdsLock;
    m_map = std::exchange(other.m_map, nullptr);
    m_mappedLength = std::exchange(other.m_mappedLength, 0);
    m_trustedLength.store(other.m_trustedLength.exchange(0));
  }
  return *this;
}

bool SourceFile::Open(const std::string& utf8Path) {
  Close();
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
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m_failure = S_ISDIR(st.st_mode) ? OpenFailure::Folder : OpenFailure::NotRegular;
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    m_failure = (errno == EWOULDBLOCK) ? OpenFailure::Locked : OpenFailure::Other;
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_failure = OpenFailure::None;
  Map();
  return true;
}

void SourceFile::Map() {
  struct stat st {};
  if (::fstat(m_fd, &st) != 0 || st.st_size <= 0) return;
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (length > std::numeric_limits<std::size_t>::max()) return;
  void* map = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, m_fd, 0);
  if (map == MAP_FAILED) return;
  InstallBusHandler();
  m_map = static_cast<const std::uint8_t*>(map);
  m_mappedLength = length;
  m_trustedLength.store(length);
}

void SourceFile::Unmap() {
  if (m_map != nullptr) ::munmap(const_cast<std::uint8_t*>(m_map), static_cast<std::size_t>(m_mappedLength));
  m_map = nullptr;
  m_mappedLength = 0;
  m_trustedLength.store(0);
}

void SourceFile::Close() {
  Unmap();
  if (m_fd >= 0) {
    // A lock taken on one descriptor belongs to every copy of it: only the one that took it
    // lets it go.
    if (m_holdsLock) ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
  m_holdsLock = true;
}

std::unique_ptr<ByteSource> SourceFile::OpenAgain() const {
  if (m_fd < 0) return nullptr;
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
  const std::uint64_t trusted = m_trustedLength.load(std::memory_order_relaxed);
  if (m_map != nullptr && offset < trusted) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), trusted - offset));
    if (GuardedCopy(buffer.data(), m_map + offset, n)) {
      if (m_readSinceRelease.fetch_add(n, std::memory_order_relaxed) + n >= kReleaseEvery) {
        // The pages are never written, so letting go of them loses nothing: a later copy
        // takes them from the file again.
        m_readSinceRelease.store(0, std::memory_order_relaxed);
        ::madvise(const_cast<std::uint8_t*>(m_map), static_cast<std::size_t>(m_mappedLength), MADV_DONTNEED);
      }
      // A file cut to a length inside a memory page reads as zeros from there to
      // the page's end, without a signal: a copy that ends in zeros is checked
      // against the file's length now. (A cut within the copy's last few bytes
      // is seen by the next read past it, which the signal turns to the file, and
      // by the file's stamp.)
      if (EndsInZeros(buffer.first(n))) {
        const std::uint64_t now = CurrentLength();
        if (now < offset + n) {
          ShrinkTrustedLength(trusted, now);
          return static_cast<std::int64_t>(now > offset ? now - offset : 0);
        }
      }
      if (n == buffer.size()) return static_cast<std::int64_t>(n);
      // The rest lies beyond the mapping: the file may have grown since.
      const std::int64_t rest = ReadFromFile(offset + n, buffer.subspan(n));
      return static_cast<std::int64_t>(n) + std::max<std::int64_t>(rest, 0);
    }
    // The file was cut short since it was mapped: the mapping is trusted up to its
    // length now, and this read goes to the file, which says how much is left.
    ShrinkTrustedLength(trusted, CurrentLength());
  }
  return ReadFromFile(offset, buffer);
}

std::uint64_t SourceFile::CurrentLength() const {
  struct stat st {};
  return (::fstat(m_fd, &st) == 0 && st.st_size >= 0) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void SourceFile::ShrinkTrustedLength(std::uint64_t trusted, std::uint64_t now) const {
  std::uint64_t expected = trusted;
  m_trustedLength.compare_exchange_strong(expected, std::min(now, trusted));
}

std::int64_t SourceFile::ReadFromFile(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return -1;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const auto at = static_cast<off_t>(offset + done);
    if (at < 0) return -1;
    const ssize_t n = ::pread(m_fd, buffer.data() + done, buffer.size() - done, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace reader
