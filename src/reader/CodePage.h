#pragma once
// Single-byte text of the older file generation. Names and text are stored in
// the code page of the machine that wrote the file; the reader takes it to be
// Windows-1252, whose lower half is ASCII.

#include <cstdint>
#include <string>

#include "reader/Bytes.h"

namespace reader {

// The UTF-16 character of one Windows-1252 byte. The five bytes that code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own value.
char16_t Windows1252Char(std::uint8_t b);

// The bytes as Windows-1252 text, one character per byte.
std::u16string Windows1252ToUtf16(ByteView bytes);

}  // namespace reader
