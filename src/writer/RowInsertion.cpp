// Copying one table's rows: each row of the table's data pages, decoded through
// the row cursor, becomes one record; each value goes to its field typed (the
// numbers and dates of fixed-size columns), as the text the reader gives in
// Writer mode, or as bytes (OLE objects, columns of a type the reader has no
// text for).

#include <algorithm>
#include <functional>
#include <span>

#include "base/NumberText.h"
#include "platform/dao/Dao.h"
#include "reader/CellText.h"
#include "reader/DamageSink.h"
#include "reader/MdbParent.h"
#include "reader/ModeLoan.h"
#include "reader/RowCursor.h"
#include "reader/UsageMap.h"
#include "writer/EngineCall.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/WriterText.h"

namespace writer {

namespace {

std::uint32_t Low32(std::uint64_t n) { return static_cast<std::uint32_t>(n); }

bool Blank(const std::u16string& text) { return text.empty() || text == u" "; }

// The log lines about refused values and rows of one table: the first ones in
// full, the rest counted in one line at the end.
class Refusals {
 public:
  Refusals(const std::u16string& table, const std::function<void(const std::u16string&)>& note)
      : m_table(table), m_note(note) {}
  ~Refusals() {
    if (m_count > RepairedDatabaseWriter::kRefusalLinesPerTable) {
      m_note(u"Table " + Quoted(m_table) + u": " +
             base::GroupedNumberText(m_count - RepairedDatabaseWriter::kRefusalLinesPerTable) +
             u" more values or rows were not saved (the first " +
             base::GroupedNumberText(RepairedDatabaseWriter::kRefusalLinesPerTable) +
             u" are listed above with their reasons).");
    }
  }
  Refusals(const Refusals&) = delete;
  Refusals& operator=(const Refusals&) = delete;

  void Value(std::uint64_t row, const std::u16string& field, const std::u16string& reason) {
    if (++m_count <= RepairedDatabaseWriter::kRefusalLinesPerTable) {
      m_note(u"Table " + Quoted(m_table) + u", row " + base::GroupedNumberText(row) + u": the value of field " +
             Quoted(field) + u" is not saved: " + Because(reason));
    }
  }
  void Row(std::uint64_t row, const std::u16string& reason) {
    if (++m_count <= RepairedDatabaseWriter::kRefusalLinesPerTable) {
      m_note(u"Table " + Quoted(m_table) + u", row " + base::GroupedNumberText(row) + u" is not saved: " +
             Because(reason));
    }
  }

