/*
 * Keeps a record grid that may be fed from any thread. Each call records its change under a mutex
 * as a GridChange and updates the row and column counts at once, so that bounds checks need no
 * wait. The user-interface thread later drains the queue into GridModel, the Qt table model.
 * Appended rows are packed into shared blocks. A placed row keeps only its place, and its cells
 * are fetched from the row text source and held in a small hashed cache that is capped by total
 * text length. Reads that need the model drain the queue first, so they see every change queued
 * before them.
 */
#include "app/QtRecordGrid.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstring>

#include "app/QtUiBridge.h"
#include "controller/VisibleText.h"

namespace {

// Most text units the rows made of placed rows keep before they are all let go.
constexpr std::size_t kMaxMadeUnits = std::size_t{8} << 20;

// Longest queue a worker may build before it waits for the user-interface thread.
constexpr std::size_t kMaxQueued = 200000;
// Most bytes of appended rows queued before a worker waits.
constexpr std::size_t kMaxQueuedBytes = std::size_t{32} << 20;
// The delay before a posted drain runs; changes that arrive during it join the same batch.
constexpr int kBatchMilliseconds = 15;

}  // namespace

GridModel::GridModel() {
  // The view's own column: no heading, 1500 wide.
  m_headings.emplace_back();
  // Raw headings, shown headings and widths run in parallel, one entry per column.
  m_shownHeadings.emplace_back();
  m_widths.push_back(1500);
  // The view sees this column from the start, with no reset.
  m_shownColumns = 1;
}

// The view's counts lag the stored ones until Apply announces them; the model is flat, so no item
// has children.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shownRows; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shownColumns; }

const std::vector<std::u16string>& GridModel::PlacedCells(const ui::RowPlace& place) const {
  if (!m_made) m_made = std::make_unique<std::array<MadeRow, kMadeRows>>();
  // Casting through uint32 turns negative values into large unsigned ones, not negative indices.
  // For example, page 2 and slot 5 go to entry (2*131+5) % kMadeRows, that is 267 % kMadeRows.
  const std::size_t at = (static_cast<std::size_t>(static_cast<std::uint32_t>(place.page)) * 131 +
                          static_cast<std::size_t>(static_cast<std::uint32_t>(place.slot))) %
                         kMadeRows;
  MadeRow& made = (*m_made)[at];
  // A hit needs page, slot and the deleted flag all to match; any other place in the entry is
  // evicted, so two places that collide keep replacing each other.
  if (made.made && made.place.page == place.page && made.place.slot == place.slot &&
      made.place.deleted == place.deleted) {
    return made.cells;
  }
  // The evicted row's units are taken off first, so m_madeUnits counts only the rows now cached.
  for (const std::u16string& cell : made.cells) m_madeUnits -= cell.size();
  // With no source, a placed row reads as having no cells.
  made.cells = m_source ? m_source->RowCells(place) : std::vector<std::u16string>{};
  made.place = place;
  made.made = true;
  std::size_t units = 0;
  for (const std::u16string& cell : made.cells) units += cell.size();
  // With the cap at 8<<20 units, 8,000,000 units already cached and a new row of 400,000 units,
  // everything else is dropped and m_madeUnits ends at 400,000.
  if (m_madeUnits + units > kMaxMadeUnits) {
    // Rows of long texts: the others go, this one stays.
    std::vector<std::u16string> cells = std::move(made.cells);
    // ForgetPlacedCells also clears this entry, which is why the cells are moved out and put back.
    ForgetPlacedCells();
    made.cells = std::move(cells);
    made.place = place;
    made.made = true;
  }
  m_madeUnits += units;
  // The returned reference holds only until this entry is replaced or the cache is forgotten.
  return made.cells;
}

// Emptying the cells frees their text, not just the flags.
void GridModel::ForgetPlacedCells() const {
  if (m_made) {
    for (MadeRow& made : *m_made) {
      made.made = false;
      made.cells = {};
    }
  }
  m_madeUnits = 0;
}

