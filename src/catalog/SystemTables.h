#pragma once
// Where the engine's system tables lie in a file and what the program reads of them: their
// definition pages, the codes their rows hold and the names of the fields read. The file
// format's own constants (page layouts, column types) are the reader's (reader/FileFormat.h);
// docs/file-format.md describes these tables.

#include <array>
#include <cstddef>
#include <cstdint>

namespace catalog {

namespace systables {

// --- The catalog (MSysObjects): one row per object of the database.
// Its definition always starts at page 2; its rows name every table, query and relationship.
constexpr std::int32_t kCatalogPage = 2;
// The catalog lists itself under this name, with its own definition page as its Id.
constexpr char16_t kCatalogName[] = u"MSysObjects";
// The engine's own objects carry names with this prefix.
constexpr char16_t kSystemPrefix[] = u"MSys";
// A catalog row's Type: 1 for a table kept in this file (its Id is its definition page), 5 for
// a saved query.
constexpr std::int32_t kTableType = 1;
constexpr std::int32_t kSavedQueryType = 5;
// A catalog row's Flags: this bit marks an object the engine itself keeps (MSysObjects,
// MSysACEs, MSysQueries, MSysRelationships and the like). The tables an application keeps for
// itself (MSysAccessObjects, MSysModules, MSysNavPane...) carry 0x2 without it, user tables
// neither: a user table may bear the name of an engine's table, but never this bit.
constexpr std::uint32_t kEngineObjectFlag = 0x80000000u;
// A saved query whose Flags are 3 is one the engine keeps hidden.
constexpr std::int32_t kHiddenQueryFlags = 3;
// Where the engine's own layout of the catalog puts its columns (UseBuiltInCatalogColumns), for
// a catalog whose definition cannot be read; Flags only where that layout has 8 columns or more.
constexpr std::int32_t kBuiltInCatalogIdColumn = 0;
constexpr std::int32_t kBuiltInCatalogNameColumn = 2;
constexpr std::int32_t kBuiltInCatalogTypeColumn = 3;
constexpr std::int32_t kBuiltInCatalogFlagsColumn = 7;
// A copy of the catalog has 3, 5 or 17 columns (the engine's layouts of the table).
constexpr std::array<std::size_t, 3> kCatalogColumnCounts = {3, 5, 17};

// --- The saved queries' rows (MSysQueries).
constexpr char16_t kQueriesTableName[] = u"MSysQueries";
// Where MSysQueries lies when the catalog did not say.
constexpr std::int32_t kQueriesFallbackPage = 4;
// A row whose skip mark (Attribute or Flag, as the generation's layout says) holds this
// value holds no part of a query.
constexpr std::int32_t kSkippedRowMark = 255;

// --- The relationships (MSysRelationships): one row per column pair of a relationship.
constexpr char16_t kRelationshipsTableName[] = u"MSysRelationships";
// Where MSysRelationships lies when the catalog did not say.
constexpr std::int32_t kRelationshipsPage = 5;
constexpr char16_t kRelationshipColumnField[] = u"szColumn";
constexpr char16_t kRelationshipGrbitField[] = u"grbit";
constexpr char16_t kRelationshipObjectField[] = u"szObject";
constexpr char16_t kRelationshipReferencedColumnField[] = u"szReferencedColumn";
constexpr char16_t kRelationshipReferencedObjectField[] = u"szReferencedObject";
constexpr char16_t kRelationshipIcolumnField[] = u"icolumn";
constexpr char16_t kRelationshipCcolumnField[] = u"ccolumn";
constexpr char16_t kRelationshipNameField[] = u"szRelationship";

}  // namespace systables

}  // namespace catalog
