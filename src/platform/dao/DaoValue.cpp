#include "platform/dao/DaoValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/dao/Dao.h"
#include "platform/dao/DaoText.h"

namespace daoimpl {
namespace {

struct TypeWord {
  std::string_view word;
  FieldType type;
};

constexpr TypeWord kTypeWords[] = {
    {"YesNO", FieldType::YesNo},     {"Byte", FieldType::Byte},           {"Integer", FieldType::Integer},
    {"Long", FieldType::Long},       {"Currency", FieldType::Currency},   {"float", FieldType::Single},
    {"double", FieldType::Double},   {"date", FieldType::Date},           {"binary", FieldType::Binary},
    {"text", FieldType::Text},       {"OleObject", FieldType::OleObject}, {"Memo", FieldType::Memo},
    {"Decimal", FieldType::Decimal},
};

[[noreturn]] void ConversionError() { throw CDaoException(DaoErrorConversion, u"Data type conversion error."); }
[[noreturn]] void Overflow() { throw CDaoException(DaoErrorNumericOverflow, u"Numeric field overflow."); }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// [+|-]digits. Values beyond the 64-bit range saturate (the callers' range
// checks refuse them).
bool ParseInteger(std::u16string_view s, std::int64_t& value) {
  bool negative = false;
  if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
    negative = s.front() == u'-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::uint64_t magnitude = 0;
  constexpr std::uint64_t kCap = std::uint64_t{1} << 63;
  for (const char16_t c : s) {
    if (!IsDigit(c)) return false;
    magnitude = magnitude > kCap / 10 ? kCap + 1 : magnitude * 10 + (c - u'0');
  }
  if (negative) {
    value = magnitude >= kCap ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  } else {
    value = magnitude >= kCap ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
  }
  return true;
}

void SetInteger(FieldValue& out, std::int64_t v) {
  out.kind = FieldValue::Kind::Integer;
  out.integer = v;
}

void ConvertRanged(std::u16string_view text, std::int64_t low, std::int64_t high, FieldValue& out) {
  std::int64_t v = 0;
  if (!ParseInteger(Trim(text), v)) ConversionError();
  if (v < low || v > high) Overflow();
  SetInteger(out, v);
}

void ConvertYesNo(std::u16string_view text, FieldValue& out) {
  text = Trim(text);
  std::int64_t v = 0;
  if (ParseInteger(text, v)) {
    SetInteger(out, v != 0 ? -1 : 0);
  } else if (EqualsKeyword(text, "True")) {
    SetInteger(out, -1);
  } else if (EqualsKeyword(text, "False")) {
    SetInteger(out, 0);
  } else {
    ConversionError();
  }
}

// The parts of [+|-]digits[.digits] (".5" and "5." too): the sign, the whole
// part without leading zeros, the decimals as written. 3421 for another form.
struct DecimalText {
  bool negative = false;
  bool zero = true;  // every digit is 0
  std::u16string_view whole;
  std::u16string_view decimals;
};

DecimalText SplitDecimal(std::u16string_view text) {
  DecimalText d;
  std::u16string_view s = Trim(text);
  if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
    d.negative = s.front() == u'-';
    s.remove_prefix(1);
  }
  const std::size_t point = s.find(u'.');
  d.whole = s.substr(0, point);
  d.decimals = point == std::u16string_view::npos ? std::u16string_view() : s.substr(point + 1);
  if (d.whole.empty() && d.decimals.empty()) ConversionError();
  for (const std::u16string_view part : {d.whole, d.decimals}) {
    for (const char16_t c : part) {
      if (!IsDigit(c)) ConversionError();
      if (c != u'0') d.zero = false;
    }
  }
  while (!d.whole.empty() && d.whole.front() == u'0') d.whole.remove_prefix(1);
  return d;
}

// A decimal number's exact text (ASCII, no leading zeros, "-" only before a
// value that is not zero, `decimals` digits after the point) as a REAL when the
// double nearest to it reads back as that same text with that many decimals;
// otherwise as the text itself, so that no digit is lost.
void StoreExactNumber(std::string_view ascii, std::size_t decimals, FieldValue& out) {
  if (ascii.size() < 64 && decimals <= 30) {
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::fixed);
    if (ec == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(value)) {
      if (value == 0) value = 0.0;  // no negative zero
      std::array<char, 400> back{};
      const auto written = std::to_chars(back.data(), back.data() + back.size(), value, std::chars_format::fixed,
                                         static_cast<int>(decimals));
      if (written.ec == std::errc() && std::string_view(back.data(), written.ptr) == ascii) {
        out.kind = FieldValue::Kind::Real;
        out.real = value;
        return;
      }
    }
  }
  out.kind = FieldValue::Kind::Text;
  out.text.assign(ascii.begin(), ascii.end());
}

