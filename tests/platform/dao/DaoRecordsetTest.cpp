// CDaoRecordset: adding rows, the conversion of text to each field type, bytes,
// pending records and the row transactions, read back with plain sqlite3.

#include <cfloat>
#include <cstdio>
#include <limits>

#include "DaoTestSupport.h"

namespace daotest {
namespace {

// n tags each row. Every other column is named for its type, so a case sets n and one typed
// column.
const char16_t kTypedTable[] =
    u"Create TABLE  [V]([n] Long,[f_YesNO] YesNO,[f_Byte] Byte,[f_Integer] Integer,[f_Long] Long,"
    u"[f_Currency] Currency,[f_float] float,[f_double] double,[f_date] date,[f_binary] binary,[f_text] text,"
    u"[f_OleObject] OleObject,[f_Memo] Memo,[f_Decimal] Decimal)";

// The default Cell is used as the expected value of a field that reads back NULL.
Cell Null() { return Cell{}; }
// Each builder sets the type and one value member, leaving the rest default, so ExpectCell's
// whole-cell comparison stays exact.
Cell Int(std::int64_t v) {
  Cell c;
  c.type = SQLITE_INTEGER;
  c.integer = v;
  return c;
}
Cell Real(double v) {
  Cell c;
  c.type = SQLITE_FLOAT;
  c.real = v;
  return c;
}
Cell Text(std::u16string v) {
  Cell c;
  c.type = SQLITE_TEXT;
  c.text = std::move(v);
  return c;
}
Cell Blob(std::vector<std::uint8_t> v) {
  Cell c;
  c.type = SQLITE_BLOB;
  c.blob = std::move(v);
  return c;
}

// Every member is compared, not only the one the type selects, so a stray value in another member
// also fails. Doubles are compared exactly.
void ExpectCell(const Cell& actual, const Cell& expected) {
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(actual.integer, expected.integer);
  EXPECT_EQ(actual.real, expected.real);
  EXPECT_EQ(actual.text, expected.text);
  EXPECT_EQ(actual.blob, expected.blob);
}

// m_rs is a member of the derived fixture. It is built after DaoFixture's m_db, which it is given,
// and destroyed before it.
class DaoRows : public DaoFixture {
 protected:
  void SetUp() override {
    DaoFixture::SetUp();
    m_db.Execute(kTypedTable);
    // Open takes the default type over a whole table, the only form the open test below accepts.
    m_rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [V]", 0);
  }
  CDaoRecordset m_rs{&m_db};
};

// Each case is one row: n and the one field the case sets. A refused value
// leaves its field empty and the row is still stored.
TEST_F(DaoRows, TextIsConvertedToEachTypeWithinItsLimits) {
  // A refused case expects what the field holds when never set: Null, or Int(0) for f_YesNO.
  struct Case {
    const char16_t* field;
    std::u16string text;
    long error;
    Cell stored;
  };
  // A one-char string holds the NUL. A literal such as u"a\0b" turned into std::u16string would
  // stop at the NUL.
  const std::u16string nul(1, u'\0');
  // Any nonzero yes/no number and "true" store -1; other words and empty text are refused. Integer
  // types take a sign and leading zeros but no exponent, decimals or inner space, and out-of-range
  // values give NumericOverflow. Float rounds to single precision (16777217 gives 16777216). Dates
  // need two-digit month and day, years 1 to 9999, one space before the time, and a lone time
  // falls on 1899-12-30. Binary needs "0x" and an even count of hex digits. Text and Memo keep
  // NUL, lone surrogates and BOMs unchanged.
  const Case cases[] = {
      {u"f_YesNO", u"-1", 0, Int(-1)},
      {u"f_YesNO", u"0", 0, Int(0)},
      {u"f_YesNO", u"1", 0, Int(-1)},
      {u"f_YesNO", u" True ", 0, Int(-1)},
      {u"f_YesNO", u"false", 0, Int(0)},
      {u"f_YesNO", u"yes", DaoErrorConversion, Int(0)},
      {u"f_YesNO", u"", DaoErrorConversion, Int(0)},
      {u"f_Byte", u"0", 0, Int(0)},
      {u"f_Byte", u"255", 0, Int(255)},
      {u"f_Byte", u"+007", 0, Int(7)},
      {u"f_Byte", u"256", DaoErrorNumericOverflow, Null()},
      {u"f_Byte", u"-1", DaoErrorNumericOverflow, Null()},
      {u"f_Byte", u"99999999999999999999999", DaoErrorNumericOverflow, Null()},
      {u"f_Byte", u"1e2", DaoErrorConversion, Null()},
      {u"f_Byte", u"- 1", DaoErrorConversion, Null()},
      {u"f_Integer", u"-32768", 0, Int(-32768)},
      {u"f_Integer", u"32767", 0, Int(32767)},
      {u"f_Integer", u"32768", DaoErrorNumericOverflow, Null()},
      {u"f_Integer", u"-32769", DaoErrorNumericOverflow, Null()},
      {u"f_Integer", u"1.0", DaoErrorConversion, Null()},
      {u"f_Long", u"-2147483648", 0, Int(-2147483648LL)},
      {u"f_Long", u"2147483647", 0, Int(2147483647)},
      {u"f_Long", u"2147483648", DaoErrorNumericOverflow, Null()},
      {u"f_Long", u"-9223372036854775809", DaoErrorNumericOverflow, Null()},
      // Currency is a number where the nearest double prints back with four
      // decimals as the exact value; otherwise its exact text.
      {u"f_Currency", u"1.5000", 0, Real(1.5)},
      {u"f_Currency", u"-1.5000", 0, Real(-1.5)},
      {u"f_Currency", u"0.0001", 0, Real(0.0001)},
      {u"f_Currency", u"-0.0000", 0, Real(0.0)},
      {u"f_Currency", u"12", 0, Real(12.0)},
      {u"f_Currency", u".25", 0, Real(0.25)},
      {u"f_Currency", u"1.50000", 0, Real(1.5)},
      {u"f_Currency", u"0000000000000000001.2500", 0, Real(1.25)},
      {u"f_Currency", u"309840983.0000", 0, Real(309840983.0)},
      {u"f_Currency", u"123456789012.3456", 0, Real(123456789012.3456)},
      {u"f_Currency", u"12345678901234.5678", 0, Text(u"12345678901234.5678")},
      {u"f_Currency", u"922337203685477.5807", 0, Text(u"922337203685477.5807")},
      {u"f_Currency", u"-922337203685477.5808", 0, Text(u"-922337203685477.5808")},
      {u"f_Currency", u"922337203685477.5808", DaoErrorNumericOverflow, Null()},
      {u"f_Currency", u"-922337203685477.5809", DaoErrorNumericOverflow, Null()},
      {u"f_Currency", u"1000000000000000", DaoErrorNumericOverflow, Null()},
      {u"f_Currency", u"1.00001", DaoErrorConversion, Null()},
      {u"f_Currency", u"$1.00", DaoErrorConversion, Null()},
      {u"f_Currency", u"1,000.00", DaoErrorConversion, Null()},
      {u"f_Currency", u".", DaoErrorConversion, Null()},
      // Decimal keeps every digit: an INTEGER without decimals where 64 bits
      // hold it, a REAL where the double prints back as the same decimals, else
      // the exact text.
      {u"f_Decimal", u"12345678901234567890123456789.123456789", 0, Text(u"12345678901234567890123456789.123456789")},
      {u"f_Decimal", u"-170141183460469231731687303715884105727", 0, Text(u"-170141183460469231731687303715884105727")},
      {u"f_Decimal", u"-999999999999999999", 0, Int(-999999999999999999LL)},
      {u"f_Decimal", u"1.50", 0, Real(1.5)},
      {u"f_Decimal", u" +007.0 ", 0, Real(7.0)},
      {u"f_Decimal", u"-0.000", 0, Real(0.0)},
      {u"f_Decimal", u"-0.001", 0, Real(-0.001)},
      {u"f_Decimal", u".5", 0, Real(0.5)},
      {u"f_Decimal", u"5.", 0, Int(5)},
      {u"f_Decimal", u"0", 0, Int(0)},
      {u"f_Decimal", u"0.1234567890123456789", 0, Text(u"0.1234567890123456789")},
      {u"f_Decimal", u".", DaoErrorConversion, Null()},
      {u"f_Decimal", u"1e5", DaoErrorConversion, Null()},
      {u"f_Decimal", u"1.2.3", DaoErrorConversion, Null()},
      {u"f_Decimal", u"--1", DaoErrorConversion, Null()},
      {u"f_Decimal", u"", DaoErrorConversion, Null()},
      {u"f_float", u"1.500000", 0, Real(1.5)},
      {u"f_float", u"0.1", 0, Real(static_cast<double>(0.1f))},
      {u"f_float", u"16777217", 0, Real(16777216.0)},
      {u"f_float", u"123456789.000000", 0, Real(123456792.0)},
      {u"f_float", u"3.40282347e38", 0, Real(static_cast<double>(FLT_MAX))},
      {u"f_float", u"3.5e38", DaoErrorNumericOverflow, Null()},
      {u"f_float", u"nan", DaoErrorConversion, Null()},
      {u"f_float", u"inf", DaoErrorConversion, Null()},
      {u"f_float", u"0x1p3", DaoErrorConversion, Null()},
      {u"f_float", u"1,5", DaoErrorConversion, Null()},
      {u"f_double", u"3.141592653589793", 0, Real(3.141592653589793)},
      {u"f_double", u"-0.1", 0, Real(-0.1)},
      {u"f_double", u"1.7976931348623157e308", 0, Real(DBL_MAX)},
      {u"f_double", u"2.2250738585072014e-308", 0, Real(DBL_MIN)},
      {u"f_double", u"1e309", DaoErrorNumericOverflow, Null()},
      {u"f_double", u"-nan", DaoErrorConversion, Null()},
      {u"f_date", u"03/07/2021", 0, Text(u"2021-03-07 00:00:00")},
      {u"f_date", u"12:00:00", 0, Text(u"1899-12-30 12:00:00")},
      {u"f_date", u"12/31/1899 06:00:00", 0, Text(u"1899-12-31 06:00:00")},
      {u"f_date", u"02/29/2000 23:59:59", 0, Text(u"2000-02-29 23:59:59")},
      {u"f_date", u"03/07/1", 0, Text(u"0001-03-07 00:00:00")},
      {u"f_date", u"12/31/9999 23:59:59", 0, Text(u"9999-12-31 23:59:59")},
      {u"f_date", u"02/29/1900", DaoErrorConversion, Null()},
      {u"f_date", u"04/31/2020", DaoErrorConversion, Null()},
      {u"f_date", u"13/01/2020", DaoErrorConversion, Null()},
      {u"f_date", u"00/10/2020", DaoErrorConversion, Null()},
      {u"f_date", u"01/01/10000", DaoErrorConversion, Null()},
      {u"f_date", u"01/01/0", DaoErrorConversion, Null()},
      {u"f_date", u"24:00:00", DaoErrorConversion, Null()},
      {u"f_date", u"12:60:00", DaoErrorConversion, Null()},
      {u"f_date", u"3/7/2021", DaoErrorConversion, Null()},
      {u"f_date", u"2021-03-07", DaoErrorConversion, Null()},
      {u"f_date", u"03/07/2021  12:00:00", DaoErrorConversion, Null()},
      {u"f_binary", u"0x0AFF", 0, Blob({0x0A, 0xFF})},
      {u"f_binary", u"0x0aff", 0, Blob({0x0A, 0xFF})},
      {u"f_binary", u"0x", 0, Blob({})},
      {u"f_binary", u"0xABC", DaoErrorConversion, Null()},
      {u"f_binary", u"0xZZ", DaoErrorConversion, Null()},
      {u"f_binary", u"0AFF", DaoErrorConversion, Null()},
      {u"f_OleObject", u"0x00FF00", 0, Blob({0x00, 0xFF, 0x00})},
      {u"f_text", u"00123", 0, Text(u"00123")},
      {u"f_text", u"", 0, Text(u"")},
      {u"f_text", u"a" + nul + u"b\xD800z\uFEFF", 0, Text(u"a" + nul + u"b\xD800z\uFEFF")},
      {u"f_text", u"\uFEFFbom first", 0, Text(u"\uFEFFbom first")},
      {u"f_text", u"\uFFFEswapped bom first", 0, Text(u"\uFFFEswapped bom first")},
      {u"f_text", u"\uFEFF", 0, Text(u"\uFEFF")},
      {u"f_text", u"\uFEFF\uFEFF", 0, Text(u"\uFEFF\uFEFF")},
      {u"f_text", u"nonchars \uFFFE\uFFFF", 0, Text(u"nonchars \uFFFE\uFFFF")},
      {u"f_Memo", u"00123", 0, Text(u"00123")},
      {u"f_Memo", u"1e5", 0, Text(u"1e5")},
      {u"f_Memo", u"\U0001F600 \xDC00", 0, Text(u"\U0001F600 \xDC00")},
  };
  // Each case adds one row with its index as n, then tries its value. Update runs even after a
  // refusal, so every case leaves a row.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    m_rs.AddNew();
    m_rs.SetFieldValue(u"n", U16(std::to_string(n++)));
    // Only the tested field's error is checked; setting n is expected to succeed.
    EXPECT_EQ(ErrorOf([&] { m_rs.SetFieldValue(c.field, c.text); }), c.error);
    m_rs.Update();
  }
  // Close commits the pending rows before the file is read directly.
  m_rs.Close();

