#pragma once

class RecoveryFrame;

// The saved queries of the damaged file, listed by the scan worker under the root "QUERIES":
// one checked item per live catalog row of Type 5 whose Flags are not 3 (a query the engine
// keeps hidden), with a record {Query, the query's Id, its name}. Nameless queries are named
// "Query_1", "Query_2", ... in the order they are met.
class SavedQueryListing {
 public:
  explicit SavedQueryListing(RecoveryFrame& frame) : m_frame(frame) {}
  void ListQueries();

 private:
  RecoveryFrame& m_frame;
};
