#pragma once
// The reader's page buffer: one page of bytes, and the number of the page they
// are, as the page read left them (deciphered where the file is encoded). It also
// keeps the last few pages it held before, so that a reader going back and forth
// between a row's data page and the pages of the row's long values finds the
// data page again without reading it.

#include <array>
#include <cstdint>
#include <vector>

#include "reader/Bytes.h"

namespace reader {

class PageBuffer {
 public:
  // Pages held before the current one that are kept (enough for a data page and
  // the pages of a long value that spans two).
  static constexpr std::size_t kKeptPages = 3;

  explicit PageBuffer(std::size_t size) {
    for (Slot& slot : m_slots) slot.bytes.assign(size, 0);
  }

  std::size_t size() const { return Current().bytes.size(); }
  const std::uint8_t* data() const { return Current().bytes.data(); }
  std::uint8_t operator[](std::size_t i) const { return Current().bytes[i]; }
  auto begin() const { return Current().bytes.cbegin(); }
  auto end() const { return Current().bytes.cend(); }
  ByteView View() const { return ByteView(Current().bytes.data(), Current().bytes.size()); }

  // The page the bytes are; -1 when they are none (nothing read yet, a read that
  // failed, or bytes being filled).
  std::int32_t HeldPage() const { return Current().page; }

  // The bytes to fill; from now on the buffer holds no page until Hold names it.
  // The page it held is kept, in place of the one kept longest without use.
  MutableByteView Fill() {
    if (Current().page >= 0) {
      std::size_t oldest = m_current == 0 ? 1 : 0;
      for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (i != m_current && m_slots[i].used < m_slots[oldest].used) oldest = i;
      }
      m_current = oldest;
      Current().page = -1;
    }
    return MutableByteView(Current().bytes.data(), Current().bytes.size());
  }
  void Hold(std::int32_t page) {
    for (Slot& slot : m_slots) {
      if (slot.page == page) slot.page = -1;  // an older copy of the same page
    }
    Current().page = page;
    Current().used = ++m_clock;
  }

  // Brings back a kept page when it is `page` (the page held now is kept in its
  // turn); false when the buffer did not keep it.
  bool Recall(std::int32_t page) {
    if (page < 0) return false;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i].page == page) {
        m_current = i;
        Current().used = ++m_clock;
        return true;
      }
    }
    return false;
  }

  // Holds no page and keeps none (the source the pages came from is gone).
  void Forget() {
    for (Slot& slot : m_slots) slot.page = -1;
  }

  // A copy of the bytes, kept until Restore puts it back (the page as stored,
  // while a decipherment is tried on the buffer itself).
  ByteView Keep() {
    m_kept.assign(Current().bytes.begin(), Current().bytes.end());
    return ByteView(m_kept.data(), m_kept.size());
  }
  void Restore() {
    Current().page = -1;
    Current().bytes.assign(m_kept.begin(), m_kept.end());
  }

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;
    std::int32_t page = -1;
    std::uint64_t used = 0;  // when it was last held
  };
  Slot& Current() { return m_slots[m_current]; }
  const Slot& Current() const { return m_slots[m_current]; }

  std::array<Slot, kKeptPages + 1> m_slots;
  std::size_t m_current = 0;
  std::uint64_t m_clock = 0;
  std::vector<std::uint8_t> m_kept;
};

}  // namespace reader
