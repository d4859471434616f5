/*
 * Keeps each control's state in plain containers behind its own mutex, so workers and tests may
 * call any method from any thread. The record grid stores columns and rows side by side, and each
 * column insert or delete also inserts or erases the matching cell in every row. That keeps every
 * row exactly as long as the column list. Reads at out-of-range positions return empty text, zero
 * or false instead of failing. The progress bar's position hook is copied under the lock and
 * called only after the lock is released.
 */
#include "support/ui/FakeControls.h"

#include <algorithm>
#include "support/Layers.h"

namespace {

// Pins value into 0..high inclusive; callers pass a container's size as high, so the top value
// means append.
int Clamp(int value, int high) { return std::clamp(value, 0, high); }

}  // namespace

// Starts with one unnamed column 1500 wide, so a row inserted before any InsertColumn still gets
// one cell.
FakeRecordGrid::FakeRecordGrid() { m_columns.push_back({u"", 1500}); }

void FakeRecordGrid::InsertColumn(int position, const std::u16string& heading, int width) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Out-of-range positions append or prepend: with 3 columns, position 7 becomes 3 and -2 becomes
  // 0.
  position = Clamp(position, static_cast<int>(m_columns.size()));
  m_columns.insert(m_columns.begin() + position, Column{heading, width});
  // Gives each existing row an empty cell at the same index, so cell indexes keep matching column
  // indexes.
  for (auto& row : m_rows) row.insert(row.begin() + position, std::u16string());
}

bool FakeRecordGrid::DeleteColumn(int position) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (position < 0 || position >= static_cast<int>(m_columns.size())) return false;
  m_columns.erase(m_columns.begin() + position);
  // Erases the same index from each row, keeping rows as long as the column list.
  for (auto& row : m_rows) row.erase(row.begin() + position);
  return true;
}

int FakeRecordGrid::ColumnCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_columns.size());
}

std::u16string FakeRecordGrid::ColumnHeading(int position) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (position < 0 || position >= static_cast<int>(m_columns.size())) return {};
  return m_columns[position].heading;
}

int FakeRecordGrid::ColumnWidth(int position) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (position < 0 || position >= static_cast<int>(m_columns.size())) return 0;
  return m_columns[position].width;
}

int FakeRecordGrid::InsertRow(int index, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  index = Clamp(index, static_cast<int>(m_rows.size()));
  // A new row has one empty cell per column; the text goes only into column 0, and with zero
  // columns it is dropped.
  std::vector<std::u16string> row(m_columns.size());
  if (!row.empty()) row[0] = text;
  m_rows.insert(m_rows.begin() + index, std::move(row));
  // Returns the clamped index where the row landed; for example, index 99 on a grid of 2 rows
  // returns 2.
  return index;
}

void FakeRecordGrid::SetCell(int row, int column, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
  m_rows[row][column] = text;
}

std::u16string FakeRecordGrid::CellText(int row, int column) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return {};
  return m_rows[row][column];
}

int FakeRecordGrid::RowCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_rows.size());
}

bool FakeRecordGrid::DeleteRow(int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_rows.size())) return false;
  m_rows.erase(m_rows.begin() + index);
  return true;
}

void FakeRecordGrid::DeleteAllRows() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rows.clear();
}

void FakeRecordGrid::Show(bool shown) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_shown = shown;
}

bool FakeRecordGrid::IsShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_shown;
}

int FakeLogList::Append(const std::u16string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back(line);
  // The new line's index is the last one, so the first Append on an empty list returns 0.
  return static_cast<int>(m_lines.size()) - 1;
}

void FakeLogList::DeleteAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
}

int FakeLogList::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_lines.size());
}

std::u16string FakeLogList::Line(int index) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_lines.size())) return {};
  return m_lines[index];
}

std::vector<std::u16string> FakeLogList::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy made under the lock, so the caller can iterate while other threads keep
  // appending.
  return m_lines;
}

void FakeProgressBar::SetRange(std::uint32_t low, std::uint32_t high) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_state.SetRange(low, high);
}

void FakeProgressBar::SetPos(std::uint32_t pos) {
  // The hook is copied under the lock and called after the lock is released, so a hook that blocks
  // or reads this bar back does not deadlock.
  std::function<void(std::uint32_t)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.SetPos(pos);
    hook = m_onPos;
  }
  if (hook) hook(pos);
}

void FakeProgressBar::SetOnPos(std::function<void(std::uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onPos = std::move(hook);
}

void FakeProgressBar::Show(bool shown) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_state.shown = shown;
}

std::uint32_t FakeProgressBar::Low() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.low;
}

std::uint32_t FakeProgressBar::High() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.high;
}

std::uint32_t FakeProgressBar::Pos() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.pos;
}

bool FakeProgressBar::IsShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.shown;
}

void FakeCaptionBar::SetText(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_text = text;
}

std::u16string FakeCaptionBar::Text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_text;
}

void FakeSqlTextBox::SetText(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_text = text;
}

std::u16string FakeSqlTextBox::Text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_text;
}

void FakeSqlTextBox::Show(bool shown) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_shown = shown;
}

bool FakeSqlTextBox::IsShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_shown;
}

void FakeCommandBar::SetCommandEnabled(int id, bool enabled) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_enabled[id] = enabled;
}

bool FakeCommandBar::IsCommandEnabled(int id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_enabled.find(id);
  // An id that was never set counts as enabled; once an id is set, its last value wins.
  return it == m_enabled.end() || it->second;
}