std::vector<std::u16string> GridModel::RowCells(int row) const {
  ui::RowPlace place;
  if (m_rows.Placed(row, place)) return PlacedCells(place);
  return m_rows.Cells(row);
}

QString GridModel::Cell(int row, int column) const {
  // An out-of-range cell reads as an empty string.
  if (row < 0 || row >= StoredRows() || column < 0 || column >= StoredColumns()) return {};
  ui::RowPlace place;
  if (m_rows.Placed(row, place)) {
    const std::vector<std::u16string>& cells = PlacedCells(place);
    // A placed row may have fewer cells than there are columns; a missing cell reads as empty.
    if (static_cast<std::size_t>(column) >= cells.size() || cells[static_cast<std::size_t>(column)].empty()) return {};
    return QString::fromStdU16String(cells[static_cast<std::size_t>(column)]);
  }
  const PackedRows::CellView cell = m_rows.Cell(row, column);
  if (cell.length == 0) return {};
  // A narrow cell holds one Latin-1 byte per unit; a wide cell holds UTF-16 units, copied as 2
  // bytes per unit.
  if (!cell.wide) {
    return QString::fromLatin1(reinterpret_cast<const char*>(cell.bytes), static_cast<qsizetype>(cell.length));
  }
  QString text(static_cast<qsizetype>(cell.length), Qt::Uninitialized);
  std::memcpy(text.data(), cell.bytes, 2 * cell.length);
  return text;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue<int>(Qt::AlignLeft | Qt::AlignVCenter);
  // A deleted row stands apart: grey and italic.
  if ((role == Qt::FontRole || role == Qt::ForegroundRole) && index.isValid() && IsRowMarked(index.row())) {
    if (role == Qt::ForegroundRole) return QColor(0x80, 0x80, 0x80);
    QFont font;
    font.setItalic(true);
    return font;
  }
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  if (index.row() >= StoredRows() || index.column() >= StoredColumns()) return {};
  return Cell(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers carry text.
  if (orientation != Qt::Horizontal || section < 0 || section >= StoredColumns()) return {};
  if (role == Qt::DisplayRole) return m_shownHeadings[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue<int>(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

bool GridModel::Apply(std::vector<GridChange>& changes) {
  // This is the lowest row index that a row insert or delete touched. Rows before it stay in place
  // for the view, and rows from it on are removed and inserted again.
  int keptRows = StoredRows();  // rows in front of this keep their identity
  bool columnsChanged = false;
  int changedFirst = INT_MAX;
  int changedLast = -1;
  for (std::size_t next = 0; next < changes.size(); ++next) {
    GridChange& change = changes[next];
    switch (change.kind) {
      case GridChange::InsertColumn: {
        // The position is clamped: -3 becomes 0, and anything past the end appends.
        const int position = std::clamp(change.a, 0, StoredColumns());
        m_headings.insert(m_headings.begin() + position, QString::fromStdU16String(change.text));
        m_shownHeadings.insert(m_shownHeadings.begin() + position,
                               QString::fromStdU16String(controller::VisibleText(change.text)));
        m_widths.insert(m_widths.begin() + position, change.b);
        for (int row = 0; row < StoredRows(); ++row) {
          ui::RowPlace place;
          // A stored row too short to reach the column needs no change; a placed row is always
          // read through its source.
          if (!m_rows.Placed(row, place) && position >= m_rows.CellCount(row)) continue;
          // A placed row's cells in front of the column stay where they are.
          std::vector<std::u16string> cells = RowCells(row);
          if (position >= static_cast<int>(cells.size())) continue;
          cells.insert(cells.begin() + position, std::u16string());
          // The marked flag is carried over, so a deleted row stays grey.
          m_rows.Replace(row, cells, m_rows.Marked(row));
        }
        columnsChanged = true;
        break;
      }
      case GridChange::DeleteColumn:
        if (change.a < 0 || change.a >= StoredColumns()) break;
        m_headings.erase(m_headings.begin() + change.a);
        m_shownHeadings.erase(m_shownHeadings.begin() + change.a);
        m_widths.erase(m_widths.begin() + change.a);
        for (int row = 0; row < StoredRows(); ++row) {
          ui::RowPlace place;
          if (!m_rows.Placed(row, place) && change.a >= m_rows.CellCount(row)) continue;
          // A placed row's cells in front of the column stay where they are.
          std::vector<std::u16string> cells = RowCells(row);
          if (change.a >= static_cast<int>(cells.size())) continue;
          cells.erase(cells.begin() + change.a);
          m_rows.Replace(row, cells, m_rows.Marked(row));
        }
        columnsChanged = true;
        break;
      case GridChange::InsertRow: {
        // The insert's text becomes the row's first cell; with no columns the row is empty.
        const int index = std::clamp(change.a, 0, StoredRows());
        if (StoredColumns() > 0) {
          m_rows.Insert(index, std::span<const std::u16string>(&change.text, 1), false);
        } else {
          m_rows.Insert(index, {}, false);
        }
        // With 10 rows shown, an insert at 4 makes the view drop rows 4 to 9 and then insert rows
        // 4 to 10.
        keptRows = std::min(keptRows, index);
        break;
      }
      case GridChange::AppendRows: m_rows.AppendBlock(std::move(change.rows)); break;
      case GridChange::SetCell: {
        // Bounds are checked against storage when the change is applied; a change out of range is
        // skipped.
        if (change.a < 0 || change.a >= StoredRows() || change.b < 0 || change.b >= StoredColumns()) break;
        // The cells set one after another in a row are written in one go.
        std::vector<std::u16string> cells = RowCells(change.a);
        // Consecutive sets on one row are merged, and next is advanced past them. SetCell(3,1),
        // SetCell(3,2), SetCell(4,0) gives one Replace for row 3, and row 4 is handled on the next
        // pass.
        for (;;) {
          GridChange& set = changes[next];
          // A short row is padded with empty cells up to the column.
          if (set.b >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(set.b) + 1);
          cells[static_cast<std::size_t>(set.b)] = std::move(set.text);
          if (next + 1 == changes.size()) break;
          const GridChange& following = changes[next + 1];
          if (following.kind != GridChange::SetCell || following.a != change.a || following.b < 0 ||
              following.b >= StoredColumns()) {
            break;
          }
          ++next;
        }
        m_rows.Replace(change.a, cells, m_rows.Marked(change.a));
        // The reported range spans every row changed: rows 2 and 9 report rows 2 to 9.
        changedFirst = std::min(changedFirst, change.a);
        changedLast = std::max(changedLast, change.a);
        break;
      }
      case GridChange::DeleteRow:
        if (change.a < 0 || change.a >= StoredRows()) break;
        m_rows.Erase(change.a);
        keptRows = std::min(keptRows, change.a);
        break;
      case GridChange::DeleteAllRows:
        m_rows.Clear();
        // The row source goes with the last placed row.
        m_source.reset();
        ForgetPlacedCells();
        // Every shown row is removed from the view.
        keptRows = 0;
        break;
      case GridChange::SetRowSource:
        m_source = std::move(change.source);
        // Cached cells came from the previous source.
        ForgetPlacedCells();
        break;
      case GridChange::MarkRow:
        if (change.a < 0 || change.a >= StoredRows()) break;
        m_rows.Mark(change.a);
        changedFirst = std::min(changedFirst, change.a);
        changedLast = std::max(changedLast, change.a);
        break;
    }
  }
  // A column change resets the whole model, so no row signals are sent. Returning true tells Drain
  // to size the header sections.
  if (columnsChanged) {
    beginResetModel();
    m_shownRows = StoredRows();
    m_shownColumns = StoredColumns();
    endResetModel();
    return true;
  }
  if (keptRows < m_shownRows) {
    beginRemoveRows(QModelIndex(), keptRows, m_shownRows - 1);
    m_shownRows = keptRows;
    endRemoveRows();
  }
  // Stored rows beyond those now shown are announced as inserted.
  if (StoredRows() > m_shownRows) {
    beginInsertRows(QModelIndex(), m_shownRows, StoredRows() - 1);
    m_shownRows = StoredRows();
    endInsertRows();
  }
  // Rows from keptRows on were just inserted again and need no dataChanged: changes to rows 3 to 8
  // with keptRows at 5 report rows 3 to 4.
  changedLast = std::min(changedLast, keptRows - 1);
  if (changedFirst <= changedLast && m_shownColumns > 0) {
    emit dataChanged(index(changedFirst, 0), index(changedLast, m_shownColumns - 1));
  }
  return false;
}

QtRecordGrid::QtRecordGrid(ui::Dispatcher& dispatcher, QObject* context, QTableView* view)
    : m_dispatcher(dispatcher), m_context(context), m_view(view), m_model(new GridModel()) {
  // The view owns the model as its parent.
  m_model->setParent(view);
  m_view->setModel(m_model);
  // Later columns are sized by Drain after the reset that adds them.
  m_view->horizontalHeader()->resizeSection(0, m_model->Width(0));
}

// The lock must be held on entry. Pass releases it, except when a drain is already posted; the
// caller's unique_lock releases it then.
void QtRecordGrid::Queued(std::unique_lock<std::mutex>& lock, GridChange change) {
  m_queue.push_back(std::move(change));
  Pass(lock);
}

void QtRecordGrid::Pass(std::unique_lock<std::mutex>& lock) {
  // On the user-interface thread the change is applied at once.
  if (m_dispatcher.OnUiThread()) {
    lock.unlock();
    Drain();
    return;
  }
  // Past either limit the worker drains through Send, waiting as the limits above describe, so the
  // queue cannot grow without bound.
  if (m_queue.size() >= kMaxQueued || m_queuedBytes >= kMaxQueuedBytes) {
    lock.unlock();
    m_dispatcher.Send([this] { Drain(); });
    return;
  }
  // Only one drain is posted at a time, and later changes join its batch.
  if (m_drainPosted) return;
  m_drainPosted = true;
  lock.unlock();
  // The batch gathers for a moment before the user-interface thread carries it out.
  m_dispatcher.Post([this] { QTimer::singleShot(kBatchMilliseconds, m_context, [this] { Drain(); }); });
}

void QtRecordGrid::Drain() const {
  // Changes are applied outside the lock, so workers can keep queueing meanwhile.
  std::vector<GridChange> batch;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    batch.swap(m_queue);
    m_queuedBytes = 0;
    // The flag is cleared under the same lock, so the next change posts a new drain.
    m_drainPosted = false;
  }
  if (batch.empty()) return;
  if (m_model->Apply(batch)) {
    QHeaderView* header = m_view->horizontalHeader();
    for (int column = 0; column < m_model->StoredColumns(); ++column) {
      int width = m_model->Width(column);
      // A fitted width is the wider of the heading's width in the header font and in the cell
      // font, plus three header margins and 8 pixels.
      if (width == ui::RecordGrid::kFitHeading) {
        // The heading's text in the header's font, and the cells' text in theirs.
        const QString& heading = m_model->ShownHeading(column);
        width =
            qMax(header->fontMetrics().horizontalAdvance(heading), m_view->fontMetrics().horizontalAdvance(heading)) +
            3 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
      }
      header->resizeSection(column, width);
    }
  }
}

void QtRecordGrid::InsertColumn(int position, const std::u16string& heading, int width) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The count changes at once, so checks in later calls see the column before the model has it.
  ++m_columns;
  Queued(lock, GridChange{GridChange::InsertColumn, position, width, heading});
}

bool QtRecordGrid::DeleteColumn(int position) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (position < 0 || position >= m_columns) return false;
  --m_columns;
  Queued(lock, GridChange{GridChange::DeleteColumn, position, 0, {}});
  return true;
}

int QtRecordGrid::ColumnCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_columns;
}

