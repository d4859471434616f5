/*
 * Copies part of an in-memory file image into the caller's buffer, giving a short count near the
 * end and 0 past it.
 */
#include "reader/ByteSource.h"

#include <algorithm>

namespace reader {

std::int64_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  if (offset >= m_bytes.size()) return 0;
  // Copies the smaller of the buffer size and the bytes left: 10 bytes, offset 8, buffer 4 copies
  // 2.
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_bytes.size() - offset));
  std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
  return static_cast<std::int64_t>(n);
}

}  // namespace reader
