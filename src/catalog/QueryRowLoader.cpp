/*
 * Reads the saved-query rows in one pass: it picks the definition page, falls back to the engine's
 * columns when the column count is off, maps each of the eight fields to a column, then walks the
 * rows with a cursor. Each row's cells are read as display text; deleted, empty-looking and
 * skip-marked rows are dropped, and the rest are grouped by ObjectId. A stop request is checked
 * before loading and before each row, keeping what was read.
 */
#include "catalog/QueryRowLoader.h"

#include <array>
#include <string>

#include "catalog/CellValues.h"
#include "catalog/SystemTables.h"
#include "reader/MdbParent.h"
#include "reader/QueryTableLayout.h"
#include "reader/RowCursor.h"

namespace catalog {

namespace {

enum Field : std::size_t { kAttribute, kExpression, kFlag, kLvExtra, kName1, kName2, kObjectId, kOrder, kFieldCount };
// The Field values index both place and the layout's columns, so their counts must agree.
static_assert(kFieldCount == reader::QueryTableLayout::kFieldCount);

constexpr std::array<const char16_t*, kFieldCount> kFieldNames = {u"Attribute", u"Expression", u"Flag",     u"LvExtra",
                                                                  u"Name1",     u"Name2",      u"ObjectId", u"Order"};

}  // namespace

std::map<std::int32_t, std::vector<QueryRow>> LoadQueryRows(reader::MdbParent& reader, CatalogLink& link,
                                                            std::int32_t queriesTablePage) {
  std::map<std::int32_t, std::vector<QueryRow>> byId;
  if (link.StopRequested()) return byId;
  // A page of 0 or below means the catalog named none.
  const std::int32_t page = queriesTablePage < 1 ? systables::kQueriesFallbackPage : queriesTablePage;
  reader.LoadTableDef(page);
  if (reader.ColumnCount() != static_cast<std::int32_t>(kFieldCount)) reader.UseBuiltInQueryColumns();

  const int n = reader.RowColumnCount();
  const reader::QueryTableLayout layout = BuiltInQueryLayout(reader);
  // Positions start from the engine's layout; a column whose name matches exactly, first match
  // winning, replaces it.
  std::array<std::int32_t, kFieldCount> place = layout.columns;
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    for (int c = 0; c < n; ++c) {
      if (reader.ColumnName(c) == kFieldNames[field]) {
        place[field] = c;
        break;
      }
    }
  }
  // A layout that does not store LvExtra gives it as 0 even where a column bears its name.
  const bool storesLvExtra = layout.columns[kLvExtra] >= 0;

  std::vector<std::u16string> texts;
  for (reader::RowCursor cursor(reader, page); !link.StopRequested() && cursor.Next();) {
    if (cursor.Deleted()) continue;
    reader::Row& cells = cursor.Cells();
    texts.clear();
    bool empty = true;
    for (int c = 0; c < n; ++c) {
      // Every column is read, not only the eight fields, so the empty test covers the whole row as
      // the grid shows it.
      texts.push_back(CellDisplayText(reader, c, &cells, cursor.Page()));
      empty = empty && LooksEmpty(texts.back());
    }
    // As in the record grid, a row with nothing to show does not count.
    if (empty) continue;
    auto text = [&](Field field) -> std::u16string {
      const int c = place[field];
      // An unmapped or out-of-range field reads as empty text, which ReadCellNumber turns into 0.
      return c >= 0 && c < n ? texts[static_cast<std::size_t>(c)] : std::u16string();
    };
    std::array<std::int32_t, kFieldCount> numbers{};
    for (const Field field : {kAttribute, kFlag, kLvExtra, kObjectId, kOrder})
      numbers[field] = ReadCellNumber(text(field));
    if (numbers[layout.skipMarkField] == systables::kSkippedRowMark) continue;
    QueryRow row;
    row.Attribute = numbers[kAttribute];
    row.Expression = text(kExpression);
    row.Flag = numbers[kFlag];
    row.LvExtra = storesLvExtra ? numbers[kLvExtra] : 0;
    row.Name1 = text(kName1);
    row.Name2 = text(kName2);
    row.ObjectId = numbers[kObjectId];
    // Only the low 8 bits are kept, so an Order of 258 becomes 2.
    row.Order = static_cast<std::uint8_t>(numbers[kOrder]);
    byId[row.ObjectId].push_back(std::move(row));
  }
  return byId;
}

}  // namespace catalog