void StoreExactNumber(const std::u16string& text, std::size_t decimals, FieldValue& out) {
  std::string ascii(text.size(), ' ');
  for (std::size_t i = 0; i < text.size(); ++i) ascii[i] = static_cast<char>(text[i]);
  StoreExactNumber(std::string_view(ascii), decimals, out);
}

// [+|-]digits[.digits], at most four decimals that are not zero; its exact
// value with four decimals, as a number where a double holds it exactly.
void ConvertCurrency(std::u16string_view text, FieldValue& out) {
  const DecimalText d = SplitDecimal(text);
  for (std::size_t i = 4; i < d.decimals.size(); ++i) {
    if (d.decimals[i] != u'0') ConversionError();
  }
  if (d.whole.size() > 15) Overflow();
  std::uint64_t units = 0;
  for (const char16_t c : d.whole) units = units * 10 + (c - u'0');
  for (std::size_t i = 0; i < 4; ++i) units = units * 10 + (i < d.decimals.size() ? d.decimals[i] - u'0' : 0);
  constexpr std::uint64_t kMaxPositive = 9223372036854775807ull;
  if (units > kMaxPositive + (d.negative ? 1 : 0)) Overflow();

  // Digits written from the last: four decimals, the point, the whole part.
  const bool minus = d.negative && units != 0;
  char16_t digits[24];
  std::size_t start = sizeof digits / sizeof digits[0];
  for (int i = 0; i < 4; ++i, units /= 10) digits[--start] = static_cast<char16_t>(u'0' + units % 10);
  digits[--start] = u'.';
  do {
    digits[--start] = static_cast<char16_t>(u'0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (minus) digits[--start] = u'-';
  StoreExactNumber(std::u16string(digits + start, digits + sizeof digits / sizeof digits[0]), 4, out);
}

// [+|-]digits[.digits], every digit kept: the exact text is the whole part
// without leading zeros ("0" when it has none), the decimals as given, "-" only
// before a value that is not zero. Without decimals it is an INTEGER where 64
// bits hold it; otherwise a REAL where a double holds it exactly; else the text.
void ConvertDecimal(std::u16string_view text, FieldValue& out) {
  const DecimalText d = SplitDecimal(text);
  std::u16string exact;
  if (d.negative && !d.zero) exact.push_back(u'-');
  if (d.whole.empty()) {
    exact.push_back(u'0');
  } else {
    exact.append(d.whole);
  }
  if (d.decimals.empty() && d.whole.size() <= 18) {
    std::int64_t v = 0;
    for (const char16_t c : d.whole) v = v * 10 + (c - u'0');
    SetInteger(out, d.negative ? -v : v);
    return;
  }
  if (!d.decimals.empty()) {
    exact.push_back(u'.');
    exact.append(d.decimals);
  }
  StoreExactNumber(exact, d.decimals.size(), out);
}

// A decimal number as strtod reads it in the "C" locale, without hexadecimal,
// infinity and NaN; T is float or double.
template <typename T>
void ConvertReal(std::u16string_view text, FieldValue& out) {
  std::u16string_view s = Trim(text);
  if (!s.empty() && s.front() == u'+') s.remove_prefix(1);
  if (s.empty()) ConversionError();
  // "%lf" of the largest double is 317 characters.
  char small[400];
  std::string large;
  char* buffer = small;
  if (s.size() > sizeof small) {
    large.resize(s.size());
    buffer = large.data();
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (!(IsDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'-' || c == u'+')) ConversionError();
    buffer[i] = static_cast<char>(c);
  }
  T value{};
  const auto [end, ec] = std::from_chars(buffer, buffer + s.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) Overflow();
  if (ec != std::errc() || end != buffer + s.size() || !std::isfinite(value)) ConversionError();
  out.kind = FieldValue::Kind::Real;
  out.real = static_cast<double>(value);
}

// Reads exactly n digits at s[pos...] into value.
bool Digits(std::u16string_view s, std::size_t pos, std::size_t n, int& value) {
  if (pos + n > s.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!IsDigit(s[i])) return false;
    value = value * 10 + (s[i] - u'0');
  }
  return true;
}

bool ParseDate(std::u16string_view s, int& year, int& month, int& day) {
  if (s.size() < 7 || s[2] != u'/' || s[5] != u'/') return false;
  if (!Digits(s, 0, 2, month) || !Digits(s, 3, 2, day)) return false;
  const std::size_t yearDigits = s.size() - 6;
  if (yearDigits > 4 || !Digits(s, 6, yearDigits, year)) return false;
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool ParseTime(std::u16string_view s, int& hour, int& minute, int& second) {
  if (s.size() != 8 || s[2] != u':' || s[5] != u':') return false;
  if (!Digits(s, 0, 2, hour) || !Digits(s, 3, 2, minute) || !Digits(s, 6, 2, second)) return false;
  return hour <= 23 && minute <= 59 && second <= 59;
}

// A valid date and time of day as "YYYY-MM-DD HH:MM:SS" text.
void StoreDate(int year, int month, int day, int hour, int minute, int second, FieldValue& out) {
  // YYYY-MM-DD HH:MM:SS
  char16_t text19[] = u"0000-00-00 00:00:00";
  auto put = [&](std::size_t end, int value, int width) {
    for (int i = 0; i < width; ++i, value /= 10) text19[end - i] = static_cast<char16_t>(u'0' + value % 10);
  };
  put(3, year, 4);
  put(6, month, 2);
  put(9, day, 2);
  put(12, hour, 2);
  put(15, minute, 2);
  put(18, second, 2);
  out.kind = FieldValue::Kind::Text;
  out.text.assign(text19, 19);
}

void ConvertDate(std::u16string_view text, FieldValue& out) {
  const std::u16string_view s = Trim(text);
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  const std::size_t blank = s.find(u' ');
  bool ok = false;
  if (blank != std::u16string_view::npos) {
    ok = ParseDate(s.substr(0, blank), year, month, day) && ParseTime(s.substr(blank + 1), hour, minute, second);
  } else if (s.size() == 8 && s[2] == u':') {
    ok = ParseTime(s, hour, minute, second);
  } else {
    ok = ParseDate(s, year, month, day);
  }
  if (!ok) ConversionError();
  StoreDate(year, month, day, hour, minute, second, out);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void ConvertHex(std::u16string_view text, FieldValue& out) {
  if (text.size() < 2 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X') || text.size() % 2 != 0) {
    ConversionError();
  }
  for (std::size_t i = 2; i < text.size(); ++i) {
    if (HexDigit(text[i]) < 0) ConversionError();
  }
  out.kind = FieldValue::Kind::Blob;
  out.blob.resize((text.size() - 2) / 2);
  for (std::size_t i = 0; i < out.blob.size(); ++i) {
    out.blob[i] = static_cast<std::uint8_t>(HexDigit(text[2 + 2 * i]) * 16 + HexDigit(text[3 + 2 * i]));
  }
}

using Magnitude = unsigned __int128;

// [-]digits[.digits]: the magnitude with `scale` decimals, the whole part
// without leading zeros ("0" when it has none), "-" only before a value that is
// not zero. `buffer` holds 2 + 39 + scale characters.
std::string_view ScaledText(bool negative, Magnitude magnitude, std::int32_t scale, char* buffer, std::size_t size) {
  std::size_t start = size;
  const bool minus = negative && magnitude != 0;
  for (std::int32_t i = 0; i < scale; ++i, magnitude /= 10) buffer[--start] = static_cast<char>('0' + magnitude % 10);
  if (scale > 0) buffer[--start] = '.';
  do {
    buffer[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (minus) buffer[--start] = '-';
  return std::string_view(buffer + start, size - start);
}

Magnitude PowerOfTen(std::int32_t n) {
  Magnitude p = 1;
  for (std::int32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

// The exact decimal as a Currency field stores it: four decimals, the value in
// the type's range.
void ScaledCurrency(bool negative, Magnitude magnitude, std::int32_t scale, FieldValue& out) {
  constexpr Magnitude kMaxPositive = 9223372036854775807ull;
  if (scale > 4) {
    const Magnitude dropped = PowerOfTen(scale - 4);
    if (magnitude % dropped != 0) ConversionError();
    magnitude /= dropped;
  } else if (scale < 4) {
    if (magnitude > (kMaxPositive + 1) / PowerOfTen(4 - scale)) Overflow();
    magnitude *= PowerOfTen(4 - scale);
  }
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) Overflow();
  char buffer[32];
  StoreExactNumber(ScaledText(negative, magnitude, 4, buffer, sizeof buffer), 4, out);
}

// The exact decimal as a Decimal field stores it: an INTEGER without decimals
// where 64 bits hold it, else a REAL where a double holds it exactly, else its
// exact text.
void ScaledDecimal(bool negative, Magnitude magnitude, std::int32_t scale, FieldValue& out) {
  constexpr Magnitude kEighteenDigits = 999999999999999999ull;
  if (scale == 0 && magnitude <= kEighteenDigits) {
    const auto v = static_cast<std::int64_t>(magnitude);
    SetInteger(out, negative ? -v : v);
    return;
  }
  char buffer[128];
  StoreExactNumber(ScaledText(negative, magnitude, scale, buffer, sizeof buffer), static_cast<std::size_t>(scale), out);
}

void TypedDate(const DaoTypedValue& v, FieldValue& out) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (v.year < 1 || v.year > 9999 || v.month < 1 || v.month > 12 || v.day < 1) ConversionError();
  const bool leap = (v.year % 4 == 0 && v.year % 100 != 0) || v.year % 400 == 0;
  if (v.day > kDays[v.month - 1] + (v.month == 2 && leap ? 1 : 0)) ConversionError();
  if (v.hour < 0 || v.hour > 23 || v.minute < 0 || v.minute > 59 || v.second < 0 || v.second > 59) {
    ConversionError();
  }
  StoreDate(v.year, v.month, v.day, v.hour, v.minute, v.second, out);
}

void TypedInteger(FieldType type, std::int64_t v, FieldValue& out) {
  switch (type) {
    case FieldType::YesNo: return SetInteger(out, v != 0 ? -1 : 0);
    case FieldType::Byte:
      if (v < 0 || v > 255) Overflow();
      return SetInteger(out, v);
    case FieldType::Integer:
      if (v < -32768 || v > 32767) Overflow();
      return SetInteger(out, v);
    case FieldType::Long:
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) Overflow();
      return SetInteger(out, v);
    case FieldType::Single:
      out.kind = FieldValue::Kind::Real;
      out.real = static_cast<double>(static_cast<float>(v));
      return;
    case FieldType::Double:
      out.kind = FieldValue::Kind::Real;
      out.real = static_cast<double>(v);
      return;
    case FieldType::Currency:
    case FieldType::Decimal: {
      // The magnitude of the most negative value too, in unsigned arithmetic.
      const std::uint64_t magnitude = v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
      return type == FieldType::Currency ? ScaledCurrency(v < 0, magnitude, 0, out)
                                         : ScaledDecimal(v < 0, magnitude, 0, out);
    }
    default: ConversionError();
  }
}

void TypedReal(FieldType type, double v, FieldValue& out) {
  if (!std::isfinite(v)) ConversionError();
  if (type == FieldType::Single) {
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) Overflow();
    out.kind = FieldValue::Kind::Real;
    out.real = static_cast<double>(static_cast<float>(v));
  } else if (type == FieldType::Double) {
    out.kind = FieldValue::Kind::Real;
    out.real = v;
  } else {
    ConversionError();
  }
}

}  // namespace

void ConvertTyped(FieldType type, const DaoTypedValue& value, FieldValue& out) {
  switch (value.kind) {
    case DaoTypedValue::Kind::Integer: return TypedInteger(type, value.integer, out);
    case DaoTypedValue::Kind::Real: return TypedReal(type, value.real, out);
    case DaoTypedValue::Kind::Scaled:
      // A scale the text form cannot have (more decimals than the widest
      // magnitude has digits) is refused like a text of another form.
      if (value.scale < 0 || value.scale > 39) ConversionError();
      if (type == FieldType::Currency) return ScaledCurrency(value.negative, value.magnitude, value.scale, out);
      if (type == FieldType::Decimal) return ScaledDecimal(value.negative, value.magnitude, value.scale, out);
      ConversionError();
    case DaoTypedValue::Kind::Date:
      if (type != FieldType::Date) ConversionError();
      return TypedDate(value, out);
  }
  ConversionError();
}

bool NeedsByteOrderGuard(std::u16string_view text) {
  return !text.empty() && (text.front() == kByteOrderMark || text.front() == 0xFFFE);
}

std::optional<FieldType> FieldTypeFromWord(std::u16string_view word) {
  for (const auto& entry : kTypeWords) {
    if (EqualsKeyword(word, entry.word)) return entry.type;
  }
  return std::nullopt;
}

const char* AffinityName(FieldType type) {
  switch (type) {
    case FieldType::YesNo:
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return "INTEGER";
    case FieldType::Single:
    case FieldType::Double: return "REAL";
    case FieldType::Binary:
    case FieldType::OleObject:
    // No conversion: a number stays the REAL or INTEGER it is bound as, and the
    // exact text of one a double cannot hold stays text (REAL or NUMERIC
    // affinity would round that text to 15 digits).
    case FieldType::Currency:
    case FieldType::Decimal: return "BLOB";
    case FieldType::Date:
    case FieldType::Text:
    case FieldType::Memo: break;
  }
  return "TEXT";
}

void ConvertText(FieldType type, std::u16string_view text, FieldValue& out) {
  switch (type) {
    case FieldType::YesNo: return ConvertYesNo(text, out);
    case FieldType::Byte: return ConvertRanged(text, 0, 255, out);
    case FieldType::Integer: return ConvertRanged(text, -32768, 32767, out);
    case FieldType::Long:
      return ConvertRanged(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                           out);
    case FieldType::Currency: return ConvertCurrency(text, out);
    case FieldType::Decimal: return ConvertDecimal(text, out);
    case FieldType::Single: return ConvertReal<float>(text, out);
    case FieldType::Double: return ConvertReal<double>(text, out);
    case FieldType::Date: return ConvertDate(text, out);
    case FieldType::Binary:
    case FieldType::OleObject: return ConvertHex(text, out);
    case FieldType::Text:
    case FieldType::Memo: break;
  }
  out.kind = FieldValue::Kind::Text;
  out.text.clear();
  if (NeedsByteOrderGuard(text)) out.text.push_back(kByteOrderMark);
  out.text.append(text);
}

void ConvertBytes(FieldType type, std::span<const std::uint8_t> bytes, FieldValue& out) {
  if (type != FieldType::Binary && type != FieldType::OleObject) ConversionError();
  out.kind = FieldValue::Kind::Blob;
  out.blob.assign(bytes.begin(), bytes.end());
}

}  // namespace daoimpl
