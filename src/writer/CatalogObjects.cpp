// Indexes, saved queries and relationships.

#include "writer/RepairedDatabaseWriter.h"

void RepairedDatabaseWriter::WriteIndexes(const std::vector<TableEntry>&) {}
void RepairedDatabaseWriter::WriteSavedQueries() {}
void RepairedDatabaseWriter::WriteRelationships() {}
