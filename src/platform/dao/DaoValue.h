#pragma once
// Field types of the engine and the conversion of a text (or bytes) into the
// value a field of that type stores. The forms and limits are listed in Dao.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct DaoTypedValue;

namespace daoimpl {

enum class FieldType : std::uint8_t {
  YesNo,
  Byte,
  Integer,
  Long,
  Currency,
  Single,
  Double,
  Date,
  Binary,
  Text,
  OleObject,
  Memo,
  Decimal,
};

// The type of a CREATE TABLE type word (ASCII case ignored), none for a word
// the engine does not know.
std::optional<FieldType> FieldTypeFromWord(std::u16string_view word);
// The SQLite type name that gives the type's affinity: INTEGER, REAL, TEXT or
// BLOB.
const char* AffinityName(FieldType type);

// SQLite takes a leading U+FEFF or U+FFFE of a UTF-16 text it is given for a
// byte-order mark: it drops it, and for U+FFFE swaps the bytes of the rest. A
// text beginning with either is therefore handed over with one U+FEFF in
// front, which SQLite drops, so that the text is stored as it is.
inline constexpr char16_t kByteOrderMark = 0xFEFF;
bool NeedsByteOrderGuard(std::u16string_view text);

// The value a field holds in a pending record, ready to be bound (a text with
// its byte-order guard, see above).
struct FieldValue {
  enum class Kind : std::uint8_t { Unset, Integer, Real, Text, Blob };
  Kind kind = Kind::Unset;
  std::int64_t integer = 0;
  double real = 0;
  std::u16string text;
  std::vector<std::uint8_t> blob;
};

// Converts text to the value of a field of this type. Throws CDaoException
// 3421 (not of the type's form) or 3349 (out of range); out is unchanged then.
void ConvertText(FieldType type, std::u16string_view text, FieldValue& out);
// A typed value, stored as its text would be (the forms are listed in Dao.h).
void ConvertTyped(FieldType type, const DaoTypedValue& value, FieldValue& out);
// Bytes for a binary or OLE field (3421 for every other type).
void ConvertBytes(FieldType type, std::span<const std::uint8_t> bytes, FieldValue& out);

}  // namespace daoimpl
