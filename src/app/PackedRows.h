#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/RowTextSource.h"

// The grid's rows, packed. A row is a header (its cell count, whether it is a placed row, and
// its deleted mark) followed by its cells, each a length and its text: one byte a unit when
// every unit of the text fits in one, two bytes a unit otherwise. A placed row holds no cells
// but the place of a row in the damaged file (its data page and slot), whose texts are made
// again when they are shown. Rows live in blocks of about a megabyte; a row is found by its
// block and its offset there, 8 bytes a row, so a million rows of ten short cells take tens of
// megabytes rather than a heap string per cell, and a million placed rows about 13 MB.
class PackedRows {
 public:
  // A block that whole encoded rows are appended to before the store takes it over.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // One cell as stored: `length` units at `bytes`, two bytes each when `wide`.
  struct CellView {
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    bool wide = false;
  };

  // Bytes that whole encoded rows are written to, left uninitialised until written.
  struct Block {
    Block() = default;
    explicit Block(std::size_t room) : bytes(new std::uint8_t[room]), capacity(room) {}
    std::size_t Room() const { return capacity - size; }
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };

  // The size Encode adds, at most (cheap, for choosing a block).
  static std::size_t EncodedBound(std::span<const std::u16string> cells);
  // Appends one encoded row to block, which has EncodedBound(cells) bytes of room.
  static void Encode(Block& block, std::span<const std::u16string> cells, bool marked);
  // The same for a placed row, marked when the place says the row is deleted.
  static constexpr std::size_t kPlacedBound = 11;
  static void EncodePlaced(Block& block, const ui::RowPlace& place);

  int Count() const { return static_cast<int>(m_rows.size()); }
  std::size_t Bytes() const;

  // Takes over a block of whole encoded rows and appends them.
  void AppendBlock(Block&& block);
  void Insert(int index, std::span<const std::u16string> cells, bool marked);
  void Replace(int row, std::span<const std::u16string> cells, bool marked);
  void Erase(int row);
  void Clear();
  void Mark(int row);

  void InsertPlaced(int index, const ui::RowPlace& place);

  // 0 for a placed row.
  int CellCount(int row) const;
  bool Marked(int row) const;
  // Whether the row is a placed one, and its place.
  bool Placed(int row, ui::RowPlace& place) const;
  // The cell; an empty view when the row has fewer cells.
  CellView Cell(int row, int column) const;
  std::u16string CellText(int row, int column) const;
  std::vector<std::u16string> Cells(int row) const;
  static std::u16string Text(const CellView& cell);

 private:
  const std::uint8_t* RowBytes(int row) const;
  // Appends an encoded row to the last block (a new one when it does not fit) and gives its
  // place.
  std::uint64_t Place(std::span<const std::u16string> cells, bool marked);
  // Appends bytes of whole encoded rows as they are and gives their place.
  std::uint64_t PlaceBytes(const std::uint8_t* bytes, std::size_t size);
  void CompactIfWasteful();

  std::vector<Block> m_blocks;
  std::vector<std::uint64_t> m_rows;  // per row: block index << 32 | offset in the block
  std::size_t m_unused = 0;           // bytes of rows replaced or erased
};
