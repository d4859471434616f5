#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/RowTextSource.h"

namespace reader {
class MdbParent;
}  // namespace reader

namespace controller {

// The grid's texts of a listed table's rows, made again from the rows' places in the file when
// the grid shows them: the grid then keeps a few bytes a row rather than the row's texts.
//
// It reads through a reader of its own on the same file (a second descriptor of it, the
// listing reader's census and key, the table's definition loaded once more), so that it may be
// used on the user-interface thread while a worker uses the frame's reader, and outlives that
// reader and the file's closing. Rows are decoded and formatted as the listing does it, so a
// row shows the texts the listing would have given the grid.
//
// Another program may change or cut the file while the grid shows it (the lock on it is only
// advisory). The rows made last are kept (up to kKeptUnits text units), and once the file is
// found changed (its stamp differs from the scan's, or a read comes back short) the file is no
// longer read: a row shown before keeps its texts, and any other row gets empty ones.
class ListedRowTexts final : public ui::RowTextSource {
 public:
  // Where a listed row's texts go among the grid's columns: the table's columns (the first
  // `shownColumns` of `gridColumns`) and the "Deleted Record" mark (-1: none).
  struct Layout {
    int gridColumns = 0;
    int shownColumns = 0;
    int markColumn = -1;
  };

  // The texts of the table defined at page table of reader's file, laid out so. Null when no
  // second reader can be had: the file cannot be opened again, or the definition reads
  // otherwise than it does for reader (whose definition of table must be the loaded one).
  static std::shared_ptr<ListedRowTexts> Open(const reader::MdbParent& reader, std::int32_t table,
                                              const Layout& layout);

  ~ListedRowTexts() override;

  std::vector<std::u16string> RowCells(const ui::RowPlace& place) override;

  // The text a deleted row shows after the table's columns.
  static constexpr char16_t kDeletedMark[] = u"Deleted Record";

  // A listed row's texts (bounded, as the grid holds them) laid out as its cells: the
  // table's columns, empty cells past them, the mark on a deleted row. Takes the texts.
  static void LayOut(std::vector<std::u16string>& texts, const Layout& layout, bool deleted,
                     std::vector<std::u16string>& cells);

  // The most text units of the rows made last that are kept.
  static constexpr std::size_t kKeptUnits = std::size_t{4} << 20;

 private:
  ListedRowTexts(std::unique_ptr<reader::MdbParent> reader, std::int32_t table, const Layout& layout);

  // Whether the file is no longer the one the listing read.
  bool FileChanged();
  // Keeps a row's cells as the latest made, letting go of the oldest beyond kKeptUnits.
  void Keep(std::uint64_t key, const std::vector<std::u16string>& cells);

  struct KeptRow {
    std::uint64_t key = 0;
    std::vector<std::u16string> cells;
    std::size_t units = 0;
  };

  std::mutex m_mutex;
  std::unique_ptr<reader::MdbParent> m_reader;
  const std::int32_t m_table;
  const Layout m_layout;
  std::vector<std::u16string> m_texts;
  // Set once the file is found changed; from then on rows come from m_kept alone.
  bool m_fileChanged = false;
  // The rows made last, the latest first, and where each is by its place.
  std::list<KeptRow> m_kept;
  std::unordered_map<std::uint64_t, std::list<KeptRow>::iterator> m_keptAt;
  std::size_t m_keptUnits = 0;
  // When the file's stamp was last looked at; it is looked at again kStampEvery later.
  static constexpr std::chrono::milliseconds kStampEvery{100};
  std::chrono::steady_clock::time_point m_stampLookedAt{};
};

}  // namespace controller
