#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "app/PackedRows.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/RecordGrid.h"

// One change of the grid, made on any thread and carried out on the user-interface thread.
struct GridChange {
  enum Kind : std::uint8_t {
    InsertColumn,
    DeleteColumn,
    InsertRow,
    SetCell,
    DeleteRow,
    DeleteAllRows,
    MarkRow,
    AppendRows,
    SetRowSource
  };
  Kind kind;
  int a = 0;  // position, index or row
  int b = 0;  // column, or a column's width
  std::u16string text;
  PackedRows::Block rows = {};                     // AppendRows: whole rows as PackedRows encodes them
  std::shared_ptr<ui::RowTextSource> source = {};  // SetRowSource
};

// The grid's rows and columns. The storage changes first, batch by batch, and the model then
// tells the view in a few signals what became of its rows: the rows in front of the first one
// a batch inserted or deleted keep their identity, the rest are replaced.
//
// A placed row's texts are made by the row source when they are asked for (on the
// user-interface thread), and the last few hundred rows made are kept. A change to a placed
// row's cells (a cell set, a column inserted or deleted) makes it a row of texts first.
class GridModel : public QAbstractTableModel {
 public:
  GridModel();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Gives true when the columns changed (the view then takes their widths again).
  bool Apply(std::vector<GridChange>& changes);

  // A cell's text; null when the row or the column does not exist.
  QString Cell(int row, int column) const;
  int StoredRows() const { return m_rows.Count(); }
  int StoredColumns() const { return static_cast<int>(m_headings.size()); }
  const QString& Heading(int column) const { return m_headings[static_cast<std::size_t>(column)]; }
  // The heading as the header shows it: its control characters made visible.
  const QString& ShownHeading(int column) const { return m_shownHeadings[static_cast<std::size_t>(column)]; }
  int Width(int column) const { return m_widths[static_cast<std::size_t>(column)]; }
  bool IsRowMarked(int row) const { return row >= 0 && row < StoredRows() && m_rows.Marked(row); }

 private:
  // A row's cells, a placed row's made by the row source (none without one).
  std::vector<std::u16string> RowCells(int row) const;
  // A placed row's cells, from the rows made last when it is among them.
  const std::vector<std::u16string>& PlacedCells(const ui::RowPlace& place) const;
  void ForgetPlacedCells() const;

  struct MadeRow {
    bool made = false;
    ui::RowPlace place;
    std::vector<std::u16string> cells;
  };
  static constexpr std::size_t kMadeRows = 512;
  std::shared_ptr<ui::RowTextSource> m_source;
  mutable std::unique_ptr<std::array<MadeRow, kMadeRows>> m_made;
  mutable std::size_t m_madeUnits = 0;  // text units held by m_made

  std::vector<QString> m_headings;
  std::vector<QString> m_shownHeadings;
  std::vector<int> m_widths;
  PackedRows m_rows;  // a row holds at most one text per column
  int m_shownRows = 0;
  int m_shownColumns = 0;
};

// ui::RecordGrid on a table view. Changes from a worker are queued in order and carried out in
// batches on the user-interface thread (a batch about every 15 ms, or at once when the queue
// is long), so that listing a large table costs little more than decoding it; every read first
// carries out what is queued. The row and column counts are kept beside the queue, so the
// worker reads them and the new row's index without waiting.
class QtRecordGrid : public ui::RecordGrid {
 public:
  QtRecordGrid(ui::Dispatcher& dispatcher, QObject* context, QTableView* view);

  void InsertColumn(int position, const std::u16string& heading, int width) override;
  bool DeleteColumn(int position) override;
  int ColumnCount() const override;
  std::u16string ColumnHeading(int position) const override;
  int InsertRow(int index, const std::u16string& text) override;
  void SetCell(int row, int column, const std::u16string& text) override;
  int AppendRow(std::span<const std::u16string> cells, bool marked) override;
  void SetRowTextSource(std::shared_ptr<ui::RowTextSource> source) override;
  int AppendPlacedRow(const ui::RowPlace& place) override;
  std::u16string CellText(int row, int column) const override;
  int RowCount() const override;
  bool DeleteRow(int index) override;
  void DeleteAllRows() override;
  void MarkRowDeleted(int row) override;
  void Show(bool shown) override;
  bool IsShown() const override;

  // User-interface thread: carries out every queued change.
  void Drain() const;
  GridModel* Model() const { return m_model; }

 private:
  // Queues a change whose effect on the counts the caller has already made (under m_mutex).
  void Queued(std::unique_lock<std::mutex>& lock, GridChange change);
  // Has the queue carried out: at once on the user-interface thread, waited for when it is
  // long, else in a moment.
  void Pass(std::unique_lock<std::mutex>& lock);
  // The block of the last queued change when it is one of appended rows with room for bound
  // bytes, else a new one queued (under m_mutex).
  PackedRows::Block& AppendBlock(std::size_t bound);

  ui::Dispatcher& m_dispatcher;
  QObject* m_context;
  QTableView* m_view;
  GridModel* m_model;

  mutable std::mutex m_mutex;
  mutable std::vector<GridChange> m_queue;
  mutable std::size_t m_queuedBytes = 0;  // of the rows appended in the queue
  mutable bool m_drainPosted = false;
  int m_rows = 0;     // as they will be once the queue is carried out
  int m_columns = 1;  // the view's own empty column
};
