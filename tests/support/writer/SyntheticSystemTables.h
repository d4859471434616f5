#pragma once
// The engine's own tables as a small database file made in a test holds them: the catalog
// (MSysObjects), the saved queries' rows (MSysQueries) and the relationships
// (MSysRelationships), each with its columns named and typed as the engine has them, and
// builders of their rows.

#include <cstdint>
#include <string>
#include <vector>

#include "support/image/RowBuilder.h"
#include "support/writer/SyntheticDatabase.h"

// The Flags the engine gives its own tables.
constexpr std::int32_t kEngineFlags = static_cast<std::int32_t>(0x80000000u);

// A catalog of four columns, named as the engine names them.
inline const std::vector<SyntheticColumn> kCatalogColumns = {{u"Id", 4}, {u"Name", 10}, {u"Type", 3}, {u"Flags", 4}};

// One row of the catalog: an object's Id (a table's definition page), name, Type (1 a table,
// 5 a saved query) and Flags.
struct CatalogRow {
  std::int32_t id;
  std::u16string name;
  bool deleted = false;
  std::int16_t type = 1;
  std::int32_t flags = 0;
};

inline std::vector<SyntheticRow> CatalogRows(const SyntheticDatabase& db, const std::vector<CatalogRow>& rows) {
  std::vector<SyntheticRow> out;
  for (const CatalogRow& r : rows) {
    out.push_back({{I32Bytes(r.id), db.TextValue(r.name), I16Bytes(r.type), I32Bytes(r.flags)}, r.deleted});
  }
  return out;
}

// A catalog of three columns (Id, Name, Type), as the search for the catalog also accepts it: a
// copy of the catalog, or a catalog without Flags. Its rows leave out the Flags.
inline const std::vector<SyntheticColumn> kThreeColumnCatalogColumns = {{u"Id", 4}, {u"Name", 10}, {u"Type", 3}};

inline std::vector<SyntheticRow> ThreeColumnCatalogRows(const SyntheticDatabase& db,
                                                        const std::vector<CatalogRow>& rows) {
  std::vector<SyntheticRow> out;
  for (const CatalogRow& r : rows) out.push_back({{I32Bytes(r.id), db.TextValue(r.name), I16Bytes(r.type)}, r.deleted});
  return out;
}

// MSysQueries' eight fields, in the engine's order.
inline const std::vector<SyntheticColumn> kQueryColumns = {{u"Attribute", 3}, {u"Expression", 10}, {u"Flag", 3},
                                                           {u"LvExtra", 4},   {u"Name1", 10},      {u"Name2", 10},
                                                           {u"ObjectId", 4},  {u"Order", 4}};

// One row of MSysQueries: what it holds (Attribute), its Expression, Flag and Name1, and the
// saved query it belongs to (ObjectId); its LvExtra and Order are 0 and its Name2 empty. A type
// row (Attribute 1) holds the query's type in Flag: 1 for a select query.
struct QueryRowSpec {
  std::int16_t attribute;
  std::u16string expression;
  std::int16_t flag;
  std::u16string name1;
  std::int32_t objectId;
  bool deleted = false;
};

inline SyntheticRow QueryTableRow(const SyntheticDatabase& db, const QueryRowSpec& q) {
  return {{I16Bytes(q.attribute), db.TextValue(q.expression), I16Bytes(q.flag), I32Bytes(0), db.TextValue(q.name1),
           db.TextValue(u""), I32Bytes(q.objectId), I32Bytes(0)},
          q.deleted};
}

inline std::vector<SyntheticRow> QueryTableRows(const SyntheticDatabase& db, const std::vector<QueryRowSpec>& specs) {
  std::vector<SyntheticRow> rows;
  for (const QueryRowSpec& q : specs) rows.push_back(QueryTableRow(db, q));
  return rows;
}

// MSysRelationships' eight fields, in the engine's order.
inline const std::vector<SyntheticColumn> kRelationshipColumns = {{u"ccolumn", 4},
                                                                  {u"grbit", 4},
                                                                  {u"icolumn", 4},
                                                                  {u"szColumn", 10},
                                                                  {u"szObject", 10},
                                                                  {u"szReferencedColumn", 10},
                                                                  {u"szReferencedObject", 10},
                                                                  {u"szRelationship", 10}};

// The row of a relationship `name` of one pair of columns, both named `column`: `table`'s
// column refers to `referenced`'s.
inline SyntheticRow RelationshipRow(const SyntheticDatabase& db, const std::u16string& column,
                                    const std::u16string& table, const std::u16string& referenced,
                                    const std::u16string& name) {
  return {{I32Bytes(1), I32Bytes(0), I32Bytes(0), db.TextValue(column), db.TextValue(table), db.TextValue(column),
           db.TextValue(referenced), db.TextValue(name)}};
}
