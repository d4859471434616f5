/*
 * Collects one record at a time for a table's prepared insert and hands it to the database. AddNew
 * clears the pending values, and each Set method converts its input to the column's type in that
 * column's slot. Update then checks the primary key for nulls, binds every slot and has the
 * database insert the row inside its transaction. The recordset attaches to the database when
 * built. Release detaches it and finalizes the statement, after which IsOpen is false; Release is
 * called by the destructor, or by the database when it closes first.
 */
#include <sqlite3.h>

#include "platform/dao/Dao.h"
#include "platform/dao/DaoDatabase.h"

namespace daoimpl {

Recordset::Recordset(Database& database, Table& table, Prepared insert)
    : m_database(database),
      m_table(&table),
      m_insert(std::move(insert)),
      m_pending(table.columns.size()),
      m_exactText(table.columns.size(), 0) {
  m_database.Attach(this);
}

Recordset::~Recordset() { Release(); }

void Recordset::Release() {
  if (!m_table) return;
  m_table = nullptr;
  m_editing = false;
  // Assigning an empty Prepared finalizes the insert statement now, not when the recordset is
  // destroyed.
  m_insert = Prepared();
  m_database.Detach(this);
}

void Recordset::AddNew() {
  // Buffers are kept from row to row, except those a large value left large.
  constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
  for (FieldValue& value : m_pending) {
    value.kind = FieldValue::Kind::Unset;
    // Capacity is measured in bytes, so a text buffer is freed once it holds more than 512K UTF-16
    // units; smaller buffers keep their capacity for the next row's values.
    if (value.text.capacity() * sizeof(char16_t) > kKeptBytes) std::u16string().swap(value.text);
    if (value.blob.capacity() > kKeptBytes) std::vector<std::uint8_t>().swap(value.blob);
  }
  m_editing = true;
  m_deleted = false;
  m_hint = 0;
}

int Recordset::Field(std::u16string_view name) {
  // Every Set method goes through here, so setting a field before AddNew fails the same way Update
  // does.
  if (!m_editing) throw CDaoException(DaoErrorUpdateWithoutAddNew, u"Update or CancelUpdate without AddNew or Edit.");
  // Fields are usually set in their own order.
  int column = -1;
  // When fields are set in column order, the exact-name test at the hinted column skips the
  // lookup; e.g. setting columns 0, 1 and 2 in turn hits the hint each time. Any other name goes
  // to FindColumn, and the hint moves past whichever column was found.
  if (m_hint < m_table->columns.size() && m_table->columns[m_hint].name == name) {
    column = static_cast<int>(m_hint);
  } else {
    column = m_table->FindColumn(name);
    if (column < 0) {
      throw CDaoException(DaoErrorItemNotFound,
                          u"Item not found in this collection: field '" + std::u16string(name) + u"'.");
    }
  }
  m_hint = static_cast<std::size_t>(column) + 1;
  return column;
}

void Recordset::SetText(std::u16string_view field, std::u16string_view text) {
  const int column = Field(field);
  ConvertText(m_table->columns[column].type, text, m_pending[column]);
}

void Recordset::SetBytes(std::u16string_view field, std::span<const std::uint8_t> bytes) {
  const int column = Field(field);
  ConvertBytes(m_table->columns[column].type, bytes, m_pending[column]);
}

void Recordset::SetTyped(std::u16string_view field, const DaoTypedValue& value) {
  const int column = Field(field);
  ConvertTyped(m_table->columns[column].type, value, m_pending[column]);
}

void Recordset::Bind() {
  sqlite3_stmt* stmt = m_insert.get();
  for (std::size_t i = 0; i < m_pending.size(); ++i) {
    const FieldValue& value = m_pending[i];
    const int slot = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    switch (value.kind) {
      case FieldValue::Kind::Unset:
        // An unset Yes/No field is stored as 0 and every other unset field as NULL; Update's
        // primary key check and holdsNull follow the same rule.
        rc = m_table->columns[i].type == FieldType::YesNo ? sqlite3_bind_int(stmt, slot, 0)
                                                          : sqlite3_bind_null(stmt, slot);
        break;
      case FieldValue::Kind::Integer: rc = sqlite3_bind_int64(stmt, slot, value.integer); break;
      case FieldValue::Kind::Real: rc = sqlite3_bind_double(stmt, slot, value.real); break;
      case FieldValue::Kind::Text:
        // The text stays in m_pending until the row is stepped.
        rc = sqlite3_bind_text64(stmt, slot, reinterpret_cast<const char*>(value.text.data()),
                                 value.text.size() * sizeof(char16_t), SQLITE_STATIC, SQLITE_UTF16LE);
        break;
      case FieldValue::Kind::Blob:
        // An empty vector may have no data pointer, and binding a null pointer would store NULL; a
        // zero-length zeroblob stores an empty blob instead.
        rc = value.blob.empty() ? sqlite3_bind_zeroblob(stmt, slot, 0)
                                : sqlite3_bind_blob64(stmt, slot, value.blob.data(), value.blob.size(), SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK) m_database.Fail(rc);
  }
}

void Recordset::Update() {
  if (!m_editing) throw CDaoException(DaoErrorUpdateWithoutAddNew, u"Update or CancelUpdate without AddNew or Edit.");
  // The check runs before anything is bound or stepped. A rejected record therefore stays pending
  // with m_editing still true, so the caller can set the key field and call Update again.
  if (m_table->primary >= 0) {
    for (const int column : m_table->indexes[m_table->primary].columns) {
      if (m_pending[column].kind == FieldValue::Kind::Unset && m_table->columns[column].type != FieldType::YesNo) {
        throw CDaoException(DaoErrorNullInPrimaryKey, u"Index or primary key cannot contain a Null value.");
      }
    }
  }
  Bind();
  m_database.InsertRow(m_insert.get(), *m_table, m_deleted);
  // Editing ends only after InsertRow returns, so a failed insert leaves the record pending.
  m_editing = false;
  for (std::size_t i = 0; i < m_pending.size(); ++i) {
    const FieldType type = m_table->columns[i].type;
    // What Bind stores as NULL: a field not set, other than a Yes/No field.
    if (m_pending[i].kind == FieldValue::Kind::Unset && type != FieldType::YesNo) m_table->holdsNull[i] = true;
    if ((type == FieldType::Currency || type == FieldType::Decimal) && m_pending[i].kind == FieldValue::Kind::Text) {
      ++m_exactText[i];
    }
  }
}

std::int64_t Recordset::ExactTextValues(std::u16string_view field) const {
  // A released recordset or an unknown field reports 0.
  if (!m_table) return 0;
  const int column = m_table->FindColumn(field);
  return column < 0 ? 0 : m_exactText[static_cast<std::size_t>(column)];
}

}  // namespace daoimpl