  auto& file = File();
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Each char16_t is narrowed to char; this keeps the name only because every field name is
    // ASCII.
    const std::string field(c.field, c.field + std::char_traits<char16_t>::length(c.field));
    // The name is double-quoted so it is read as a column name.
    ExpectCell(file.Value("SELECT \"" + field + "\" FROM V WHERE n = " + std::to_string(n)), c.stored);
    // A yes/no never set reads 0.
    if (field != "f_YesNO") ExpectCell(file.Value("SELECT f_YesNO FROM V WHERE n = " + std::to_string(n)), Int(0));
    ++n;
  }
  // The row count equals the case count, so refused values did not drop their rows.
  EXPECT_EQ(file.Count("SELECT count(*) FROM V"), n);
}

// Each value is printed with printf, set as text, and must read back as the very same double.
// "%.9g" for single and "%.17g" for double give enough digits for that.
TEST_F(DaoRows, NumbersPrintedWithEnoughDigitsComeBackExactly) {
  struct Case {
    const char16_t* field;
    const char* format;
    double value;  // for float, a float's value
  };
  const Case cases[] = {
      {u"f_float", "%.9g", 0.1f},
      {u"f_float", "%.9g", -1.0e-38f},
      {u"f_float", "%.9g", 3.4028235e38f},
      {u"f_float", "%.9g", 1.0e-45f},  // the smallest subnormal
      {u"f_float", "%.9g", 16777215.0f},
      {u"f_float", "%f", 1.5f},
      {u"f_double", "%.17g", 0.1},
      {u"f_double", "%.17g", -1.0e-300},
      {u"f_double", "%.17g", 4.9e-324},
      {u"f_double", "%.17g", 2.0 / 3.0},
      {u"f_double", "%.17g", 1.7976931348623157e308},
      // "%lf" keeps six decimals: values it prints whole come back.
      {u"f_double", "%lf", 1.7976931348623157e308},
      {u"f_double", "%lf", 1e300},
      {u"f_double", "%lf", -123456789.125},
  };
  int n = 0;
  for (const Case& c : cases) {
    // 512 bytes hold "%lf" of DBL_MAX: 309 integer digits, a point and six decimals.
    char text[512];
    // Float values reach snprintf promoted to double. Each is a float's exact value, so nothing is
    // lost before printing.
    std::snprintf(text, sizeof text, c.format, c.value);
    m_rs.AddNew();
    m_rs.SetFieldValue(u"n", U16(std::to_string(n++)));
    m_rs.SetFieldValue(c.field, U16(text));
    m_rs.Update();
  }
  m_rs.Close();
  auto& file = File();
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string field(c.field, c.field + std::char_traits<char16_t>::length(c.field));
    ExpectCell(file.Value("SELECT " + field + " FROM V WHERE n = " + std::to_string(n++)), Real(c.value));
  }
}

