#pragma once
// The reader's one page buffer: one page of bytes, and the number of the page
// they are, as the page read left them (deciphered where the file is encoded).

#include <cstdint>
#include <vector>

#include "reader/Bytes.h"

class PageBuffer {
 public:
  explicit PageBuffer(std::size_t size) : m_bytes(size, 0) {}

  std::size_t size() const { return m_bytes.size(); }
  const std::uint8_t* data() const { return m_bytes.data(); }
  std::uint8_t operator[](std::size_t i) const { return m_bytes[i]; }
  auto begin() const { return m_bytes.cbegin(); }
  auto end() const { return m_bytes.cend(); }
  ByteView View() const { return ByteView(m_bytes.data(), m_bytes.size()); }

  // The page the bytes are; -1 when they are none (nothing read yet, a read that
  // failed, or bytes being filled).
  std::int32_t HeldPage() const { return m_page; }

  // The bytes to fill; from now on the buffer holds no page until Hold names it.
  MutableByteView Fill() {
    m_page = -1;
    return MutableByteView(m_bytes.data(), m_bytes.size());
  }
  void Hold(std::int32_t page) { m_page = page; }
  void Forget() { m_page = -1; }

  // A copy of the bytes, kept until Restore puts it back (the page as stored,
  // while a decipherment is tried on the buffer itself).
  ByteView Keep() {
    m_kept.assign(m_bytes.begin(), m_bytes.end());
    return ByteView(m_kept.data(), m_kept.size());
  }
  void Restore() {
    m_page = -1;
    m_bytes.assign(m_kept.begin(), m_kept.end());
  }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::uint8_t> m_kept;
  std::int32_t m_page = -1;
};