std::u16string QtRecordGrid::ColumnHeading(int position) const {
  return RunOnUi(m_dispatcher, [&] {
    // Draining first makes a heading queued before this call visible.
    Drain();
    if (position < 0 || position >= m_model->StoredColumns()) return std::u16string();
    return m_model->Heading(position).toStdU16String();
  });
}

int QtRecordGrid::InsertRow(int index, const std::u16string& text) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The index is clamped to the queued row count and returned: InsertRow(50) with 3 rows returns
  // 3.
  index = std::clamp(index, 0, m_rows);
  ++m_rows;
  Queued(lock, GridChange{GridChange::InsertRow, index, 0, text});
  return index;
}

void QtRecordGrid::SetCell(int row, int column, const std::u16string& text) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return;
  Queued(lock, GridChange{GridChange::SetCell, row, column, text});
}

// The caller holds the lock. A bound larger than kBlockBytes gets a block of exactly that size.
PackedRows::Block& QtRecordGrid::AppendBlock(std::size_t bound) {
  // Rows go into the block of the last queued change while it has room, so a batch is a few
  // blocks rather than a change per cell.
  if (m_queue.empty() || m_queue.back().kind != GridChange::AppendRows || m_queue.back().rows.Room() < bound) {
    m_queue.push_back(
        GridChange{GridChange::AppendRows, 0, 0, {}, PackedRows::Block(std::max(PackedRows::kBlockBytes, bound))});
  }
  return m_queue.back().rows;
}