// Only integer is set; kind keeps its default.
DaoTypedValue TypedInteger(std::int64_t v) {
  DaoTypedValue t;
  t.integer = v;
  return t;
}
DaoTypedValue TypedReal(double v) {
  DaoTypedValue t;
  t.kind = DaoTypedValue::Kind::Real;
  t.real = v;
  return t;
}
// The value is ±magnitude / 10^scale; e.g. (true, 15000, 4) pairs with the text "-1.5000".
DaoTypedValue TypedScaled(bool negative, unsigned __int128 magnitude, std::int32_t scale) {
  DaoTypedValue t;
  t.kind = DaoTypedValue::Kind::Scaled;
  t.negative = negative;
  t.magnitude = magnitude;
  t.scale = scale;
  return t;
}
// Fields are not checked here, so impossible dates such as 2020-04-31 can be built for the refusal
// cases.
DaoTypedValue TypedDate(int year, int month, int day, int hour, int minute, int second) {
  DaoTypedValue t;
  t.kind = DaoTypedValue::Kind::Date;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// Each case is two rows: the typed value, and the text the reader writes for
// the same value. Both store the same cell (type and value) or are refused with
// the same error; the typed forms without a text of the same value give their
// own error.
TEST_F(DaoRows, ATypedValueIsStoredAsItsTextIs) {
  // Each case pairs a typed value with the text of the same value. A null text means no such text
  // exists, and the typed error is compared with error directly.
  struct Case {
    const char16_t* field;
    DaoTypedValue typed;
    const char16_t* text;  // nullptr: refused with `error`
    long error = 0;
  };
  // max128 is 2^127-1, the largest signed 128-bit value. top63 is 2^63, so top63-1 with scale 4 is
  // 922337203685477.5807 and top63+1 goes one past the negative limit.
  const unsigned __int128 max128 = ~static_cast<unsigned __int128>(0) >> 1;
  const unsigned __int128 top63 = static_cast<unsigned __int128>(1) << 63;
  // Cases where the text is refused (256 into Byte, 1.00001 into Currency, 02/29/1900) check that
  // the typed form is refused with the same error. A date into Long, a real into Currency or a
  // date, scale 40, and integers into text or binary have no text form and must give Conversion.
  const Case cases[] = {
      {u"f_YesNO", TypedInteger(-1), u"-1"},
      {u"f_YesNO", TypedInteger(0), u"0"},
      {u"f_YesNO", TypedInteger(7), u"7"},
      {u"f_Byte", TypedInteger(255), u"255"},
      {u"f_Byte", TypedInteger(256), u"256"},
      {u"f_Byte", TypedInteger(-1), u"-1"},
      {u"f_Integer", TypedInteger(-32768), u"-32768"},
      {u"f_Integer", TypedInteger(32768), u"32768"},
      {u"f_Long", TypedInteger(-2147483648LL), u"-2147483648"},
      {u"f_Long", TypedInteger(2147483647), u"2147483647"},
      {u"f_Long", TypedInteger(2147483648LL), u"2147483648"},
      {u"f_Long", TypedScaled(false, 15, 1), u"1.5"},
      {u"f_Long", TypedDate(2021, 3, 7, 0, 0, 0), nullptr, DaoErrorConversion},
      // Currency: a REAL where %.4f of the double reads back as the same digits,
      // else the exact text.
      {u"f_Currency", TypedScaled(true, 15000, 4), u"-1.5000"},
      {u"f_Currency", TypedScaled(true, 0, 4), u"-0.0000"},
      {u"f_Currency", TypedScaled(false, 1, 4), u"0.0001"},
      {u"f_Currency", TypedScaled(false, 1234567890123456ULL, 4), u"123456789012.3456"},
      {u"f_Currency", TypedScaled(false, 123456789012345678ULL, 4), u"12345678901234.5678"},
      {u"f_Currency", TypedScaled(false, top63 - 1, 4), u"922337203685477.5807"},
      {u"f_Currency", TypedScaled(true, top63, 4), u"-922337203685477.5808"},
      {u"f_Currency", TypedScaled(false, top63, 4), u"922337203685477.5808"},
      {u"f_Currency", TypedScaled(true, top63 + 1, 4), u"-922337203685477.5809"},
      {u"f_Currency", TypedScaled(false, 150000, 5), u"1.50000"},
      {u"f_Currency", TypedScaled(false, 100001, 5), u"1.00001"},
      {u"f_Currency", TypedScaled(false, 12, 0), u"12"},
      {u"f_Currency", TypedScaled(false, 1000000000000000ULL, 0), u"1000000000000000"},
      {u"f_Currency", TypedInteger(-12), u"-12"},
      {u"f_Currency", TypedReal(1.5), nullptr, DaoErrorConversion},
      // Decimal: an INTEGER without decimals where 64 bits hold it, a REAL under
      // the same read-back check, else the exact text.
      {u"f_Decimal", TypedScaled(false, 150, 2), u"1.50"},
      {u"f_Decimal", TypedScaled(true, 0, 3), u"-0.000"},
      {u"f_Decimal", TypedScaled(true, 1, 3), u"-0.001"},
      {u"f_Decimal", TypedScaled(true, 999999999999999999ULL, 0), u"-999999999999999999"},
      {u"f_Decimal", TypedScaled(false, 1000000000000000000ULL, 0), u"1000000000000000000"},
      {u"f_Decimal", TypedScaled(true, max128, 0), u"-170141183460469231731687303715884105727"},
      {u"f_Decimal", TypedScaled(false, max128, 38), u"1.70141183460469231731687303715884105727"},
      {u"f_Decimal", TypedScaled(false, 1234567890123456789ULL, 19), u"0.1234567890123456789"},
      {u"f_Decimal", TypedScaled(false, 0, 0), u"0"},
      {u"f_Decimal", TypedScaled(false, 1, 40), nullptr, DaoErrorConversion},
      {u"f_Decimal", TypedInteger(-5), u"-5"},
      // Single and double: the value itself, a single rounded once.
      {u"f_float", TypedReal(1.5), u"1.5"},
      {u"f_float", TypedReal(static_cast<double>(0.1f)), u"0.1"},
      {u"f_float", TypedReal(0.1), u"0.1"},
      {u"f_float", TypedReal(static_cast<double>(FLT_MAX)), u"3.4028235e38"},
      {u"f_float", TypedReal(3.5e38), u"3.5e38"},
      {u"f_float", TypedReal(1.0e-45), u"1e-45"},
      {u"f_float", TypedInteger(16777217), u"16777217"},
      {u"f_float", TypedReal(std::numeric_limits<double>::quiet_NaN()), u"nan"},
      {u"f_double", TypedReal(DBL_MAX), u"1.7976931348623157e308"},
      {u"f_double", TypedReal(-0.1), u"-0.1"},
      {u"f_double", TypedReal(5e-324), u"5e-324"},
      {u"f_double", TypedReal(-std::numeric_limits<double>::infinity()), u"-inf"},
      {u"f_double", TypedInteger(-3), u"-3"},
      // Dates: "YYYY-MM-DD HH:MM:SS" text.
      {u"f_date", TypedDate(2021, 3, 7, 0, 0, 0), u"03/07/2021"},
      {u"f_date", TypedDate(1899, 12, 30, 12, 0, 0), u"12:00:00"},
      {u"f_date", TypedDate(1899, 12, 29, 6, 0, 0), u"12/29/1899 06:00:00"},
      {u"f_date", TypedDate(1, 1, 1, 0, 0, 0), u"01/01/0001"},
      {u"f_date", TypedDate(9999, 12, 31, 23, 59, 59), u"12/31/9999 23:59:59"},
      {u"f_date", TypedDate(2000, 2, 29, 0, 0, 0), u"02/29/2000"},
      {u"f_date", TypedDate(1900, 2, 29, 0, 0, 0), u"02/29/1900"},
      {u"f_date", TypedDate(2020, 4, 31, 0, 0, 0), u"04/31/2020"},
      {u"f_date", TypedDate(2020, 1, 1, 24, 0, 0), u"01/01/2020 24:00:00"},
      {u"f_date", TypedDate(10000, 1, 1, 0, 0, 0), u"01/01/10000"},
      {u"f_date", TypedDate(0, 1, 1, 0, 0, 0), u"01/01/0"},
      {u"f_date", TypedReal(44262.0), nullptr, DaoErrorConversion},
      {u"f_text", TypedInteger(1), nullptr, DaoErrorConversion},
      {u"f_binary", TypedInteger(1), nullptr, DaoErrorConversion},
  };
  // Case k writes rows 2k (typed) and 2k+1 (text). The second row starts with AddNew even when the
  // first value was refused.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    m_rs.AddNew();
    m_rs.SetFieldValue(u"n", U16(std::to_string(n++)));
    // The typed error is captured so the text form can be compared against it rather than against
    // a fixed code.
    const long typedError = ErrorOf([&] { m_rs.SetFieldValue(c.field, c.typed); });
    m_rs.Update();
    m_rs.AddNew();
    m_rs.SetFieldValue(u"n", U16(std::to_string(n++)));
    if (c.text != nullptr) {
      // Both refused and accepted values must agree between the two forms.
      EXPECT_EQ(typedError, ErrorOf([&] { m_rs.SetFieldValue(c.field, std::u16string_view(c.text)); }));
    } else {
      EXPECT_EQ(typedError, c.error);
    }
    m_rs.Update();
  }
  m_rs.Close();

  auto& file = File();
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string field(c.field, c.field + std::char_traits<char16_t>::length(c.field));
    const std::string select = "SELECT \"" + field + "\" FROM V WHERE n = ";
    // The two rows of a case are read in the order they were written, and compared with each other
    // rather than with a fixed cell.
    const Cell typed = file.Value(select + std::to_string(n++));
    const Cell text = file.Value(select + std::to_string(n++));
    ExpectCell(typed, text);
  }
}

