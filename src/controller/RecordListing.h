#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller/ListedRowTexts.h"

namespace controller {

class RecoveryFrame;

// The record grid's routines and the listing of one table's rows into it, which a click on a
// table item runs on a worker (Run).
class RecordListing {
 public:
  explicit RecordListing(RecoveryFrame& frame) : m_frame(frame) {}

  // Deletes every row and every column of the grid, whatever the listing before left there.
  void ResetRecordGrid();
  // One grid column per column of the reader's current table definition (at most 256), headed
  // by the column's name; when deleted records are shown, one more column after them where a
  // deleted row carries the mark "Deleted Record".
  void InsertGridColumns();
  // What a listing's walk gave: the rows not marked deleted (listed or not: a row that shows
  // nothing came back all the same), and whether it went through every data page.
  struct Walked {
    std::int64_t liveRows = 0;
    bool whole = false;
  };
  // The rows of the table defined at page table, in walk order, each cell holding
  // its value's display text; deleted rows only when asked for, marked. A row whose every text
  // is empty, a blank or "False" is left out. Stops before the next data page once the running
  // flag is cleared, or once a page read comes back short (the file was cut while it is read).
  Walked ListTableRows(std::int32_t table);
  // The listing worker: the clicked table (defined at page table), its columns and rows, then
  // the count in the caption bar and the log, followed by what could not be read and what the
  // table's definition and usage map name but did not come back. The grid is given the rows'
  // places and a source of their texts of its own, so that it need not hold the texts of a
  // large table; where the file cannot be read a second time, it is given the texts. A listing
  // during which the file was changed or cut says so and ends as incomplete.
  void Run(std::int32_t table);

  // A cell of the grid holds at most this many UTF-16 code units of a value's text; a longer
  // one is cut there (never inside a surrogate pair) and ends with kCutMark. The grid's memory
  // thus grows with rows and columns, not with the size of the values; the save reads every
  // value whole from the reader, not from the grid.
  static constexpr std::size_t kMaxCellText = 4000;
  static constexpr char16_t kCutMark[] = u" \u2026";
  // The bytes of a long value the grid reads to make a cell of a row it shows: every text
  // encoding of the format takes at most two bytes a UTF-16 code unit (after a two-byte mark),
  // so this many give more text than a cell keeps, and the cell is the same as with the whole
  // value read. A memo of many megabytes is thus not read whole each time its row is drawn.
  // (The listing reads each value whole once, on its worker, and names what is missing of it.)
  static constexpr std::uint32_t kCellValueBytes = 2 * (kMaxCellText + 1) + 64;
  static void BoundCellText(std::u16string& text);

 private:
  // Where a row's texts go among the grid's columns as they are now.
  ListedRowTexts::Layout GridLayout() const;

  // The position of the "Deleted Record" mark, or -1 when deleted rows are not listed.
  int m_markColumn = -1;
  // The texts of the listed rows by their places; null: the grid is given the texts.
  std::shared_ptr<ListedRowTexts> m_rowTexts;
  RecoveryFrame& m_frame;
};

}  // namespace controller