int QtRecordGrid::AppendRow(std::span<const std::u16string> cells, bool marked) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const int index = m_rows++;
  // Cells beyond the column count are dropped, and a negative count is treated as 0.
  cells = cells.first(std::min(cells.size(), static_cast<std::size_t>(std::max(m_columns, 0))));
  PackedRows::Block& block = AppendBlock(PackedRows::EncodedBound(cells));
  const std::size_t before = block.size;
  PackedRows::Encode(block, cells, marked);
  // Only the bytes this row added count toward kMaxQueuedBytes; no separate change is queued, so
  // Pass is called directly.
  m_queuedBytes += block.size - before;
  Pass(lock);
  return index;
}

void QtRecordGrid::SetRowTextSource(std::shared_ptr<ui::RowTextSource> source) {
  std::unique_lock<std::mutex> lock(m_mutex);
  GridChange change{GridChange::SetRowSource, 0, 0, {}};
  change.source = std::move(source);
  Queued(lock, std::move(change));
}

int QtRecordGrid::AppendPlacedRow(const ui::RowPlace& place) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const int index = m_rows++;
  PackedRows::Block& block = AppendBlock(PackedRows::kPlacedBound);
  const std::size_t before = block.size;
  PackedRows::EncodePlaced(block, place);
  m_queuedBytes += block.size - before;
  Pass(lock);
  return index;
}