TEST_F(DaoRows, BytesAreStoredExactlyInBinaryAndOleFieldsOnly) {
  // all covers every byte value. large is 1 MiB of a repeating pattern. zeros checks that zero
  // bytes are stored in full and not cut short.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> large(1 << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  const std::vector<std::uint8_t> zeros(17, 0);

  // values[i] is written to row n = i, which the read-back loop relies on.
  const std::vector<std::uint8_t>* values[] = {&all, &large, &zeros};
  int n = 0;
  for (const auto* bytes : values) {
    m_rs.AddNew();
    m_rs.SetFieldValue(u"n", U16(std::to_string(n++)));
    m_rs.SetFieldValue(u"f_OleObject", std::span<const std::uint8_t>(*bytes));
    m_rs.SetFieldValue(u"f_binary", std::span<const std::uint8_t>(*bytes));
    // Bytes are refused with Conversion by every other type tried, so f_text stays unset.
    for (const char16_t* other : {u"f_text", u"f_Memo", u"f_Long", u"f_YesNO", u"f_date", u"f_Currency"}) {
      EXPECT_EQ(ErrorOf([&] { m_rs.SetFieldValue(other, std::span<const std::uint8_t>(*bytes)); }), DaoErrorConversion);
    }
    m_rs.Update();
  }
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"3");
  // An empty span on row 3 checks that zero bytes are stored as a value.
  m_rs.SetFieldValue(u"f_OleObject", std::span<const std::uint8_t>());
  m_rs.Update();
  m_rs.Close();

  auto& file = File();
  for (int i = 0; i < 3; ++i) {
    const auto rows = file.Rows("SELECT f_OleObject, f_binary, f_text FROM V WHERE n = " + std::to_string(i));
    ASSERT_EQ(rows.size(), 1u);
    ExpectCell(rows[0][0], Blob(*values[i]));
    ExpectCell(rows[0][1], Blob(*values[i]));
    // f_text is NULL because the bytes set on it above were all refused.
    ExpectCell(rows[0][2], Null());
  }
  // Zero bytes are a value, not a null.
  ExpectCell(file.Value("SELECT f_OleObject FROM V WHERE n = 3"), Blob({}));
}

