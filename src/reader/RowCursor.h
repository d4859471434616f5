#pragma once
// The one walk over a table's rows: its data pages in the order the reader's
// data-page walk gives them, and on each page its row slots from 0 up, each slot
// decoded with ReadRow. Every loop over a table's rows (catalog, saved queries,
// relationships, record listing, writer, tests, benchmarks, fuzz target) goes
// through it.
//
// The cursor keeps its own place (table, page, slot), so other reader calls made
// between two steps (column look-ups, a page read to check an Id, a long value
// followed, another walk) do not move it: each step puts the reader's walk and
// current page back where the cursor left them before it goes on. The table's
// definition must be loaded by the caller; the rows are decoded with whatever
// definition is current when a slot is read.
//
// The walk ends when the reader's walk ends, which also happens once the frame
// asks the reader to stop.

#include <cstdint>

#include "reader/MdbParent.h"

namespace reader {

class RowCursor {
 public:
  RowCursor(MdbParent& reader, std::int32_t tableDefPage);

  // Moves to the table's next data page; false when there is none. After it,
  // Page() and SlotCount() describe the page, and no row is current.
  bool NextPage();
  // Moves to the next slot of the current page that holds a row, decoding it;
  // false when the page has no further row. Slots whose row cannot be read (no
  // row, a moved row's stub, a damaged entry) are passed over; the reader reports
  // the damaged ones, and a page that cannot be read, to its damage sink.
  bool NextRow();
  // The next row of the table, over pages: NextRow, else NextPage and NextRow.
  bool Next();

  std::int32_t Table() const { return m_table; }
  // The current data page (-1 before the first and after the last), its row
  // count as stored, and the current slot (-1 before the page's first row).
  std::int32_t Page() const { return m_page; }
  std::int32_t SlotCount() const { return m_slotCount; }
  std::int32_t Slot() const { return m_slot; }
  // Data pages walked so far, the current one included.
  std::int64_t PagesWalked() const { return m_ordinal; }

  // The current row; valid after NextRow or Next gave true, until the next step
  // or TakeRow.
  Row& Cells() { return *m_row; }
  RowPtr& CurrentRow() { return m_row; }
  RowPtr TakeRow() { return std::move(m_row); }
  // Whether the current row is marked deleted.
  bool Deleted() const { return m_deleted; }

  // Puts the reader's current page back on the cursor's page (CellText and the
  // long-value reader take their page from it).
  void Restore();

 private:
  MdbParent& m_reader;
  std::int32_t m_table;
  std::int64_t m_ordinal = 0;
  std::int32_t m_page = -1;
  std::int32_t m_slotCount = 0;
  std::int32_t m_slot = -1;
  bool m_ended = false;
  bool m_deleted = false;
  RowPtr m_row;
  // Whether the current page was looked at for damage, and whether it gives its
  // deleted rows alone.
  bool m_pageChecked = false;
  bool m_deletedOnly = false;
  // Whether the page's row count runs past its end.
  bool m_overfull = false;

  // Reports a page that cannot be read or whose row count runs past its end,
  // and keeps the slots to those the page has room for.
  void CheckPage();
  // Whether the current slot's row-offset entry marks its row deleted.
  bool SlotMarkedDeleted();
};

}  // namespace reader
