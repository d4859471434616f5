#pragma once
// The saved queries of a fixture file as an independent reader of the file format decoded
// them (fixtures/expected/*.json): each query's name, catalog Id and MSysQueries rows in
// stored order, the cells read as the record grid shows them.

#include <map>
#include <string>
#include <vector>

#include "catalog/QueryRow.h"
#include "support/Layers.h"
#include "support/json/Json.h"

struct ExpectedQuery {
  std::u16string name;
  std::int32_t id = 0;
  std::vector<QueryRow> rows;  // stored order
};

// A cell as the record grid shows it: numbers as written, texts as they are, " " for a null
// value, "0x" for a binary one.
inline std::u16string ExpectedCellText(const Json& row, std::string_view column) {
  const Json* value = row.Find(column);
  if (!value || value->IsNull()) return u" ";
  if (value->IsNumber()) {
    const std::string& text = value->NumberText();
    return std::u16string(text.begin(), text.end());
  }
  if (value->IsString()) return value->AsU16();
  return u"0x";
}

inline const Json* ExpectedTableOf(const Json& doc, std::string_view name) {
  for (const Json& table : doc["tables"].Items()) {
    if (table["name"].AsString() == name) return &table;
  }
  return nullptr;
}

// The saved queries (catalog Type 5) with their MSysQueries rows, by name.
inline std::map<std::u16string, ExpectedQuery> ExpectedSavedQueries(const Json& doc) {
  std::map<std::u16string, ExpectedQuery> queries;
  std::map<std::int32_t, std::u16string> nameById;
  for (const Json& object : (*ExpectedTableOf(doc, "MSysObjects"))["data"].Items()) {
    if (ReadCellNumber(ExpectedCellText(object, "Type")) != 5) continue;
    ExpectedQuery query;
    query.name = object["Name"].AsU16();
    query.id = ReadCellNumber(ExpectedCellText(object, "Id"));
    nameById[query.id] = query.name;
    queries[query.name] = query;
  }
  for (const Json& cells : (*ExpectedTableOf(doc, "MSysQueries"))["data"].Items()) {
    QueryRow row;
    row.Attribute = ReadCellNumber(ExpectedCellText(cells, "Attribute"));
    row.Expression = ExpectedCellText(cells, "Expression");
    row.Flag = ReadCellNumber(ExpectedCellText(cells, "Flag"));
    row.LvExtra = ReadCellNumber(ExpectedCellText(cells, "LvExtra"));
    row.Name1 = ExpectedCellText(cells, "Name1");
    row.Name2 = ExpectedCellText(cells, "Name2");
    row.ObjectId = ReadCellNumber(ExpectedCellText(cells, "ObjectId"));
    row.Order = static_cast<std::uint8_t>(ReadCellNumber(ExpectedCellText(cells, "Order")));
    const auto name = nameById.find(row.ObjectId);
    if (name != nameById.end()) queries[name->second].rows.push_back(row);
  }
  return queries;
}