TEST_F(DaoRows, APendingRecordIsDroppedAtTheNextAddNewAndAtClose) {
  // This record never gets Update. The next AddNew drops it, so n=1 is never stored.
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"1");
  m_rs.SetFieldValue(u"f_text", u"dropped at AddNew");
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"2");
  m_rs.Update();
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"3");
  m_rs.SetFieldValue(u"f_text", u"dropped at Close");
  // The record with n=3 is still pending here and is dropped by Close.
  m_rs.Close();
  EXPECT_FALSE(m_rs.IsOpen());

  // Reopened: a record refused at Update is dropped at the next AddNew.
  m_rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM V;");
  // The key is added through the database while the recordset is open, so n=2 now clashes.
  m_db.Execute(u"ALTER TABLE V ADD PRIMARY KEY (n)");
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"2");
  m_rs.SetFieldValue(u"f_text", u"duplicate key");
  // The refused record stays pending until the next AddNew drops it.
  EXPECT_EQ(ErrorOf([&] { m_rs.Update(); }), DaoErrorDuplicateValues);
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"4");
  m_rs.Update();
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"5");
  m_db.Close();  // closes the recordset, dropping its pending record

  auto& file = File();
  const auto rows = file.Rows("SELECT n, f_text FROM V ORDER BY n");
  ASSERT_EQ(rows.size(), 2u);
  // Only n=2 and n=4 remain. Row 2's f_text is NULL because its record never set one.
  ExpectCell(rows[0][0], Int(2));
  ExpectCell(rows[0][1], Null());
  ExpectCell(rows[1][0], Int(4));
}

