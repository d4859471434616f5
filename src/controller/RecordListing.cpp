#include "controller/RecordListing.h"

#include <algorithm>
#include <string>

#include "base/NumberText.h"
#include "catalog/CellValues.h"
#include "controller/RecoveryFrame.h"
#include "reader/DamageSink.h"
#include "reader/MdbParent.h"
#include "reader/ModeLoan.h"
#include "reader/RowCursor.h"

namespace controller {

namespace {

constexpr int kMaxGridColumns = 256;
constexpr int kColumnWidth = 200;
constexpr int kCaptionEvery = 1000;
constexpr char16_t kStoppedCaption[] = u"(stopped)";

}  // namespace

void RecordListing::BoundCellText(std::u16string& text) {
  if (text.size() <= kMaxCellText) return;
  std::size_t keep = kMaxCellText;
  // A high surrogate at the cut would be left without its pair.
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
  text += kCutMark;
  text.shrink_to_fit();
}

void RecordListing::ResetRecordGrid() {
  ui::RecordGrid& grid = m_frame.Grid();
  grid.DeleteAllRows();
  // The previous listing's source of texts goes with its rows (and its reader of the file).
  grid.SetRowTextSource(nullptr);
  while (grid.ColumnCount() > 0) grid.DeleteColumn(0);
}

ListedRowTexts::Layout RecordListing::GridLayout() const {
  ListedRowTexts::Layout layout;
  layout.gridColumns = std::max(m_frame.Grid().ColumnCount(), 0);
  // The reader's columns the grid shows, in front of the deleted-record mark.
  layout.shownColumns = m_markColumn >= 0 ? m_markColumn : layout.gridColumns;
  layout.markColumn = m_markColumn;
  return layout;
}

void RecordListing::InsertGridColumns() {
  m_markColumn = -1;
  if (m_frame.Reader() == nullptr) return;
  reader::MdbParent& reader = *m_frame.Reader();
  ui::RecordGrid& grid = m_frame.Grid();
  const int n = std::min(reader.RowColumnCount(), kMaxGridColumns);
  int made = 0;
  for (; made < n && !m_frame.StopRequested(); ++made) grid.InsertColumn(made, reader.ColumnName(made), kColumnWidth);
  if (m_frame.App().m_showDeletedRecords != 0) {
    // Headed, and as wide as its heading, which is also the text of the mark.
    grid.InsertColumn(made, ListedRowTexts::kDeletedMark, ui::RecordGrid::kFitHeading);
    m_markColumn = made;
  }
}

void RecordListing::ListTableRows(std::int32_t table) {
  if (m_frame.IsProcessRunning() == 0 || m_frame.Reader() == nullptr) return;
  reader::MdbParent& reader = *m_frame.Reader();
  ui::RecordGrid& grid = m_frame.Grid();
  const std::uint64_t total = reader.TableRowCount(table);
  m_frame.Progress().SetRange(0, static_cast<std::uint32_t>(total + 1));
  m_frame.Progress().SetPos(0);

  const bool showDeleted = m_frame.App().m_showDeletedRecords != 0;
  const ListedRowTexts::Layout layout = GridLayout();
  std::uint64_t seen = 0;
  int rowCount = grid.RowCount();
  int captionedAt = rowCount;
  std::vector<std::u16string> texts;
  std::vector<std::u16string> cells;
  reader::RowCursor cursor(reader, table);
  // The running flag is tested before each page: Stop ends the listing there.
  while (m_frame.IsProcessRunning() != 0 && cursor.NextPage()) {
    m_frame.Progress().SetPos(static_cast<std::uint32_t>(seen));
    // Each row passes the stop gate: while Stop's question is open the listing waits, and a
    // Stop ends it at the row it had reached.
    while (!m_frame.StopRequested() && cursor.NextRow()) {
      ++seen;
      const bool deleted = cursor.Deleted();
      if (deleted && !showDeleted) continue;
      reader::Row& row = cursor.Cells();
      const int n = reader.RowColumnCount();
      texts.resize(static_cast<std::size_t>(std::max(n, 0)));
      int empties = 0;
      for (int c = 0; c < n; ++c) {
        std::u16string& text = texts[static_cast<std::size_t>(c)];
        m_frame.GetCellText(c, &row, cursor.Page(), text);
        if (catalog::LooksEmpty(text)) ++empties;
      }
      // A row with nothing to show is not listed.
      if (empties == n) continue;
      if (m_rowTexts) {
        grid.AppendPlacedRow(ui::RowPlace{cursor.Page(), cursor.Slot(), deleted});
      } else {
        for (std::u16string& text : texts) BoundCellText(text);
        ListedRowTexts::LayOut(texts, layout, deleted, cells);
        grid.AppendRow(cells, deleted);
      }
      ++rowCount;
      // The caption follows the count every so many rows; Run gives it the final count.
      if (rowCount - captionedAt >= kCaptionEvery && !m_frame.SelectedItemName().empty()) {
        captionedAt = rowCount;
        m_frame.ShowStatusText(m_frame.SelectedItemName() + u" [" + base::NumberText(rowCount) + u"]");
      }
    }
  }
  m_frame.Progress().SetPos(static_cast<std::uint32_t>(total + 1));
}

void RecordListing::Run(std::int32_t table) {
  RecoveryFrame& f = m_frame;
  const bool onTheFile =
      f.Reader() != nullptr && table >= 0 && static_cast<std::uint64_t>(table) <= f.Reader()->PageCount();
  // What the reader could not read of this table, gathered while it is listed.
  reader::DamageTally damage;
  std::vector<std::u16string> damageLines;
  if (onTheFile && f.LoadTableDefinition(table)) {
    reader::MdbParent& reader = *f.Reader();
    const reader::ModeLoan modes(reader, damage);
    InsertGridColumns();
    m_rowTexts = ListedRowTexts::Open(reader, table, GridLayout());
    if (m_rowTexts) f.Grid().SetRowTextSource(m_rowTexts);
    ListTableRows(table);
    m_rowTexts.reset();
    damageLines = DamageLines(damage, f.SelectedItemName(), [&reader](std::int32_t c) { return reader.ColumnName(c); });
  }
  const bool stopped = f.StopRequested();
  f.SetProcessRunning(0);
  f.Progress().Show(false);
  if (!onTheFile) return;
  const int count = f.Grid().RowCount();
  const std::u16string found = base::NumberText(count);
  if (stopped) {
    f.ShowStatusText(f.SelectedItemName() + u" [" + found + u"] " + kStoppedCaption);
    f.LogLine(f.SelectedItemName() + u"[" + found + u"] records found before the listing was stopped.");
  } else {
    if (count > 0) f.ShowStatusText(f.SelectedItemName() + u" [" + found + u"]");
    f.LogLine(f.SelectedItemName() + u"[" + found + u"] records found.");
  }
  for (const std::u16string& line : damageLines) f.LogLine(line);
}

}  // namespace controller
