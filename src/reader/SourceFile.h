#pragma once
// The damaged file as the reader holds it: opened read-only, never written, and
// locked with an exclusive advisory lock (flock) for as long as it is open, so that
// a second opener (another reader, the settings dialog's probe) is refused.
//
// The file is also mapped into memory (read-only, private) while it is open, and
// reads within the length it had when it was mapped are copies from the mapping,
// without a system call. The lock is advisory: another program may still cut the
// file short, and touching a mapped page that no longer has bytes behind it raises
// SIGBUS. Each copy from the mapping runs under a guard that turns that signal
// into a failed copy; the read then goes to the file instead (and comes back short
// like any read past the end), and the mapping is trusted only up to the file's
// new length from then on. The part of a memory page past a new length inside it
// reads as zeros instead: a copy that ends in zero bytes has the file's length
// looked at. Reads beyond the mapped length (a file that grew) go
// to the file.
//
// The mapping's pages are let go of every kReleaseEvery bytes read from it (they
// stay in the system's file cache and come back on the next touch), so that a
// walk over a large file does not keep the whole file in the process's memory.

#include <atomic>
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
  // until this one is closed. It reads with positioned reads, unmapped. Null when
  // this one is not open or no descriptor is left.
  std::unique_ptr<ByteSource> OpenAgain() const override;

  // Whether reads are served from a mapping of the file (false where the file
  // could not be mapped, e.g. when it was empty; reads then go to the file).
  bool Mapped() const { return m_map != nullptr; }

 private:
  int m_fd = -1;
  // Whether closing lets go of the lock (false for a second descriptor).
  bool m_holdsLock = true;
  const std::uint8_t* m_map = nullptr;
  std::uint64_t m_mappedLength = 0;
  // The bytes of the mapping known to have the file behind them: the mapped
  // length until a copy from the mapping fails, the file's length after that.
  mutable std::atomic<std::uint64_t> m_trustedLength{0};
  // Bytes copied from the mapping since its pages were last let go.
  static constexpr std::uint64_t kReleaseEvery = std::uint64_t{4} << 20;
  mutable std::atomic<std::uint64_t> m_readSinceRelease{0};

  std::int64_t ReadFromFile(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
  // The file's length now (0 when it cannot be read), and the mapping trusted no
  // further than it.
  std::uint64_t CurrentLength() const;
  void ShrinkTrustedLength(std::uint64_t trusted, std::uint64_t now) const;
  void Map();
  void Unmap();
  OpenFailure m_failure = OpenFailure::None;
};

}  // namespace reader
