#include "reader/RowCursor.h"

#include <utility>

#include "reader/ModeLoan.h"

namespace reader {

RowCursor::RowCursor(MdbParent& reader, std::int32_t tableDefPage) : m_reader(reader), m_table(tableDefPage) {}

bool RowCursor::NextPage() {
  if (m_row) m_reader.RecycleRow(std::move(m_row));
  m_deleted = false;
  m_slot = -1;
  if (m_ended) return false;
  // The reader's walk goes on after its current page: give it back the cursor's.
  m_reader.PresetWalk(m_table, m_page < 0 ? 0 : m_page);
  const std::int64_t ordinal = m_ordinal + 1;
  if (!m_reader.SelectDataPage(m_table, ordinal)) {
    m_ended = true;
    m_page = -1;
    m_slotCount = 0;
    return false;
  }
  m_ordinal = ordinal;
  m_page = m_reader.CurrentPage();
  m_slotCount = m_reader.CurrentPageRowCount();
  m_pageChecked = false;
  m_overfull = false;
  m_deletedOnly = m_reader.DeletedRowsWanted() && m_reader.DeletedRowsOnly(m_table, m_page);
  return true;
}

bool RowCursor::NextRow() {
  // The row read before is decoded into again: one row's storage for the walk.
  if (m_row) m_reader.RecycleRow(std::move(m_row));
  m_deleted = false;
  if (m_page < 0) return false;
  if (!m_pageChecked) CheckPage();
  while (m_slot + 1 < m_slotCount) {
    ++m_slot;
    // The walk's table too, which the reader's damage reports name.
    m_reader.PresetWalk(m_table, m_page);
    // A page the table's usage map leaves out gives its deleted rows alone: its
    // other rows are stale copies of rows that live elsewhere, or never were.
    if (m_deletedOnly && !SlotMarkedDeleted()) continue;
    if (m_overfull) {
      // The page is reported whole: what its slots give is read, but a slot the
      // damaged row count made up is no row that could not be read.
      DamageTally ignored;
      const ModeLoan quiet(m_reader, ignored);
      m_row = m_reader.ReadRow(m_slot);
    } else {
      m_row = m_reader.ReadRow(m_slot);
    }
    if (m_row && !m_row->empty()) {
      m_deleted = m_row->front().rowDeleted != 0;
      return true;
    }
    if (m_row) m_reader.RecycleRow(std::move(m_row));
  }
  return false;
}

bool RowCursor::Next() {
  if (NextRow()) return true;
  while (NextPage()) {
    if (NextRow()) return true;
  }
  return false;
}

void RowCursor::CheckPage() {
  m_pageChecked = true;
  if (!m_reader.LoadPage(m_page)) {
    m_reader.PresetWalk(m_table, m_page);
    m_reader.ReportPageDamage(m_page);
    m_slotCount = 0;
    return;
  }
  // A row count whose row-offset table runs past the page end is damaged: the
  // slots whose entries lie in the page are still read.
  const std::int64_t room = (m_reader.PageSize() - m_reader.RowCountOffset() - 2) / 2;
  if (m_slotCount > room) {
    m_reader.PresetWalk(m_table, m_page);
    m_reader.ReportPageDamage(m_page);
    m_slotCount = static_cast<std::int32_t>(room);
    m_overfull = true;
  }
}

bool RowCursor::SlotMarkedDeleted() {
  if (!m_reader.LoadPage(m_page)) return false;
  const std::int64_t at = m_reader.RowCountOffset() + 2 + 2 * static_cast<std::int64_t>(m_slot);
  if (!InRange(m_reader.Page(), at, 2)) return false;
  return IsDeletedRow(u16le(m_reader.Page(), at), m_reader.Generation() == 3);
}

void RowCursor::Restore() {
  if (m_page >= 0) m_reader.SetCurrentPage(m_page);
}

}  // namespace reader
