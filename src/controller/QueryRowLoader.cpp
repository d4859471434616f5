/*
 * Reads the live rows of the saved-queries system table into the frame's query lists.
 * LoadQueryRows clears both lists, loads the table's definition, and falls back to the built-in
 * columns when that definition has other than eight columns. It then finds each field's column by
 * name, and turns each live row with something to show into a QueryRow. That row is kept both in
 * walk order and under its ObjectId. A stop request ends the walk between rows.
 */
#include "controller/QueryRowLoader.h"

#include <array>
#include <string>

#include "controller/QueryRow.h"
#include "controller/RecordListing.h"
#include "controller/RecoveryFrame.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"

namespace {

// Where MSysQueries lies when the catalog did not say.
constexpr std::int32_t kQueriesTablePage = 4;
// A row with this Attribute (newer files) or Flag (older files) holds no part of a query.
constexpr std::int32_t kSkippedRowMark = 255;

// The order must match kFieldNames, which gives each field's column name; kFieldCount is the eight
// fields.
enum Field { kAttribute, kExpression, kFlag, kLvExtra, kName1, kName2, kObjectId, kOrder, kFieldCount };

constexpr std::array<const char16_t*, kFieldCount> kFieldNames = {u"Attribute", u"Expression", u"Flag", u"LvExtra",
                                                                  u"Name1",     u"Name2",      u"ObjectId", u"Order"};
}  // namespace

void QueryRowLoader::LoadQueryRows() {
  RecoveryFrame& f = m_frame;
  f.m_queryRows.clear();
  f.m_queryRowsById.clear();
  if (f.StopRequested() || !f.m_reader) return;
  MdbParent& reader = *f.m_reader;
  const SavedQueryColumns layout = reader.SavedQueryLayout();
  // A page below 1 means the catalog did not locate the table.
  f.m_currentTablePage = f.m_queriesTablePage < 1 ? kQueriesTablePage : f.m_queriesTablePage;
  f.LoadTableDefinition(f.m_currentTablePage);
  if (reader.ColumnCount() != kFieldCount) reader.UseBuiltInQueryColumns();

  const int n = reader.RowColumnCount();
  // Places start from the layout's defaults; a column with the field's name overrides its place,
  // the first such column winning.
  std::array<int, kFieldCount> place = layout.places;
  for (int field = 0; field < kFieldCount; ++field) {
    for (int c = 0; c < n; ++c) {
      if (reader.ColumnName(c) == kFieldNames[static_cast<std::size_t>(field)]) {
        place[static_cast<std::size_t>(field)] = c;
        break;
      }
    }
  }

  std::vector<std::u16string> texts;
  for (RowCursor cursor(reader, f.m_currentTablePage); !f.StopRequested() && cursor.Next();) {
    if (cursor.Deleted()) continue;
    Row& cells = cursor.Cells();
    texts.clear();
    bool empty = true;
    for (int c = 0; c < n; ++c) {
      texts.push_back(f.GetCellText(c, &cells, cursor.Page()));
      empty = empty && RecordListing::LooksEmpty(texts.back());
    }
    // As in the record grid, a row with nothing to show does not count.
    if (empty) continue;
    // A place outside the row's columns, such as -1, reads as empty text.
    auto text = [&](Field field) -> std::u16string {
      const int c = place[static_cast<std::size_t>(field)];
      return c >= 0 && c < n ? texts[static_cast<std::size_t>(c)] : std::u16string();
    };
    QueryRow row;
    row.Attribute = ReadCellNumber(text(kAttribute));
    row.Expression = text(kExpression);
    row.Flag = ReadCellNumber(text(kFlag));
    row.LvExtra = layout.storesLvExtra ? ReadCellNumber(text(kLvExtra)) : 0;
    row.Name1 = text(kName1);
    row.Name2 = text(kName2);
    row.ObjectId = ReadCellNumber(text(kObjectId));
    row.Order = static_cast<std::uint8_t>(ReadCellNumber(text(kOrder)));
    // The layout decides whether Attribute or Flag carries the skip mark.
    if ((layout.skipMarkInAttribute ? row.Attribute : row.Flag) == kSkippedRowMark) continue;
    f.m_queryRows.push_back(row);
    // The row is copied into the walk-order list before it is moved into its ObjectId group.
    f.m_queryRowsById[row.ObjectId].push_back(std::move(row));
  }
}
