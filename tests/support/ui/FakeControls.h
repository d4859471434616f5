#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ui/CaptionBar.h"
#include "platform/ui/CommandBar.h"
#include "platform/ui/LogList.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RecordGrid.h"
#include "platform/ui/SqlTextBox.h"
#include "support/Layers.h"

// In-memory controls. Each is safe from any thread (one lock each) and starts as the window
// shows it after creation: the grid hidden with one empty column 1500 wide, the SQL box shown
// and empty, the progress control hidden (range 0..100, position 0), no caption text.

class FakeRecordGrid : public ui::RecordGrid {
 public:
  FakeRecordGrid();
  void InsertColumn(int position, const std::u16string& heading, int width) override;
  bool DeleteColumn(int position) override;
  int ColumnCount() const override;
  std::u16string ColumnHeading(int position) const override;
  int InsertRow(int index, const std::u16string& text) override;
  void SetCell(int row, int column, const std::u16string& text) override;
  std::u16string CellText(int row, int column) const override;
  int RowCount() const override;
  bool DeleteRow(int index) override;
  void DeleteAllRows() override;
  void Show(bool shown) override;
  bool IsShown() const override;

  int ColumnWidth(int position) const;

 private:
  struct Column {
    std::u16string heading;
    int width = 0;
  };
  mutable std::mutex m_mutex;
  std::vector<Column> m_columns;
  std::vector<std::vector<std::u16string>> m_rows;  // one text per column
  bool m_shown = false;
};

class FakeLogList : public ui::LogList {
 public:
  int Append(const std::u16string& line) override;
  void DeleteAll() override;
  int Count() const override;
  std::u16string Line(int index) const override;
  std::vector<std::u16string> Lines() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::u16string> m_lines;
};

class FakeProgressBar : public ui::ProgressBar {
 public:
  void SetRange(std::uint32_t low, std::uint32_t high) override;
  void SetPos(std::uint32_t pos) override;
  void Show(bool shown) override;
  std::uint32_t Low() const override;
  std::uint32_t High() const override;
  std::uint32_t Pos() const override;
  bool IsShown() const override;

  // Runs after each SetPos, outside the lock, on the calling thread, with the position set: a
  // test can hold a worker at a point of its progress with it.
  void SetOnPos(std::function<void(std::uint32_t)> hook);

 private:
  mutable std::mutex m_mutex;
  ui::ProgressState m_state;
  std::function<void(std::uint32_t)> m_onPos;
};

class FakeCaptionBar : public ui::CaptionBar {
 public:
  void SetText(const std::u16string& text) override;
  std::u16string Text() const override;

 private:
  mutable std::mutex m_mutex;
  std::u16string m_text;
};

class FakeSqlTextBox : public ui::SqlTextBox {
 public:
  void SetText(const std::u16string& text) override;
  std::u16string Text() const override;
  void Show(bool shown) override;
  bool IsShown() const override;

 private:
  mutable std::mutex m_mutex;
  std::u16string m_text;
  bool m_shown = true;
};

// Every command starts enabled.
class FakeCommandBar : public ui::CommandBar {
 public:
  void SetCommandEnabled(int id, bool enabled) override;
  bool IsCommandEnabled(int id) const override;

 private:
  mutable std::mutex m_mutex;
  std::map<int, bool> m_enabled;
};
