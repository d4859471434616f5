#pragma once
// Codes of the file format that every part of the reader shares.

#include <cstdint>

// The first byte of a page.
enum PageType : std::uint8_t {
  DataPage = 1,
  TableDefinitionPage = 2,
};

// The type byte of a column descriptor. Any other value is kept as stored.
enum ColumnType : std::uint8_t {
  Boolean = 1,
  Byte = 2,
  Integer = 3,
  LongInteger = 4,
  Currency = 5,
  Single = 6,
  Double = 7,
  DateTime = 8,
  Binary = 9,
  Text = 10,
  OleObject = 11,
  Memo = 12,
  Guid = 15,
  Numeric = 16,
  Attachment = 18,
};

// How CellText formats a value: only Writer differs (yes/no as "-1"/"0", OLE
// values handed on as bytes); Export gives the Display texts.
enum class CellTextMode : int {
  Display = 0,
  Writer = 1,
  Export = 2,
};
