#include "controller/ReplacingFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <random>

namespace {

// Tries this many names before giving up on a folder full of our own leftovers.
constexpr int kTemporaryNameTries = 64;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name that no user file is likely to have, hidden in listings; the same length whatever the
// target's name, so it always fits.
std::string TemporaryName(std::mt19937_64& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".kestrune-";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  for (int i = 0; i < 12; ++i) name.push_back(kLetters[pick(random)]);
  name += ".tmp";
  return name;
}

}  // namespace

ReplacingFile::ReplacingFile(FileLayer& files) : m_files(files) {}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Fail(int result) {
  if (m_error == 0) m_error = result < 0 ? -result : EIO;
  Discard();
  return false;
}

bool ReplacingFile::Open(const std::string& target) {
  Discard();
  m_error = 0;
  if (target.empty() || target.back() == '/') return Fail(-ENOENT);
  // An existing target is replaced where it really lies (through any link), keeping its
  // permission bits.
  std::string resolved = m_files.ResolvedPath(target);
  unsigned mode = 0;
  const bool exists = !resolved.empty() && m_files.Mode(resolved, mode) == 0;
  if (exists && !S_ISREG(mode)) return Fail(-EISDIR);
  m_target = exists ? resolved : target;

  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  const std::string folder = FolderOf(m_target);
  int result = -EEXIST;
  std::string temporary;
  for (int attempt = 0; attempt < kTemporaryNameTries && result == -EEXIST; ++attempt) {
    temporary = (folder == "/" ? std::string() : folder) + "/" + TemporaryName(random);
    result = m_files.CreateNew(temporary, 0666);
  }
  if (result < 0) return Fail(result);
  m_fd = result;
  m_temporary = temporary;
  if (exists) {
    const int changed = m_files.SetMode(m_fd, mode & 0777);
    if (changed < 0) return Fail(changed);
  }
  return true;
}

bool ReplacingFile::Write(std::span<const std::uint8_t> bytes) {
  if (m_fd < 0) return Fail(-EBADF);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = m_files.Write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) return Fail(static_cast<int>(n));
    // A device that takes nothing and reports no error is full.
    if (n == 0) return Fail(-ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (m_fd < 0) return Fail(-EBADF);
  // Flush before close: a full disk or an I/O error on delayed writes shows at the latest here.
  const int synced = m_files.Sync(m_fd);
  if (synced < 0) return Fail(synced);
  const int fd = m_fd;
  m_fd = -1;
  const int closed = m_files.Close(fd);
  if (closed < 0) return Fail(closed);
  const int renamed = m_files.Rename(m_temporary, m_target);
  if (renamed < 0) return Fail(renamed);
  m_temporary.clear();
  // The new name is in place; flushing the folder only makes it survive a power cut sooner,
  // so its failure changes nothing for the file itself.
  m_files.SyncFolder(FolderOf(m_target));
  return true;
}

void ReplacingFile::Discard() {
  if (m_fd >= 0) {
    m_files.Close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    m_files.Remove(m_temporary);
    m_temporary.clear();
  }
}
