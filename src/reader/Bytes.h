#pragma once
// Bounds-checked little-endian reads over byte spans that know their length.
// A read outside the span gives 0; callers that must tell "outside" from a stored
// 0 test InRange first.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace reader {

using ByteView = std::span<const std::uint8_t>;
using MutableByteView = std::span<std::uint8_t>;

// True when every byte of the span is 0 (a page that was never written, or one zeroed).
inline bool AllZero(ByteView b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

// True when [off, off + len) lies inside the span. All arithmetic in 64 bits.
inline bool InRange(ByteView b, std::int64_t off, std::int64_t len) {
  const auto size = static_cast<std::int64_t>(b.size());
  return off >= 0 && len >= 0 && off <= size && len <= size - off;
}

inline std::uint8_t u8at(ByteView b, std::int64_t off) {
  return InRange(b, off, 1) ? b[static_cast<std::size_t>(off)] : 0;
}

inline std::uint16_t u16le(ByteView b, std::int64_t off) {
  if (!InRange(b, off, 2)) return 0;
  const auto o = static_cast<std::size_t>(off);
  return static_cast<std::uint16_t>(b[o] | (b[o + 1] << 8));
}

inline std::uint32_t u24le(ByteView b, std::int64_t off) {
  if (!InRange(b, off, 3)) return 0;
  const auto o = static_cast<std::size_t>(off);
  return static_cast<std::uint32_t>(b[o]) | (static_cast<std::uint32_t>(b[o + 1]) << 8) |
         (static_cast<std::uint32_t>(b[o + 2]) << 16);
}

inline std::uint32_t u32le(ByteView b, std::int64_t off) {
  if (!InRange(b, off, 4)) return 0;
  const auto o = static_cast<std::size_t>(off);
  return static_cast<std::uint32_t>(b[o]) | (static_cast<std::uint32_t>(b[o + 1]) << 8) |
         (static_cast<std::uint32_t>(b[o + 2]) << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
}

inline std::int16_t i16le(ByteView b, std::int64_t off) { return static_cast<std::int16_t>(u16le(b, off)); }
inline std::int32_t i32le(ByteView b, std::int64_t off) { return static_cast<std::int32_t>(u32le(b, off)); }

inline std::uint64_t u64le(ByteView b, std::int64_t off) {
  if (!InRange(b, off, 8)) return 0;
  return static_cast<std::uint64_t>(u32le(b, off)) | (static_cast<std::uint64_t>(u32le(b, off + 4)) << 32);
}

inline void put16le(MutableByteView b, std::int64_t off, std::uint16_t v) {
  if (!InRange(b, off, 2)) return;
  const auto o = static_cast<std::size_t>(off);
  b[o] = static_cast<std::uint8_t>(v);
  b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32le(MutableByteView b, std::int64_t off, std::uint32_t v) {
  if (!InRange(b, off, 4)) return;
  const auto o = static_cast<std::size_t>(off);
  for (int i = 0; i < 4; ++i) b[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace reader
