/*
 * Writes a file through a FileLayer, keeping the descriptor in m_fd (-1 while nothing is open) and
 * the first errno in m_error. Each open closes any earlier file and clears the error before
 * storing the new descriptor. Every later call forwards to the layer, turning its negative -errno
 * result into false through Fail. A call made with no file open fails with EBADF.
 */
#include "base/FileWriter.h"

#include <cerrno>

namespace base {

FileWriter::FileWriter(FileLayer& files) : m_files(files) {}

FileWriter::~FileWriter() {
  if (m_fd >= 0) m_files.Close(m_fd);
}

bool FileWriter::Fail(int result) {
  // Only the first failure is kept. A result that is not negative is recorded as EIO;
  // Fail(-ENOSPC) records ENOSPC.
  if (m_error == 0) m_error = result < 0 ? -result : EIO;
  return false;
}

bool FileWriter::Open(const std::string& path, unsigned mode, Creation create) {
  Close();
  // This also clears any error from closing the earlier file, so Error speaks only of this open.
  m_error = 0;
  if (path.empty()) return Fail(-ENOENT);
  // create is a member pointer: CreateNew or CreateOrEmpty of the layer.
  return Opened((m_files.*create)(path, mode));
}

bool FileWriter::Opened(int result) {
  if (result < 0) return Fail(result);
  m_fd = result;
  return true;
}

bool FileWriter::OpenExisting(const std::string& path) {
  Close();
  m_error = 0;
  if (path.empty()) return Fail(-ENOENT);
  return Opened(m_files.OpenExisting(path));
}

bool FileWriter::CreateNew(const std::string& path, unsigned mode) { return Open(path, mode, &FileLayer::CreateNew); }

bool FileWriter::CreateOrEmpty(const std::string& path, unsigned mode) {
  return Open(path, mode, &FileLayer::CreateOrEmpty);
}

bool FileWriter::Write(std::span<const std::uint8_t> bytes) {
  if (m_fd < 0) return Fail(-EBADF);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write is not an error: the loop resends the rest from done until every byte is
    // taken.
    const long n = m_files.Write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) return Fail(static_cast<int>(n));
    // A device that takes nothing and reports no error is full.
    if (n == 0) return Fail(-ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool FileWriter::SetMode(unsigned mode) {
  if (m_fd < 0) return Fail(-EBADF);
  const int changed = m_files.SetMode(m_fd, mode);
  return changed < 0 ? Fail(changed) : true;
}

bool FileWriter::Reserve(std::uint64_t length) {
  if (m_fd < 0) return Fail(-EBADF);
  const int reserved = m_files.Reserve(m_fd, length);
  return reserved < 0 ? Fail(reserved) : true;
}

bool FileWriter::Truncate(std::uint64_t length) {
  if (m_fd < 0) return Fail(-EBADF);
  const int cut = m_files.Truncate(m_fd, length);
  return cut < 0 ? Fail(cut) : true;
}

bool FileWriter::Sync() {
  if (m_fd < 0) return Fail(-EBADF);
  const int synced = m_files.Sync(m_fd);
  return synced < 0 ? Fail(synced) : true;
}

bool FileWriter::Close() {
  if (m_fd < 0) return true;
  const int fd = m_fd;
  // m_fd is cleared before closing, so a failed close leaves nothing open and a second Close or
  // the destructor does not close it again.
  m_fd = -1;
  const int closed = m_files.Close(fd);
  return closed < 0 ? Fail(closed) : true;
}

}  // namespace base
