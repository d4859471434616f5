#pragma once

#include <string>

#include "reader/RelationshipRecord.h"

class RecoveryFrame;

// The relationships of the damaged file, listed by the scan worker under the root
// "RELATIONSHIPS": one checked item per live row of the relationships system table (the table
// defined at page 5) whose five names are all there. The item shows the RelationshipItemText;
// its record carries the row itself as data, which is what a save uses.
class RelationshipListing {
 public:
  explicit RelationshipListing(RecoveryFrame& frame) : m_frame(frame) {}
  void ListRelationships();

 private:
  RecoveryFrame& m_frame;
};

// "RELATION : " name " ||TABLES : " table "->" referenced table " ||FIELDS : " column "->"
// referenced column " \n": the item text of a relationship, for display only.
std::u16string RelationshipItemText(const RelationshipRecord& relationship);
