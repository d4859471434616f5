#pragma once
// Where the reader's bytes come from: a length and reads at an offset. The
// damaged file (SourceFile, locked while the reader holds it) and an image held
// in memory (MemorySource) both provide them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace reader {

// What tells one state of a file from another: its identity, its length, the
// time of its last change (seconds and nanoseconds) and the time its status
// last changed. A program can set the time of change back to what it was; the
// status-change time it cannot set, and any write moves it on.
struct SourceStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t length = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  std::int64_t statusChangedSeconds = 0;
  std::int64_t statusChangedNanoseconds = 0;
  bool operator==(const SourceStamp&) const = default;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The stamp of the bytes now; nothing for bytes that do not change (memory).
  virtual std::optional<SourceStamp> Stamp() const { return std::nullopt; }

  // Length in bytes; nothing when it cannot be read.
  virtual std::optional<std::uint64_t> Length() const = 0;

  // Reads up to buffer.size() bytes at offset. Returns the number of bytes read,
  // which is short at the end of the bytes, or -1 on a read error.
  virtual std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const = 0;

  // How many bytes the reader should read at once where it reads pages of the
  // source: where a read costs a system call, a block of many pages costs little
  // more than one page, and the pages near one are usually read next. 0 for a
  // source read only where asked (an image in memory).
  virtual std::size_t BlockSize() const { return 0; }

  // A second source of the same bytes, independent of this one: each may be read
  // on a thread of its own, and either may go first. Null where none can be had.
  virtual std::unique_ptr<ByteSource> OpenAgain() const { return nullptr; }
};

// A file image held in memory.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

  std::optional<std::uint64_t> Length() const override { return m_bytes.size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;
  std::unique_ptr<ByteSource> OpenAgain() const override { return std::make_unique<MemorySource>(m_bytes); }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace reader
