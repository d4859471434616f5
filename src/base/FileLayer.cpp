/*
 * Carries out the FileLayer calls with POSIX system calls, turning every failure into a negated
 * errno so that a caller tests one sign. The open calls retry while a signal interrupts them and
 * refuse symbolic links. Where a path might name a pipe, the open does not block, and that flag is
 * cleared once fstat has shown a regular file. SystemFileLayer gives one shared instance, and
 * FolderOf works on the text alone.
 */
#include "base/FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace base {
namespace {

// A failing call that leaves errno at zero still gives a negative result (-EIO), so a failure
// never reads as success or as a descriptor.
int Failed() { return errno > 0 ? -errno : -EIO; }

}  // namespace

int FileLayer::CreateNew(const std::string& path, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : Failed();
}

int FileLayer::CreateOrEmpty(const std::string& path, unsigned mode) {
  // Not through a link; not blocking on a pipe that has no reader.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed();
  struct stat status {};
  // Anything but a regular file, such as a pipe or a device, is closed again and refused with
  // -EINVAL.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -EINVAL;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Writes then block as on any file; if F_GETFL fails, the flag stays set and the descriptor is
  // still returned.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int FileLayer::OpenExisting(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed();
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // When fstat itself failed, status is still all zero bits, so this is false and the result is
    // -EINVAL.
    const bool folder = S_ISDIR(status.st_mode);
    ::close(fd);
    return folder ? -EISDIR : -EINVAL;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int FileLayer::Reserve(int fd, std::uint64_t length) {
  // posix_fallocate refuses a zero length, so that case succeeds here without a call.
  if (length == 0) return 0;
  // posix_fallocate reports its error as its result, not through errno.
  int result;
  do {
    result = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
  } while (result == EINTR);
  return result == 0 ? 0 : -result;
}

int FileLayer::Truncate(int fd, std::uint64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : Failed();
}

long FileLayer::Write(int fd, const void* data, std::size_t size) {
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n >= 0 ? static_cast<long>(n) : Failed();
}

int FileLayer::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : Failed(); }

int FileLayer::Close(int fd) {
  // Linux releases the descriptor even when close reports an error; it is never retried.
  return ::close(fd) == 0 ? 0 : (errno == EINTR ? 0 : Failed());
}

int FileLayer::SetMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : Failed(); }

int FileLayer::Rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : Failed();
}

int FileLayer::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : Failed(); }

int FileLayer::Mode(const std::string& path, unsigned& mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Failed();
  mode = static_cast<unsigned>(status.st_mode);
  return 0;
}

std::string FileLayer::ResolvedPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which free releases; a missing path gives
  // null and so an empty string.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

int FileLayer::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed();
  // The folder's descriptor is closed whether or not fsync succeeds, and only fsync's result is
  // reported.
  const int result = ::fsync(fd) == 0 ? 0 : Failed();
  ::close(fd);
  return result;
}

FileLayer& SystemFileLayer() {
  static FileLayer layer;
  return layer;
}

std::string FolderOf(const std::string& path) {
  // "a/b/c.db" gives "a/b"; a trailing slash, as in "a/b/", gives "a/b".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace base