// Rows marked deleted are still stored in V and are listed in MSysDeletedRows by table name and
// rowid.
TEST_F(DaoRows, RowsMarkedDeletedAreListedAndNumbersKeptAsTextAreCounted) {
  const struct {
    const char16_t* n;
    const char16_t* currency;
    const char16_t* decimal;
    bool deleted;
  } kRows[] = {
      {u"1", u"32.3800", u"1.50", false},
      {u"2", u"12345678901234.5678", u"0.1234567890123456789", true},
      {u"3", u"-23.0000", u"12345678901234567890123", false},
      {u"4", u"-1.1000", u"7", true},
  };
  for (const auto& row : kRows) {
    m_rs.AddNew();
    // The mark is set before any value and belongs to the pending record; here Update stores it
    // along with the row.
    if (row.deleted) m_rs.MarkDeleted();
    m_rs.SetFieldValue(u"n", row.n);
    m_rs.SetFieldValue(u"f_Currency", row.currency);
    m_rs.SetFieldValue(u"f_Decimal", row.decimal);
    m_rs.Update();
  }
  // A mark does not outlive its record.
  m_rs.AddNew();
  // This marked record is dropped by the next AddNew without being stored, so row 5 is stored
  // unmarked.
  m_rs.MarkDeleted();
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"5");
  m_rs.Update();
  // Values kept as exact text are counted, marked rows included, by field name ignoring case.
  // Currency has one (row 2). Decimal has two: row 2's nineteen decimals and row 3's integer too
  // large for 64 bits.
  EXPECT_EQ(m_rs.ExactTextValues(u"f_Currency"), 1);
  EXPECT_EQ(m_rs.ExactTextValues(u"F_DECIMAL"), 2);
  EXPECT_EQ(m_rs.ExactTextValues(u"f_text"), 0);
  m_rs.Close();

  auto& file = File();
  const auto deleted =
      file.Rows("SELECT n FROM V WHERE rowid IN (SELECT RowId FROM MSysDeletedRows WHERE TableName = 'V') ORDER BY n");
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0][0].integer, 2);
  EXPECT_EQ(deleted[1][0].integer, 4);
  EXPECT_EQ(file.Count("SELECT count(*) FROM V WHERE rowid NOT IN (SELECT RowId FROM MSysDeletedRows WHERE "
                       "TableName = 'V')"),
            3);
  // The numbers compare, sort and add up as numbers.
  EXPECT_EQ(file.Count("SELECT count(*) FROM V WHERE f_Currency > 100"), 1);  // the text sorts above numbers
  // Row 5 has no currency, so typeof filters it out with the text row. The REAL rows sort -23,
  // -1.1, 32.38, i.e. rows 3, 4, 1.
  const auto ordered = file.Rows("SELECT n FROM V WHERE typeof(f_Currency) = 'real' ORDER BY f_Currency");
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0][0].integer, 3);
  EXPECT_EQ(ordered[1][0].integer, 4);
  EXPECT_EQ(ordered[2][0].integer, 1);
  // "%.4f" of the stored double prints back the four-decimal text that was given.
  EXPECT_EQ(file.Value("SELECT printf('%.4f', f_Currency) FROM V WHERE n = 1").text, u"32.3800");
}