std::u16string QtRecordGrid::CellText(int row, int column) const {
  return RunOnUi(m_dispatcher, [&] {
    // Draining first lets the cell reflect every queued change.
    Drain();
    return m_model->Cell(row, column).toStdU16String();
  });
}

int QtRecordGrid::RowCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows;
}

bool QtRecordGrid::DeleteRow(int index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (index < 0 || index >= m_rows) return false;
  --m_rows;
  Queued(lock, GridChange{GridChange::DeleteRow, index, 0, {}});
  return true;
}

void QtRecordGrid::DeleteAllRows() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The count drops to zero at once, before the model is cleared.
  m_rows = 0;
  Queued(lock, GridChange{GridChange::DeleteAllRows, 0, 0, {}});
}

void QtRecordGrid::MarkRowDeleted(int row) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (row < 0 || row >= m_rows) return;
  Queued(lock, GridChange{GridChange::MarkRow, row, 0, {}});
}

void QtRecordGrid::Show(bool shown) {
  RunOnUi(m_dispatcher, [&] {
    // The queue is drained before the view shows, so it shows every queued row.
    Drain();
    m_view->setVisible(shown);
  });
}

bool QtRecordGrid::IsShown() const {
  // This reports the view's own hidden flag, not whether its window is on screen.
  return RunOnUi(m_dispatcher, [&] { return !m_view->isHidden(); });
}
