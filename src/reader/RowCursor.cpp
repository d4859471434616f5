#include "reader/RowCursor.h"

#include <utility>

RowCursor::RowCursor(MdbParent& reader, std::int32_t tableDefPage) : m_reader(reader), m_table(tableDefPage) {}

bool RowCursor::NextPage() {
  m_row.reset();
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
  return true;
}

bool RowCursor::NextRow() {
  m_row.reset();
  m_deleted = false;
  if (m_page < 0) return false;
  while (m_slot + 1 < m_slotCount) {
    ++m_slot;
    m_reader.SetCurrentPage(m_page);
    m_row = m_reader.ReadRow(m_slot);
    if (m_row && !m_row->empty()) {
      m_deleted = m_row->front().rowDeleted != 0;
      return true;
    }
    m_row.reset();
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

void RowCursor::Restore() {
  if (m_page >= 0) m_reader.SetCurrentPage(m_page);
}
