#pragma once
// The damaged file as the reader holds it: opened read-only, never written, and
// locked with an exclusive advisory lock (flock) for as long as it is open, so that
// a second opener (another reader, the settings dialog's probe) is refused.
//
// Reads are positioned reads of the file (pread), into the caller's buffer: no
// byte of the file is ever reached through memory the system could take away,
// so a file cut short by another program while it is read simply reads short.
// The reader takes its pages in blocks of BlockSize() bytes (one system call for
// many pages, into buffers of its own that it reuses), so that a walk over a
// large file costs a bounded number of calls per megabyte and no page faults.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "reader/ByteSource.h"

namespace reader {

class SourceFile final : public ByteSource {
 public:
  SourceFile() = default;
  ~SourceFile() override;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  SourceFile(SourceFile&& other) noexcept;
  SourceFile& operator=(SourceFile&& other) noexcept;

  // Why the last Open failed.
  enum class OpenFailure { None, Missing, Folder, NotRegular, Unreadable, Locked, Other };

  // Opens a regular file read-only and takes the exclusive lock without waiting.
  // False (and nothing held) for a missing file, a directory or any other
  // non-regular file, or a file another opener holds; Failure() then says which.
  // The path's type is looked at before it is opened, and the open itself never
  // waits: a FIFO or a device is refused without being opened.
  bool Open(const std::string& utf8Path);
  OpenFailure Failure() const { return m_failure; }
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // Current length of the file in bytes; nothing when it cannot be read.
  std::optional<std::uint64_t> Length() const override;
  std::optional<SourceStamp> Stamp() const override;

  // Reads up to buffer.size() bytes at offset (positioned, the file position is
  // not used). Returns the number of bytes read, which is short at the end of the
  // file, or -1 on a read error.
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;

  // The same open file through a descriptor of its own (the file is not opened by
  // its path again, which the lock would refuse and which may name another file
  // by now). The second one shares the lock but never lets it go: the lock lasts
  // until this one is closed. Null when this one is not open or no descriptor is
  // left.
  std::unique_ptr<ByteSource> OpenAgain() const override;

  // Blocks of 16 KB: one system call brings 4 pages of the newer generation, 8 of
  // the older. Larger blocks save little more time (the copy from the system's
  // cache grows with them) and cost page faults for their memory.
  std::size_t BlockSize() const override { return kBlockSize; }
  static constexpr std::size_t kBlockSize = std::size_t{16} << 10;

 private:
  int m_fd = -1;
  // Whether closing lets go of the lock (false for a second descriptor).
  bool m_holdsLock = true;
  OpenFailure m_failure = OpenFailure::None;
};

}  // namespace reader
