#pragma once
// Text values as the two generations store them: single-byte text (older), and
// UTF-16LE or compressed text behind the marker 0xFF 0xFE (newer). A value ends at
// its first zero byte (single-byte) or zero code unit (UTF-16), or at its end.

#include <cstdint>
#include <string>

#include "reader/Bytes.h"
#include "reader/FileFormat.h"

namespace reader {

// The marker in front of a compressed text value (and of an older-generation text
// value that was written by a newer engine).
inline bool HasCompressedTextMarker(ByteView value) {
  return value.size() >= 2 && value[0] == kCompressedTextMarker[0] && value[1] == kCompressedTextMarker[1];
}

// Single-byte text up to the first zero, read as Windows-1252 like the names of
// the same files (bytes 0xA0 to 0xFF are the characters of the same value).
std::u16string DecodeSingleByteText(ByteView bytes);

// UTF-16LE code units up to the first zero unit; an odd last byte pairs with a
// zero byte.
std::u16string DecodeUtf16Text(ByteView bytes);

// Compressed text (the bytes after the marker): a non-zero byte is the character
// of that value; a zero byte opens a run of 16-bit little-endian characters that
// ends at the next zero byte or at the end of the value.
std::u16string DecodeCompressedText(ByteView bytes);

}  // namespace reader
