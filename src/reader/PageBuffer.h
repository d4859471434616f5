#pragma once
// The reader's page buffer: one page of bytes, and the number of the page they
// are, as the page read left them (deciphered where the file is encoded). The
// bytes are either the buffer's own (a page read alone) or a page of a block the
// reader keeps (PageBlocks), held where it lies. It also keeps the last few pages
// it read alone, so that a reader going back and forth between a row's data page
// and the pages of the row's long values finds the data page again without
// reading it.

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

  // The slots' bytes are made when first filled: a reader whose pages are all held in
  // place (PageBlocks) never fills one. Until then the buffer shows a page of zeros.
  explicit PageBuffer(std::size_t size) : m_size(size) {
    if (size > kZeroPage.size()) m_zeros.assign(size, 0);
    m_data = Zeros();
  }

  std::size_t size() const { return m_size; }
  const std::uint8_t* data() const { return m_data; }
  std::uint8_t operator[](std::size_t i) const { return m_data[i]; }
  const std::uint8_t* begin() const { return m_data; }
  const std::uint8_t* end() const { return m_data + m_size; }
  ByteView View() const { return ByteView(m_data, m_size); }

  // The page the bytes are; -1 when they are none (nothing read yet, a read that
  // failed, or bytes being filled).
  std::int32_t HeldPage() const { return m_heldPage; }

  // The buffer's own bytes to fill; from now on the buffer holds no page until
  // Hold names it. A page it read alone is kept, in place of the one kept
  // longest without use.
  MutableByteView Fill() {
    if (m_inPlace || Current().page >= 0) {
      std::size_t oldest = m_current == 0 ? 1 : 0;
      for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if ((m_inPlace || i != m_current) && m_slots[i].used < m_slots[oldest].used) oldest = i;
      }
      m_current = oldest;
      Current().page = -1;
    }
    m_inPlace = false;
    m_heldPage = -1;
    if (Current().bytes.empty()) Current().bytes.assign(m_size, 0);
    m_data = Current().bytes.data();
    return MutableByteView(Current().bytes.data(), m_size);
  }
  void Hold(std::int32_t page) {
    for (Slot& slot : m_slots) {
      if (slot.page == page) slot.page = -1;  // an older copy of the same page
    }
    Current().page = page;
    Current().used = ++m_clock;
    m_heldPage = page;
  }

  // Holds page as the page-size bytes at `bytes`, where they lie (a page of a
  // block the reader keeps until it reads another block in its place). The pages
  // the buffer read alone stay kept.
  void HoldInPlace(std::int32_t page, const std::uint8_t* bytes) {
    m_inPlace = true;
    m_data = bytes;
    m_heldPage = page;
  }

  // Brings back a kept page when it is `page` (the page held now is kept in its
  // turn); false when the buffer did not keep it.
  bool Recall(std::int32_t page) {
    if (page < 0) return false;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i].page == page) {
        m_current = i;
        m_inPlace = false;
        m_data = Current().bytes.data();
        m_heldPage = page;
        Current().used = ++m_clock;
        return true;
      }
    }
    return false;
  }

  // Holds no page and keeps none (the source the pages came from is gone).
  void Forget() {
    for (Slot& slot : m_slots) slot.page = -1;
    m_inPlace = false;
    m_heldPage = -1;
    m_data = Current().bytes.empty() ? Zeros() : Current().bytes.data();
  }

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;
    std::int32_t page = -1;
    std::uint64_t used = 0;  // when it was last held
  };
  Slot& Current() { return m_slots[m_current]; }

  std::size_t m_size;
  // What the buffer shows before any slot is filled: the zeros a page never read holds
  // (shared by every buffer; a buffer of larger pages has its own).
  static constexpr std::array<std::uint8_t, 4096> kZeroPage{};
  std::vector<std::uint8_t> m_zeros;
  const std::uint8_t* Zeros() const { return m_zeros.empty() ? kZeroPage.data() : m_zeros.data(); }
  std::array<Slot, kKeptPages + 1> m_slots;
  std::size_t m_current = 0;
  std::uint64_t m_clock = 0;
  // The bytes held and their page: a slot's, or a block's page held in place.
  const std::uint8_t* m_data = nullptr;
  std::int32_t m_heldPage = -1;
  bool m_inPlace = false;
};

}  // namespace reader
