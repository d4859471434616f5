/*
 * Answers each column type code with one entry of a constant table, choosing the variant of the
 * file's generation. ColumnTypeOf searches the newer generation's table; a code not found there,
 * and the older generation's numeric code, both map to the shared unknown-type entry, whose values
 * are kept as their raw bytes. The older generation's Text differs only in its stated length, so
 * it has an entry of its own. KnownColumnTypes exposes the newer table unchanged, Numeric
 * included, so a per-generation answer still needs ColumnTypeOf.
 */
#include "reader/ColumnTypes.h"

#include <iterator>

namespace reader {

namespace {

using enum CellForm;
using S = ColumnStorage;

// The newer generation's types; the older one knows the same but Numeric, and
// holds text as one byte a character.
constexpr ColumnTypeInfo kNewerTypes[] = {
    {TypeCode(ColumnType::Boolean), "Boolean", true, 1, YesNo, S::Value, u"YesNO"},
    {TypeCode(ColumnType::Byte), "Byte", true, 1, Byte, S::Value, u"Byte"},
    {TypeCode(ColumnType::Integer), "Integer", true, 2, Integer, S::Value, u"Integer"},
    {TypeCode(ColumnType::LongInteger), "Long Integer", true, 4, LongInteger, S::Value, u"Long"},
    {TypeCode(ColumnType::Currency), "Currency", true, 8, Currency, S::Value, u"Currency"},
    {TypeCode(ColumnType::Single), "Single", true, 4, Single, S::Value, u"float"},
    {TypeCode(ColumnType::Double), "Double", true, 8, Double, S::Value, u"double"},
    {TypeCode(ColumnType::DateTime), "DateTime", true, 8, DateTime, S::Value, u"date"},
    {TypeCode(ColumnType::Binary), "Binary", false, 255, Binary, S::Text, u"binary"},
    {TypeCode(ColumnType::Text), "Text", false, 510, Text, S::Text, u"text"},
    {TypeCode(ColumnType::OleObject), "OLE", false, 0, OleObject, S::OleBytes, u"OleObject"},
    {TypeCode(ColumnType::Memo), "Memo/Hyperlink", false, 0, Memo, S::Text, u"Memo"},
    {TypeCode(ColumnType::Guid), "Replication ID", true, static_cast<std::uint16_t>(kGuidSize), Guid, S::Guid, u"text"},
    // Numeric values are kept with every digit.
    {TypeCode(ColumnType::Numeric), "Numeric", true, static_cast<std::uint16_t>(kNumericSize), Numeric, S::Value,
     u"Decimal"},
    {TypeCode(ColumnType::Attachment), "Attachment", false, 0, Attachment, S::None, u"text"},
};

// Matches the newer Text entry except for the length: 255, one byte a character, where the newer
// entry states 510.
constexpr ColumnTypeInfo kOlderText = {TypeCode(ColumnType::Text), "Text", false, 255, Text, S::Text, u"text"};

// A type the reader has no text for: its values are kept as their bytes.
constexpr ColumnTypeInfo kUnknownType = {0, "Unknown", false, 0, StoredBytes, S::RawBytes, u"OleObject"};

// Linear search in table order; the first entry with the code wins. Returns a pointer into static
// storage, or nullptr when no entry has the code.
const ColumnTypeInfo* NewerEntry(std::uint8_t code) {
  for (const ColumnTypeInfo& info : kNewerTypes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

}  // namespace

// Every result refers to static storage and stays valid for the program's life. Any generation
// value other than kOlderGeneration gets the newer answers.
const ColumnTypeInfo& ColumnTypeOf(std::uint8_t code, int generation) {
  const ColumnTypeInfo* info = NewerEntry(code);
  if (info == nullptr) return kUnknownType;
  if (generation == kOlderGeneration) {
    // Checked only after the lookup, so under the older generation the numeric code takes the same
    // raw-bytes path as a code neither generation knows.
    if (code == TypeCode(ColumnType::Numeric)) return kUnknownType;
    if (code == TypeCode(ColumnType::Text)) return kOlderText;
  }
  return *info;
}

// A view of the static newer table itself, with no per-generation filtering.
std::span<const ColumnTypeInfo> KnownColumnTypes() { return {std::begin(kNewerTypes), std::end(kNewerTypes)}; }

}  // namespace reader
