/*
 * Answers lookups on a Catalog's maps: indexes by definition page, and saved queries rebuilt from
 * their MSysQueries rows by Id.
 */
#include "catalog/Catalog.h"

#include "catalog/QuerySqlBuilder.h"

namespace catalog {

const std::vector<reader::IndexInfo>& Catalog::IndexesOf(std::int32_t page) const {
  // A static empty list lets a page with no entry still be answered with a reference.
  static const std::vector<reader::IndexInfo> kNone;
  const auto found = indexes.find(page);
  return found == indexes.end() ? kNone : found->second;
}

std::vector<reader::IndexInfo> Catalog::AllIndexes() const {
  std::vector<reader::IndexInfo> all;
  // The map iterates by ascending page.
  for (const auto& [page, list] : indexes) all.insert(all.end(), list.begin(), list.end());
  return all;
}

std::optional<std::u16string> Catalog::QuerySql(std::int32_t id) const {
  const auto rows = queryRows.find(id);
  if (rows == queryRows.end()) return std::nullopt;
  return QuerySqlBuilder().BuildQuerySql(rows->second, rows->first);
}

}  // namespace catalog
