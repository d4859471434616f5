#pragma once
// Formatters of stored values, shared by both generations. Each gives " " for a
// value it cannot format.

#include <cstdint>
#include <string>

#include "reader/Bytes.h"
#include "reader/RowCell.h"
#include "reader/TypedValue.h"

namespace reader {

// "0x" followed by every byte as two uppercase hexadecimal digits.
std::u16string BinaryText(ByteView bytes);

// A 16-byte GUID as "{00112233-4455-6677-8899-AABBCCDDEEFF}": the first three
// groups are stored little-endian, the last two as they read.
std::u16string GuidText(ByteView bytes);

// A date/time value (days since 1899-12-30, the fraction the time of day) as
// "MM/DD/YYYY", "HH:MM:SS" (1899-12-30 itself) or "MM/DD/YYYY HH:MM:SS". A time
// within half a second of midnight is the next day's midnight. Years 1 to 9999.
std::u16string DateValueText(double days);
// The date and time of day DateValueText shows; false where it gives " ".
bool DateValueParts(double days, DateParts& parts);

// An 8-byte currency value (a little-endian two's-complement count of
// 1/10000 units) with its four decimals.
std::u16string CurrencyValueText(ByteView bytes);

// A 17-byte numeric value (sign byte, then four 32-bit little-endian words, most
// significant first) with `scale` decimals.
std::u16string NumericText(ByteView value, std::int32_t scale);

// The text of a value whose column type the reader has no text for: its bytes as
// binary values show them ("0x" and two hexadecimal digits per byte), the same
// for every row; " " is left in text for a cell without a value. In Writer mode
// the cell keeps exactly the value's bytes for the writer (as an OLE cell keeps
// its loaded value) and the result is true; otherwise false, and the caller
// gives the bytes back.
bool UnknownTypeText(RowCell& cell, bool writer, std::u16string& text);

}  // namespace reader
