#pragma once
// The column types, in one table: for each type code of a column descriptor its
// name, how its values lie in a row, how the reader makes their text (CellText),
// how the writer keeps them in the repaired database, and the engine's type word
// for the column. Where the two generations differ (the older one has no numeric
// columns: its code 16 is a type it does not know), each has its own answer; the
// reader gives the one of its generation (MdbParent::TypeInfo), so that callers
// above it never ask which generation a file is.
//
// A new column type is one entry of the table in ColumnTypes.cpp (and a case of
// CellForm where its text is made in a way of its own).

#include <cstdint>
#include <span>

#include "reader/FileFormat.h"

namespace reader {

// How CellText makes a value's text.
enum class CellForm : std::uint8_t {
  YesNo,        // "True"/"False" ("-1"/"0" for the writer), from the null-mask bit
  Byte,         // unsigned 8-bit integer
  Integer,      // signed 16-bit integer
  LongInteger,  // signed 32-bit integer
  Currency,     // signed 64-bit count of 1/10000 units
  Single,       // IEEE single
  Double,       // IEEE double
  DateTime,     // days since 1899-12-30 as a double
  Binary,       // the bytes in hexadecimal
  Text,         // text of the generation's encoding
  OleObject,    // "OLE"; the writer gets the whole long value as bytes
  Memo,         // long text
  Guid,         // "{...}" from the 16 stored bytes
  Numeric,      // a 17-byte decimal, under the column's scale
  Attachment,   // a fixed word: the files are kept apart from the row
  StoredBytes,  // a type without a text of its own: its bytes in hexadecimal
};

// How a column's values reach the repaired database.
enum class ColumnStorage : std::uint8_t {
  Text,      // the value's text in Writer mode, converted by the engine
  Value,     // a fixed-size number or date, typed (MdbParent::CellValue)
  OleBytes,  // an OLE object: the whole long value, as bytes
  Guid,      // a GUID: its text, from the stored 16 bytes
  RawBytes,  // a column of a type the reader has no text for: the stored bytes
  None,      // an attachment: its files are kept outside the table's rows
};

struct ColumnTypeInfo {
  std::uint8_t code = 0;
  // The type's name (in the words of the engine's own tools).
  const char* name = "";
  // Whether its values lie in the row's fixed area, and the length a descriptor
  // of the type states: the value's size for a fixed type (1 for yes/no, whose
  // value is its null-mask bit); for Binary and Text the length of a column of
  // 255 bytes or characters; 0 for a value kept on pages of its own (memo, OLE,
  // attachment) or of a type the generation does not know.
  bool fixed = false;
  std::uint16_t length = 0;
  CellForm form = CellForm::StoredBytes;
  ColumnStorage storage = ColumnStorage::RawBytes;
  // The type word of the column in the repaired database's CREATE TABLE.
  const char16_t* ddlWord = u"OleObject";
};

// The entry of a type code in a generation (3 older, 4 newer); a code the
// generation does not know gets the entry of a type without a text of its own,
// whose values are kept as their bytes.
const ColumnTypeInfo& ColumnTypeOf(std::uint8_t code, int generation);

// Every type code the format knows, in code order (some of them only in the
// newer generation: ColumnTypeOf tells).
std::span<const ColumnTypeInfo> KnownColumnTypes();

constexpr std::uint8_t TypeCode(ColumnType type) { return static_cast<std::uint8_t>(type); }

}  // namespace reader