// "N", "F_MEMO" and "f_long" each match their fields ignoring case, but the prefix "f_Lon" matches
// nothing.
TEST_F(DaoRows, FieldsAreFoundByNameIgnoringCaseAndARefusedValueKeepsTheLastOne) {
  m_rs.AddNew();
  m_rs.SetFieldValue(u"N", u"1");
  m_rs.SetFieldValue(u"F_MEMO", u"by another case");
  m_rs.SetFieldValue(u"f_long", u"5");
  // The refused "five" leaves the earlier 5 in place, as the read-back shows.
  EXPECT_EQ(ErrorOf([&] { m_rs.SetFieldValue(u"f_Long", u"five"); }), DaoErrorConversion);
  EXPECT_EQ(ErrorOf([&] { m_rs.SetFieldValue(u"missing", u"x"); }), DaoErrorItemNotFound);
  EXPECT_EQ(ErrorOf([&] { m_rs.SetFieldValue(u"f_Lon", u"x"); }), DaoErrorItemNotFound);
  m_rs.Update();
  // Update ends the record: the next value or Update needs AddNew.
  EXPECT_EQ(ErrorOf([&] { m_rs.SetFieldValue(u"n", u"2"); }), DaoErrorUpdateWithoutAddNew);
  EXPECT_EQ(ErrorOf([&] { m_rs.Update(); }), DaoErrorUpdateWithoutAddNew);
  m_rs.Close();

  // Only one row exists, since the later SetFieldValue and Update were refused.
  const auto rows = File().Rows("SELECT n, f_Memo, f_Long FROM V");
  ASSERT_EQ(rows.size(), 1u);
  ExpectCell(rows[0][0], Int(1));
  ExpectCell(rows[0][1], Text(u"by another case"));
  ExpectCell(rows[0][2], Int(5));
}

