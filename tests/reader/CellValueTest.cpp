// Typed cell values (MdbParent::CellValue): for every fixed-size type of both
// generations, the typed value is the one the writer's text of the same cell
// states, digit for digit.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>

#include "RowTestSupport.h"
#include "reader/CellText.h"
#include "reader/DecimalDigits.h"
#include "support/image/DefinitionBuilder.h"

namespace {

// One cell of a one-column table of the given type.
struct OneCell {
  // The reader the cell is read through; the constructor gives it one table of one column, so only
  // column 0 exists.
  std::unique_ptr<MdbParent> reader;
  // A row of one cell, column 0, which the constructor fills.
  Row row{1};

  // Without bytes the cell keeps no data and only its null flag is set, which is how the yes/no
  // cases carry their value. The isNull flag is set whether or not bytes were given.
  OneCell(int generation, std::uint8_t type, std::optional<Bytes> bytes, std::uint8_t isNull, std::uint8_t scale)
      : reader(NewReader(generation)) {
    RowColumn spec{type, false, 255};
    spec.scale = scale;
    SyntheticTable(generation, {spec}).Install(*reader);
    if (bytes) {
      row[0].data = *bytes;
      // Two zero bytes follow the value in the buffer, while the length below still counts only
      // the value's own bytes.
      row[0].data.resize(row[0].data.size() + 2);
      row[0].length = static_cast<std::int32_t>(bytes->size());
    }
    row[0].isNull = isNull;
  }
};

// std::to_chars without a precision writes the shortest text that reads back as the same value, so
// 1.0 / 3.0 gives 0.3333333333333333 and 5e-324 stays 5e-324.
template <class T>
std::string Shortest(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The writer's text of a typed value of the given type, in CellText's forms;
// " " for no value.
std::string WriterTextOf(const TypedValue& v, std::uint8_t type) {
  switch (v.kind) {
    case TypedValue::Kind::None:
      return " ";
    case TypedValue::Kind::Integer:
      return std::to_string(v.integer);
    case TypedValue::Kind::Real:
      // A single goes back through float for its digits: 0.1f held as a double would print as
      // 0.10000000149011612, but narrowed to float it prints 0.1, as the writer's text does.
      return type == TypeCode(ColumnType::Single) ? Shortest(static_cast<float>(v.real)) : Shortest(v.real);
    case TypedValue::Kind::Scaled:
      // Scaled values carry their digits apart from their sign and scale. The currency case 15000
      // must come back with scale 4 to read 1.5000, and -1 to read -0.0001.
      return Narrow(ScaledMagnitudeText(v.magnitude, v.negative, v.scale));
    case TypedValue::Kind::Date: {
      const DateParts& d = v.date;
      char date[16] = "";
      char time[16] = "";
      // The date is left out only for a time on day zero: 0.5 gives 12:00:00 alone, 0.0 gives
      // 12/30/1899 because it is midnight, and -1.25 keeps both parts as 12/29/1899 06:00:00.
      const bool midnight = d.hour == 0 && d.minute == 0 && d.second == 0;
      if (midnight || !(d.year == 1899 && d.month == 12 && d.day == 30)) {
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.month, d.day, d.year);
      }
      if (!midnight) std::snprintf(time, sizeof time, "%02d:%02d:%02d", d.hour, d.minute, d.second);
      // The space goes in only when both a date and a time were written.
      return std::string(date) + (date[0] != 0 && time[0] != 0 ? " " : "") + time;
    }
  }
  // This is reached only for a kind the switch does not name; "?" matches no expected text.
  return "?";
}

// Seventeen bytes: a sign byte, then four 32-bit words from the top half of high down to the
// bottom half of low, each written by Put32. Numeric17(false, 5) leaves 5 in the last word and
// zeros elsewhere.
Bytes Numeric17(bool negative, std::uint64_t low, std::uint64_t high = 0) {
  Bytes b(17, 0);
  b[0] = negative ? 0x80 : 0x00;
  const std::uint32_t words[4] = {static_cast<std::uint32_t>(high >> 32), static_cast<std::uint32_t>(high),
                                  static_cast<std::uint32_t>(low >> 32), static_cast<std::uint32_t>(low)};
  for (int w = 0; w < 4; ++w) Put32(b, 1 + 4 * static_cast<std::size_t>(w), words[w]);
  return b;
}

// Each case is checked twice against the same text: once as the writer's text of the cell, and
// once as the typed value written back by WriterTextOf.
TEST(CellValue, EveryFixedSizeTypeGivesTheValueOfItsWriterText) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::optional<Bytes> bytes;
    std::uint8_t isNull;
    std::string writer;  // the writer's text of the cell
    std::uint8_t scale = 0;
    bool newerOnly = false;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::int64_t minMoney = std::numeric_limits<std::int64_t>::min();
  const std::int64_t maxMoney = std::numeric_limits<std::int64_t>::max();
  // The fourth field is the null flag. For the yes/no type it is the value itself (0 reads -1, 1
  // reads 0), while for the other types it makes the cell have no value. The year-10000 case lies
  // 0.9999999 of a day in, which is 86399.991 seconds and rounds up into the next day, past
  // 12/31/9999.
  const Case cases[] = {
      {"yes", 1, std::nullopt, 0, "-1"},
      {"no", 1, std::nullopt, 1, "0"},
      {"byte 0", 2, Bytes{0}, 0, "0"},
      {"byte 255", 2, Bytes{0xFF}, 0, "255"},
      {"null byte", 2, Bytes{7}, 1, " "},
      {"byte without bytes", 2, std::nullopt, 0, " "},
      {"integer min", 3, I16Bytes(-32768), 0, "-32768"},
      {"integer max", 3, I16Bytes(32767), 0, "32767"},
      {"integer of three bytes", 3, Bytes{1, 2, 3}, 0, " "},
      {"long min", 4, I32Bytes(std::numeric_limits<std::int32_t>::min()), 0, "-2147483648"},
      {"long max", 4, I32Bytes(std::numeric_limits<std::int32_t>::max()), 0, "2147483647"},
      {"null long", 4, I32Bytes(5), 1, " "},
      {"currency", 5, I64Bytes(15000), 0, "1.5000"},
      {"negative currency", 5, I64Bytes(-1), 0, "-0.0001"},
      {"negative currency, whole", 5, I64Bytes(-123450000), 0, "-12345.0000"},
      {"currency min", 5, I64Bytes(minMoney), 0, "-922337203685477.5808"},
      {"currency max", 5, I64Bytes(maxMoney), 0, "922337203685477.5807"},
      {"currency zero", 5, I64Bytes(0), 0, "0.0000"},
      {"currency of four bytes", 5, I32Bytes(1), 0, " "},
      {"null currency", 5, I64Bytes(1), 1, " "},
      {"single", 6, F32Bytes(1.5f), 0, "1.5"},
      {"single 0.1", 6, F32Bytes(0.1f), 0, "0.1"},
      {"single max", 6, F32Bytes(std::numeric_limits<float>::max()), 0, "3.4028235e+38"},
      {"single subnormal", 6, F32Bytes(std::numeric_limits<float>::denorm_min()), 0, "1e-45"},
      {"single negative zero", 6, F32Bytes(-0.0f), 0, "-0"},
      {"single NaN", 6, F32Bytes(std::numeric_limits<float>::quiet_NaN()), 0, " "},
      {"double", 7, F64Bytes(1.0 / 3.0), 0, "0.3333333333333333"},
      {"double lowest", 7, F64Bytes(std::numeric_limits<double>::lowest()), 0, "-1.7976931348623157e+308"},
      {"double tiny", 7, F64Bytes(5e-324), 0, "5e-324"},
      {"double infinite", 7, F64Bytes(std::numeric_limits<double>::infinity()), 0, " "},
      {"double NaN", 7, F64Bytes(nan), 0, " "},
      {"date", 8, F64Bytes(44262.0), 0, "03/07/2021"},
      {"date and time", 8, F64Bytes(44262.0 + 86399.4 / 86400.0), 0, "03/07/2021 23:59:59"},
      {"day zero", 8, F64Bytes(0.0), 0, "12/30/1899"},
      {"time alone", 8, F64Bytes(0.5), 0, "12:00:00"},
      {"before 1900, with a time", 8, F64Bytes(-1.25), 0, "12/29/1899 06:00:00"},
      {"1 January of year 1", 8, F64Bytes(-693593.0), 0, "01/01/0001"},
      {"last second of 9999", 8, F64Bytes(2958465.999988426), 0, "12/31/9999 23:59:59"},
      {"year 10000", 8, F64Bytes(2958465.9999999), 0, " "},
      {"date NaN", 8, F64Bytes(nan), 0, " "},
      {"null date", 8, F64Bytes(1.0), 1, " "},
      {"numeric", 16, Numeric17(false, 5), 0, "5", 0, true},
      {"numeric with scale", 16, Numeric17(true, 12345), 0, "-12.345", 3, true},
      {"numeric, decimals only", 16, Numeric17(false, 5), 0, "0.0005", 4, true},
      {"numeric negative zero", 16, Numeric17(true, 0), 0, "-0.00", 2, true},
      {"numeric of 128 bits", 16, Numeric17(false, ~0ULL, ~0ULL), 0, "340282366920938463463374607431768211455", 0,
       true},
      {"numeric, scale 38", 16, Numeric17(false, ~0ULL, ~0ULL), 0, "3.40282366920938463463374607431768211455", 38,
       true},
      {"numeric, scale beyond its digits", 16, Numeric17(false, 1), 0, " ", 40, true},
      {"numeric shorter than its stored size", 16, Bytes(16, 1), 0, " ", 0, true},
  };
  for (const int generation : {3, 4}) {
    for (const Case& c : cases) {
      // Numeric cases run only in the newer generation, where the type has a form of its own.
      if (c.newerOnly && generation == 3) continue;
      SCOPED_TRACE(std::string(c.what) + " in generation " + std::to_string(generation));
      OneCell cell(generation, c.type, c.bytes, c.isNull, c.scale);
      // Every case must be a type whose value reaches the engine typed, or CellValue would not
      // apply.
      ASSERT_EQ(cell.reader->TypeInfo(c.type).storage, ColumnStorage::Value);
      const TypedValue typed = cell.reader->CellValue(0, &cell.row);
      // The older generation gives no text at all for a cell without bytes.
      const std::string blank = generation == 3 && !c.bytes && c.type != 1 ? "" : " ";
      const std::string writer = Narrow(cell.reader->CellText(0, &cell.row, 2, CellTextMode::Writer));
      EXPECT_EQ(writer, c.writer == " " ? blank : c.writer);
      EXPECT_EQ(WriterTextOf(typed, c.type), c.writer);
      if (typed.kind == TypedValue::Kind::Real && c.type == 7) {
        // A double to the last bit.
        std::uint64_t stored = 0;
        // Bytes 7 down to 0 are shifted in, so byte 0 ends lowest. The typed double must then
        // equal the stored one bit for bit, not just print alike.
        for (int i = 7; i >= 0; --i) stored = stored << 8 | (*c.bytes)[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(typed.real), stored);
      }
    }
  }
}

// A column past the one the table has, a negative column, no row, and a row without cells all give
// no value.
TEST(CellValue, MissingRowOrColumnGivesNoValue) {
  OneCell cell(4, 4, I32Bytes(5), 0, 0);
  EXPECT_EQ(cell.reader->CellValue(1, &cell.row).kind, TypedValue::Kind::None);
  EXPECT_EQ(cell.reader->CellValue(-1, &cell.row).kind, TypedValue::Kind::None);
  EXPECT_EQ(cell.reader->CellValue(0, nullptr).kind, TypedValue::Kind::None);
  Row empty;
  EXPECT_EQ(cell.reader->CellValue(0, &empty).kind, TypedValue::Kind::None);
}

}  // namespace
