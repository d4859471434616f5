#pragma once
// The bytes a decoded cell holds. Short values (every fixed-size value, a long
// value's reference, short text) are kept inside the cell itself and longer ones
// on the heap, so that a row of short values costs no allocation per cell. It
// offers the part of a byte vector's interface that the reader and its callers
// use; what it holds is released by clear() or when it goes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace reader {

class CellData {
 public:
  // Bytes kept inside the cell: the largest fixed-size value (17) with its zero
  // bytes, a 12-byte long-value reference with a short value after it.
  static constexpr std::size_t kInlineSize = 32;

  CellData() = default;
  CellData(std::initializer_list<std::uint8_t> bytes) { append(bytes.begin(), bytes.size()); }
  CellData(const std::vector<std::uint8_t>& bytes) { append(bytes.data(), bytes.size()); }
  // Takes over the vector's storage when the bytes do not fit inside.
  CellData(std::vector<std::uint8_t>&& bytes) {
    if (bytes.size() > kInlineSize) {
      m_heap = std::move(bytes);
      m_size = m_heap.size();
    } else {
      append(bytes.data(), bytes.size());
    }
  }
  CellData(const CellData&) = default;
  CellData& operator=(const CellData&) = default;
  CellData(CellData&& other) noexcept : m_heap(std::move(other.m_heap)), m_size(std::exchange(other.m_size, 0)) {
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
  }
  CellData& operator=(CellData&& other) noexcept {
    if (this != &other) {
      m_heap = std::move(other.m_heap);
      m_size = std::exchange(other.m_size, 0);
      std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    }
    return *this;
  }

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  std::uint8_t* data() { return OnHeap() ? m_heap.data() : m_inline; }
  const std::uint8_t* data() const { return OnHeap() ? m_heap.data() : m_inline; }
  std::uint8_t* begin() { return data(); }
  std::uint8_t* end() { return data() + m_size; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + m_size; }
  std::uint8_t& operator[](std::size_t i) { return data()[i]; }
  std::uint8_t operator[](std::size_t i) const { return data()[i]; }

  // Holds nothing, and gives its heap storage back.
  void clear() {
    m_size = 0;
    std::vector<std::uint8_t>().swap(m_heap);
  }
  // Holds nothing, and keeps its heap storage for the bytes it is given next (a
  // cell of a row buffer that is filled again).
  void Reuse() {
    m_size = 0;
    m_heap.clear();
  }
  // n bytes: the first ones kept, new ones set to value.
  void resize(std::size_t n, std::uint8_t value = 0) {
    if (n <= kInlineSize) {
      if (OnHeap()) {
        std::memcpy(m_inline, m_heap.data(), n);
        std::vector<std::uint8_t>().swap(m_heap);
      } else if (n > m_size) {
        std::memset(m_inline + m_size, value, n - m_size);
      }
    } else {
      if (!OnHeap()) m_heap.assign(m_inline, m_inline + m_size);
      m_heap.resize(n, value);
    }
    m_size = n;
  }
  void assign(std::size_t n, std::uint8_t value) {
    clear();
    resize(n, value);
  }
  void append(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return;
    if (m_size + n <= kInlineSize) {
      std::memcpy(m_inline + m_size, bytes, n);
      m_size += n;
      return;
    }
    if (!OnHeap()) m_heap.assign(m_inline, m_inline + m_size);
    m_heap.insert(m_heap.end(), bytes, bytes + n);
    m_size = m_heap.size();
  }
  // Room for n bytes without growing again (only heap room: bytes that fit inside
  // need none).
  void reserve(std::size_t n) {
    if (n > kInlineSize) m_heap.reserve(n);
  }
  void shrink_to_fit() {
    if (OnHeap()) m_heap.shrink_to_fit();
  }

  // The bytes as a vector (the heap storage itself when they are there); the
  // cell holds nothing afterwards.
  std::vector<std::uint8_t> Release() {
    std::vector<std::uint8_t> bytes;
    if (OnHeap()) {
      bytes = std::move(m_heap);
    } else {
      bytes.assign(m_inline, m_inline + m_size);
    }
    clear();
    return bytes;
  }

  friend bool operator==(const CellData& a, const CellData& b) {
    return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const CellData& a, const std::vector<std::uint8_t>& b) {
    return a.m_size == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  bool OnHeap() const { return m_size > kInlineSize; }

  std::vector<std::uint8_t> m_heap;  // the bytes, when more than fit inside
  std::size_t m_size = 0;
  alignas(8) std::uint8_t m_inline[kInlineSize] = {};
};

}  // namespace reader
