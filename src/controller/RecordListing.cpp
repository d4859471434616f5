#include "controller/RecordListing.h"

#include "controller/RecoveryFrame.h"

void RecordListing::ResetRecordGrid() {
  ui::RecordGrid& grid = *m_frame.m_recordGrid;
  grid.DeleteAllRows();
  while (grid.ColumnCount() > 0) grid.DeleteColumn(0);
}
