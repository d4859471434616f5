#include "base/ReplacingFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace base {
namespace {

// Tries this many names before giving up on a folder full of our own leftovers.
constexpr int kTemporaryNameTries = 64;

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

ReplacingFile::ReplacingFile(FileLayer& files) : m_files(files), m_file(files) {}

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
  bool created = false;
  std::string temporary;
  for (int attempt = 0; attempt < kTemporaryNameTries && !created; ++attempt) {
    temporary = (folder == "/" ? std::string() : folder) + "/" + TemporaryName(random);
    created = m_file.CreateNew(temporary, 0666);
    if (!created && m_file.Error() != EEXIST) break;
  }
  if (!created) return FileFailed();
  m_temporary = temporary;
  if (exists && !m_file.SetMode(mode & 0777)) return FileFailed();
  return true;
}

bool ReplacingFile::Write(std::span<const std::uint8_t> bytes) {
  if (!m_file.IsOpen()) return Fail(-EBADF);
  return m_file.Write(bytes) || FileFailed();
}

bool ReplacingFile::Commit() {
  if (!m_file.IsOpen()) return Fail(-EBADF);
  // Flush before close: a full disk or an I/O error on delayed writes shows at the latest here.
  if (!m_file.Sync() || !m_file.Close()) return FileFailed();
  const int renamed = m_files.Rename(m_temporary, m_target);
  if (renamed < 0) return Fail(renamed);
  m_temporary.clear();
  // The new name is in place; flushing the folder only makes it survive a power cut sooner,
  // so its failure changes nothing for the file itself.
  m_files.SyncFolder(FolderOf(m_target));
  return true;
}

int ReplaceContents(const std::string& target, std::span<const std::uint8_t> bytes, FileLayer& files,
                    std::size_t chunk) {
  if (chunk == 0) chunk = bytes.size();
  auto pieces = [&](auto&& write) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      if (!write(bytes.subspan(at, std::min(chunk, bytes.size() - at)))) return false;
    }
    return true;
  };
  ReplacingFile file(files);
  if (file.Open(target)) {
    if (!pieces([&](std::span<const std::uint8_t> piece) { return file.Write(piece); }) || !file.Commit()) {
      return file.Error();
    }
    return 0;
  }
  const int replacing = file.Error();
  // An existing folder or device is never rewritten.
  if (replacing == EISDIR || replacing == ENOENT) return replacing;
  FileWriter inPlace(files);
  if (!inPlace.OpenExisting(target)) {
    // Nothing to rewrite: the folder's refusal is what tells why.
    return inPlace.Error() == ENOENT ? replacing : inPlace.Error();
  }
  // The old contents stay whole unless the room for the new ones is there.
  const bool written = inPlace.Reserve(bytes.size()) &&
                       pieces([&](std::span<const std::uint8_t> piece) { return inPlace.Write(piece); }) &&
                       inPlace.Truncate(bytes.size()) && inPlace.Sync();
  const bool closed = inPlace.Close();
  return written && closed ? 0 : inPlace.Error();
}

void ReplacingFile::Discard() {
  m_file.Close();
  if (!m_temporary.empty()) {
    m_files.Remove(m_temporary);
    m_temporary.clear();
  }
}

}  // namespace base
