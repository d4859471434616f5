#pragma once
// The damaged file as the reader holds it: opened read-only, never written, and
// locked with an exclusive advisory lock (flock) for as long as it is open, so that
// a second opener (another reader, the settings dialog's probe) is refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "reader/ByteSource.h"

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

 private:
  int m_fd = -1;
  OpenFailure m_failure = OpenFailure::None;
};
