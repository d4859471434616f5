// A cell's bytes, kept inside the cell or on the heap: every step that crosses
// between the two keeps the bytes a plain byte vector would hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "reader/CellData.h"
#include "support/Layers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i is seed + 7i modulo 256: seed 1 gives 1, 8, 15, and so on. Each step gets its own seed,
// so a byte left over from an earlier step would show as a mismatch.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

Bytes Held(const CellData& d) { return Bytes(d.begin(), d.end()); }

// Each step is applied both to the cell and to a plain vector, and after each step they must hold
// the same bytes. The steps cross kInlineSize both ways: 5 bytes resized to kIn and then appended
// past it, kIn + 1 resized back to kIn, and 5000 resized to 0. Growth by resize fills with 0xAA.
TEST(CellData, StepsAcrossTheInlineSizeKeepTheBytes) {
  constexpr std::size_t kIn = CellData::kInlineSize;
  struct Step {
    enum Kind { Resize, Append, Clear, Assign } kind;
    std::size_t n;
  };
  const std::vector<Step> steps = {
      {Step::Append, 5},       {Step::Resize, kIn}, {Step::Append, 1},       {Step::Append, 100},
      {Step::Resize, kIn + 1}, {Step::Resize, kIn}, {Step::Resize, 3},       {Step::Append, kIn - 3},
      {Step::Resize, 5000},    {Step::Resize, 0},   {Step::Append, kIn + 9}, {Step::Clear, 0},
      {Step::Assign, 7},       {Step::Assign, 300}, {Step::Append, 0},       {Step::Resize, kIn - 1},
  };
  CellData cell;
  Bytes model;
  std::uint8_t seed = 1;
  for (const Step& s : steps) {
    // The seed advances on every step, including Resize and Clear, which do not use more.
    const Bytes more = Pattern(s.n, seed++);
    switch (s.kind) {
      case Step::Resize:
        cell.resize(s.n, 0xAA);
        model.resize(s.n, 0xAA);
        break;
      case Step::Append:
        cell.append(more.data(), more.size());
        model.insert(model.end(), more.begin(), more.end());
        break;
      case Step::Clear:
        cell.clear();
        model.clear();
        break;
      case Step::Assign:
        cell.assign(s.n, 0x55);
        model.assign(s.n, 0x55);
        break;
    }
    ASSERT_EQ(cell.size(), model.size());
    ASSERT_EQ(Held(cell), model);
    EXPECT_EQ(cell.empty(), model.empty());
    // A copy and a move hold the same; what was moved from holds nothing.
    CellData copy = cell;
    EXPECT_TRUE(copy == model);
    CellData moved = std::move(copy);
    EXPECT_TRUE(moved == model);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.begin(), copy.end());
  }
}

// The sizes cover empty, inline, exactly the inline limit, one past it, and a large heap buffer.
// Release must return the whole vector and leave the cell empty.
TEST(CellData, VectorsComeInAndGoOutWhole) {
  for (const std::size_t n :
       {std::size_t{0}, std::size_t{1}, CellData::kInlineSize, CellData::kInlineSize + 1, std::size_t{70000}}) {
    const Bytes bytes = Pattern(n, 3);
    CellData fromCopy(bytes);
    CellData fromMove{Bytes(bytes)};
    EXPECT_TRUE(fromCopy == bytes) << n;
    EXPECT_TRUE(fromMove == fromCopy) << n;
    EXPECT_EQ(fromMove.Release(), bytes) << n;
    EXPECT_TRUE(fromMove.empty());
  }
  // The initializer list keeps its zero bytes, and comparison also checks length: {1, 2, 0}
  // differs.
  const CellData listed = {1, 2, 0, 0};
  EXPECT_TRUE(listed == (Bytes{1, 2, 0, 0}));
  EXPECT_FALSE(listed == (Bytes{1, 2, 0}));
}

}  // namespace
