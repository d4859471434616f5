#pragma once

class RecoveryFrame;

// The rows of the MSysQueries system table, read by the scan after the query listing into the
// frame's m_queryRows and m_queryRowsById (grouped by the query's ObjectId, in stored order).
// Only live rows count: a deleted row is an old version of a query and never reaches its
// statement. The eight fields are read by their column names, or at the places the engine
// gives them when the definition does not name them; a newer file whose definition cannot be
// read as the table's eight columns is decoded with the engine's layout of the table.
class QueryRowLoader {
 public:
  explicit QueryRowLoader(RecoveryFrame& frame) : m_frame(frame) {}
  void LoadQueryRows();

 private:
  RecoveryFrame& m_frame;
};
