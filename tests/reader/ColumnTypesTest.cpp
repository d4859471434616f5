// The table of column types: each entry's text, storage and type word fit one
// another in both generations, and the generations differ where their files do.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "reader/ColumnTypes.h"
#include "support/Layers.h"

namespace {

TEST(ColumnTypes, EveryEntryKeepsItsValuesTheWayItsTextIsMade) {
  std::set<std::uint8_t> codes;
  for (const int generation : {3, 4}) {
    for (const ColumnTypeInfo& known : KnownColumnTypes()) {
      const ColumnTypeInfo& type = ColumnTypeOf(known.code, generation);
      SCOPED_TRACE(std::string(type.name) + " in generation " + std::to_string(generation));
      if (generation == 4) {
        EXPECT_TRUE(codes.insert(known.code).second) << "a code listed twice";
      }
      // Only OLE values reach the repaired database as the long value's bytes, and
      // only values without a text of their own as their stored bytes.
      EXPECT_EQ(type.storage == ColumnStorage::OleBytes, type.form == CellForm::OleObject);
      EXPECT_EQ(type.storage == ColumnStorage::RawBytes, type.form == CellForm::StoredBytes);
      EXPECT_EQ(type.storage == ColumnStorage::Guid, type.form == CellForm::Guid);
      // Every other value of the fixed area reaches the engine typed.
      EXPECT_EQ(type.storage == ColumnStorage::Value, type.fixed && type.form != CellForm::Guid);
      // A value in the fixed area has a size; a type kept as bytes gets a column
      // that holds any bytes.
      if (type.fixed) {
        EXPECT_GT(type.length, 0);
      }
      if (type.form == CellForm::StoredBytes) {
        EXPECT_EQ(std::u16string(type.ddlWord), u"OleObject");
      }
      EXPECT_FALSE(std::u16string(type.ddlWord).empty());
    }
  }
}

TEST(ColumnTypes, EachGenerationAnswersForItsOwnFiles) {
  const auto numeric = TypeCode(ColumnType::Numeric);
  const auto text = TypeCode(ColumnType::Text);
  // Numeric columns exist in newer files only: in an older one the code is a type
  // without a text of its own, kept as its bytes.
  EXPECT_EQ(ColumnTypeOf(numeric, 4).form, CellForm::Numeric);
  EXPECT_EQ(std::u16string(ColumnTypeOf(numeric, 4).ddlWord), u"Decimal");
  EXPECT_EQ(ColumnTypeOf(numeric, 3).form, CellForm::StoredBytes);
  EXPECT_EQ(ColumnTypeOf(numeric, 3).storage, ColumnStorage::RawBytes);
  // Text of 255 characters takes one byte a character in older files, two in newer.
  EXPECT_EQ(ColumnTypeOf(text, 3).length, 255);
  EXPECT_EQ(ColumnTypeOf(text, 4).length, 510);
  // A code no generation knows.
  for (const int generation : {3, 4}) {
    EXPECT_EQ(ColumnTypeOf(0x13, generation).form, CellForm::StoredBytes);
    EXPECT_EQ(ColumnTypeOf(0, generation).storage, ColumnStorage::RawBytes);
  }
}

}  // namespace
