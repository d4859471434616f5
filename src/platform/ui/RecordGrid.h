#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/RowTextSource.h"

namespace ui {

// The record grid: a list in report view with column headings, grid lines and full-row
// selection. Rows and columns are numbered from 0. Safe from any thread; calls that change the
// grid may be carried out later on the user-interface thread, but always in the order made and
// before any call that reads the grid.
class RecordGrid {
 public:
  // A column width that makes the column as wide as its heading.
  static constexpr int kFitHeading = -1;

  virtual ~RecordGrid() = default;

  // Inserts a left-aligned column at position (clamped to 0..ColumnCount()); the columns from
  // that position on, with their cells, move one to the right.
  virtual void InsertColumn(int position, const std::u16string& heading, int width) = 0;
  // Deletes the column at position with its cells; false when there is none.
  virtual bool DeleteColumn(int position) = 0;
  virtual int ColumnCount() const = 0;
  virtual std::u16string ColumnHeading(int position) const = 0;

  // Inserts a row at index (clamped to 0..RowCount()) whose first cell holds text; gives the
  // new row's index.
  virtual int InsertRow(int index, const std::u16string& text) = 0;
  // Sets a cell; nothing happens when the row or the column does not exist.
  virtual void SetCell(int row, int column, const std::u16string& text) = 0;
  // Appends a row at the end whose cells, from column 0 on, hold cells (those past the last
  // column are left out), drawn as a deleted one when marked; gives the new row's index. One
  // call a row, where InsertRow, SetCell and MarkRowDeleted would take one a cell.
  virtual int AppendRow(std::span<const std::u16string> cells, bool marked) {
    const int row = InsertRow(RowCount(), cells.empty() ? std::u16string() : cells[0]);
    const int columns = ColumnCount();
    for (int c = 1; c < static_cast<int>(cells.size()) && c < columns; ++c) SetCell(row, c, cells[c]);
    if (marked) MarkRowDeleted(row);
    return row;
  }
  // The source of the texts of the rows appended by place from now on; null lets go of it.
  virtual void SetRowTextSource(std::shared_ptr<RowTextSource> source) { m_rowTexts = std::move(source); }
  // Appends a row given by its place in the file, drawn as a deleted one when the place says
  // so; gives the new row's index. A grid may keep the place alone and ask the source for the
  // texts of the rows it shows, on its own thread (it then keeps the source while it holds
  // such rows); this one asks at once, on the calling thread, and appends the texts.
  virtual int AppendPlacedRow(const RowPlace& place) {
    std::vector<std::u16string> cells;
    if (m_rowTexts) cells = m_rowTexts->RowCells(place);
    return AppendRow(cells, place.deleted);
  }
  // A cell's text; empty when the row or the column does not exist.
  virtual std::u16string CellText(int row, int column) const = 0;
  virtual int RowCount() const = 0;
  // Deletes one row; false when there is none at index.
  virtual bool DeleteRow(int index) = 0;
  virtual void DeleteAllRows() = 0;
  // Draws a row as a deleted one (set apart from the others); nothing happens when the row
  // does not exist. A grid that draws every row alike may ignore it.
  virtual void MarkRowDeleted(int /*row*/) {}

  virtual void Show(bool shown) = 0;
  virtual bool IsShown() const = 0;

 private:
  std::shared_ptr<RowTextSource> m_rowTexts;
};

}  // namespace ui