// Only the default type or dbOpenDynaset over "SELECT * FROM [table]" is accepted. Keyword and
// name case do not matter, and a final ";" is allowed. A column list, WHERE, a second statement,
// an unbracketed name with a space, another type, or a nonzero options value is refused.
TEST_F(DaoFixture, RecordsetOpenTakesOnlyADynasetOverOneWholeTable) {
  m_db.Execute(u"Create TABLE  [Order Details]([a] text)");
  CDaoRecordset rs(&m_db);
  struct Case {
    int type;
    std::u16string sql;
    int options;
    long error;
  };
  const Case cases[] = {
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Order Details]", 0, 0},
      {dbOpenDynaset, u"select * from [ORDER DETAILS];", 0, 0},
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Missing]", 0, DaoErrorInputTableNotFound},
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT a FROM [Order Details]", 0, DaoErrorNotSupported},
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Order Details] WHERE a = 1", 0, DaoErrorNotSupported},
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Order Details]; SELECT * FROM x", 0, DaoErrorNotSupported},
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM Order Details", 0, DaoErrorNotSupported},
      {1, u"SELECT * FROM [Order Details]", 0, DaoErrorNotSupported},
      {AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Order Details]", 8, DaoErrorInvalidArgument},
  };
  for (const Case& c : cases) {
    // The same recordset is reused. The second case opens it while it is already open, and a
    // refused Open leaves it closed even after a successful one.
    EXPECT_EQ(ErrorOf([&] { rs.Open(c.type, c.sql, c.options); }), c.error);
    EXPECT_EQ(rs.IsOpen(), c.error == 0);
  }
}

// Rows are committed every kDaoRowsPerCommit rows and at Close: another
// connection sees the committed ones while the recordset is still open.
TEST_F(DaoRows, RowsAreCommittedInBatchesAndAtClose) {
  // Two full batches are committed during the loop and three rows stay uncommitted.
  const int rows = 2 * kDaoRowsPerCommit + 3;
  for (int i = 0; i < rows; ++i) {
    m_rs.AddNew();
    m_rs.SetFieldValue(u"n", U16(std::to_string(i)));
    m_rs.SetFieldValue(u"f_text", u"row");
    m_rs.Update();
  }
  {
    // A second connection, closed at the end of its block, sees only the committed batches while
    // m_rs is open.
    SqliteFile reader(m_path);
    EXPECT_EQ(reader.Count("SELECT count(*) FROM V"), 2 * kDaoRowsPerCommit);
  }
  m_rs.Close();
  {
    SqliteFile reader(m_path);
    EXPECT_EQ(reader.Count("SELECT count(*) FROM V"), rows);
  }
  // A statement commits the rows before it runs.
  m_rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [V]");
  m_rs.AddNew();
  m_rs.SetFieldValue(u"n", u"-1");
  m_rs.Update();
  m_db.Execute(u"CREATE INDEX ix ON V (n)");
  {
    SqliteFile reader(m_path);
    EXPECT_EQ(reader.Count("SELECT count(*) FROM V"), rows + 1);
  }
}

}  // namespace
}  // namespace daotest
