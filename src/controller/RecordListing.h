#pragma once

class RecoveryFrame;

// The record grid's routines: emptying it before a new listing, making a table's columns and
// listing its rows.
class RecordListing {
 public:
  explicit RecordListing(RecoveryFrame& frame) : m_frame(frame) {}

  // Deletes every row and every column of the grid, whatever the listing before left there.
  void ResetRecordGrid();

 private:
  RecoveryFrame& m_frame;
};