 private:
  const std::u16string& m_table;
  std::function<void(const std::u16string&)> m_note;
  std::int64_t m_count = 0;
};

// The bytes of a cell's value; empty when it has none. A decoded cell holds the
// value from its first byte; an OLE value CellText loaded holds it from
// pageOffset (0) on.
std::span<const std::uint8_t> ValueBytes(const reader::RowCell& cell, std::int32_t start = 0) {
  if (!cell.HasData() || cell.isNull != 0 || cell.length <= 0 || start < 0 || start >= cell.length) return {};
  const auto end = std::min<std::size_t>(static_cast<std::size_t>(cell.length), cell.data.size());
  const auto from = static_cast<std::size_t>(start);
  if (from >= end) return {};
  return std::span<const std::uint8_t>(cell.data.data() + from, end - from);
}

// A typed cell value in the engine's form.
DaoTypedValue EngineValue(const reader::TypedValue& typed) {
  DaoTypedValue value;
  switch (typed.kind) {
    case reader::TypedValue::Kind::None:
    case reader::TypedValue::Kind::Integer:
      value.kind = DaoTypedValue::Kind::Integer;
      value.integer = typed.integer;
      break;
    case reader::TypedValue::Kind::Real:
      value.kind = DaoTypedValue::Kind::Real;
      value.real = typed.real;
      break;
    case reader::TypedValue::Kind::Scaled:
      value.kind = DaoTypedValue::Kind::Scaled;
      value.negative = typed.negative;
      value.magnitude = typed.magnitude;
      value.scale = typed.scale;
      break;
    case reader::TypedValue::Kind::Date:
      value.kind = DaoTypedValue::Kind::Date;
      value.year = typed.date.year;
      value.month = typed.date.month;
      value.day = typed.date.day;
      value.hour = typed.date.hour;
      value.minute = typed.date.minute;
      value.second = typed.date.second;
      break;
  }
  return value;
}

// What became of one field's value in a row: left out (no value, or none the
// engine can take), or handed to the engine, which may have refused it.
struct StoredValue {
  bool skipped = false;
  std::optional<EngineError> error;
};

// Hands the value of the field's cell to the pending record in the way its
// column type is stored; the cell's bytes are released afterwards. A value
// stored as text is formatted into `text`, whose room serves field after field
// (the engine keeps a copy of what it is given).
StoredValue StoreValue(CDaoRecordset& recordset, reader::MdbParent& reader, const WriterField& field, reader::Row& row,
                       std::int32_t page, std::u16string& text) {
  StoredValue stored;
  const auto position = static_cast<std::size_t>(field.position);
  if (position >= row.size()) {
    stored.skipped = true;
    return stored;
  }
  reader::RowCell& cell = row[position];
  switch (field.storage) {
    case FieldStorage::None: stored.skipped = true; break;
    case FieldStorage::RawBytes: {
      const auto bytes = ValueBytes(cell);
      if (bytes.empty()) {
        stored.skipped = true;
      } else {
        stored.error = Attempt([&] { recordset.SetFieldValue(field.name, bytes); });
      }
      break;
    }
    case FieldStorage::Guid: {
      const auto bytes = ValueBytes(cell);
      if (bytes.size() < 16) {
        stored.skipped = true;
      } else {
        reader::GuidText(reader::ByteView(bytes.data(), 16), text);
        stored.error = Attempt([&] { recordset.SetFieldValue(field.name, text); });
      }
      break;
    }
    case FieldStorage::OleBytes: {
      // CellText loads the whole value into the cell; "OLE" with no bytes
      // is an empty or unreadable value, left out.
      reader.CellText(field.position, &row, page, reader::CellTextMode::Writer, text);
      if (Blank(text)) {
        stored.skipped = true;
      } else if (const auto bytes = ValueBytes(cell, cell.pageOffset); !bytes.empty()) {
        stored.error = Attempt([&] { recordset.SetFieldValue(field.name, bytes); });
      }
      break;
    }
    case FieldStorage::Value: {
      // Numbers and dates go to the engine as they are, not through their text.
      const reader::TypedValue typed = reader.CellValue(field.position, &row);
      const bool noValue = typed.kind == reader::TypedValue::Kind::None ||
                           (field.type == TypeCode(reader::ColumnType::Boolean) && typed.integer == 0);
      if (noValue) {
        stored.skipped = true;
      } else {
        const DaoTypedValue value = EngineValue(typed);
        stored.error = Attempt([&] { recordset.SetFieldValue(field.name, value); });
      }
      break;
    }
    case FieldStorage::Text: {
      reader.CellText(field.position, &row, page, reader::CellTextMode::Writer, text);
      if (field.type == TypeCode(reader::ColumnType::Boolean) ? text == u"0" : Blank(text)) {
        stored.skipped = true;
      } else {
        stored.error = Attempt([&] { recordset.SetFieldValue(field.name, text); });
      }
      break;
    }
  }
  reader.FreeBuffer(cell);
  return stored;
}

}  // namespace

void RepairedDatabaseWriter::InsertTableRows(const WrittenTable& table, std::uint64_t rows, reader::TableFacts facts,
                                             WriteResult& result) {
  const bool keepDeleted = m_frame.ShowDeletedRecords();
  Refusals refusals(table.sourceName, [this](const std::u16string& line) { Note(line); });
  const std::size_t fieldCount = table.fields.size();
  std::uint64_t rowsRead = 0;
  std::uint64_t rowsSaved = 0;
  std::uint64_t deletedSaved = 0;
  bool stopped = false;
  bool rowCut = false;
  // Rows that came back without any value: not stored (a record of nothing), but named, since
  // damage (a null mask that lost its bits) can leave a row so.
  std::uint64_t rowsWithoutValues = 0;

  // What the reader could not read of this table's rows, reported after them.
  reader::DamageTally damage;
  const reader::ModeLoan modes(m_reader, damage, keepDeleted);
  facts.mappedPages = reader::UnusableMappedPages(m_reader, table.page);
  const std::uint64_t shortReads = m_reader.ShortReads();
  reader::RowCursor cursor(m_reader, table.page);
  std::u16string text;  // a text value, formatted field after field into the same string
  while (!stopped && cursor.NextPage()) {
    m_frame.SendProgressPos(Low32(rowsRead + 1));
    while (cursor.NextRow()) {
      if (m_frame.StopRequested()) {
        stopped = true;
        break;
      }
      ++rowsRead;
      // A live row came back, whether it is then stored or not.
      if (!cursor.Deleted()) ++facts.recoveredRows;
      if (cursor.Deleted() && !keepDeleted) continue;
      reader::Row& row = cursor.Cells();
      if (const auto error = Attempt([&] { m_recordset->AddNew(); })) {
        refusals.Row(rowsRead, error->description);
        continue;
      }
      std::size_t skipped = 0;
      for (const WriterField& field : table.fields) {
        if (m_frame.StopRequested()) {
          stopped = rowCut = true;
          break;
        }
        const StoredValue value = StoreValue(*m_recordset, m_reader, field, row, cursor.Page(), text);
        if (value.skipped) ++skipped;
        if (value.error) refusals.Value(rowsRead, field.name, value.error->description);
      }
      // A row cut short by a stop is not stored as if it were whole; the engine
      // drops the pending record when the recordset is closed.
      if (rowCut) break;
      if (skipped == fieldCount) {
        ++rowsWithoutValues;
        continue;
      }
      // A row marked deleted is listed in MSysDeletedRows with the record.
      const bool deleted = cursor.Deleted();
      if (const auto error = Attempt([&] {
            if (deleted) m_recordset->MarkDeleted();
            m_recordset->Update();
          })) {
        refusals.Row(rowsRead, error->description);
        continue;
      }
      ++rowsSaved;
      if (deleted) ++deletedSaved;
    }
  }
  if (rowsWithoutValues > 0) {
    Note(u"Table " + Quoted(table.sourceName) + u": " + base::GroupedNumberText(rowsWithoutValues) +
         (rowsWithoutValues == 1 ? u" row without any value is" : u" rows without any value are") + u" not saved.");
  }
  // A walk cut short (stopped, or the file changed under it) says nothing of the rows it did
  // not reach.
  facts.walkedWhole = !stopped && !m_frame.StopRequested() && m_reader.SourceChangeSince(shortReads).empty();
  // Lines that name what was lost are counted among the losses; those about damage to what
  // was kept (pages, values), among the objects left out or changed.
  for (const reader::DamageLine& line :
       DamageLines(damage, facts, table.sourceName, [this](std::int32_t c) { return m_reader.ColumnName(c); })) {
    if (line.loss) {
      Log(line.text);
    } else {
      Note(line.text);
    }
  }
  m_lost.rows += static_cast<std::uint64_t>(reader::LostRows(damage, facts));
  m_lost.columnNames += static_cast<std::int32_t>(facts.unreadableColumnNames.size());
  m_lost.indexes += static_cast<std::int32_t>(facts.unreadableIndexes);
  if (stopped) {
    m_stopSeen = true;
    Note(u"The save was stopped in table " + Quoted(table.sourceName) + u" after " +
         base::GroupedNumberText(rowsSaved) + u" of its rows were saved" +
         (rowCut ? u"; the row being saved when it stopped is not saved." : u"."));
  }
  m_frame.SendProgressPos(Low32(rows + 1));
  result.rowsSaved += rowsSaved;
  result.deletedRowsSaved += deletedSaved;
}

}  // namespace writer
