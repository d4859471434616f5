// Cell values as text, by column type: the texts the record grid shows, the
// writer stores and the export writes. Numbers are formatted without the user's
// locale (the "C" locale's forms).

#include "reader/CellText.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "reader/DecimalDigits.h"
#include "reader/MdbParent.h"

namespace reader {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// ASCII characters as the text in out.
void AssignAscii(const char* first, const char* last, std::u16string& out) {
  out.resize(static_cast<std::size_t>(last - first));
  char16_t* chars = out.data();
  for (const char* c = first; c != last; ++c) *chars++ = static_cast<char16_t>(*c);
}

template <class T>
void IntegerText(T v, std::u16string& out) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  AssignAscii(buf, r.ptr, out);
}

// Six decimals of a value below 2^43 in magnitude (its millionths fit 63 bits),
// as "%f" gives them: the exact binary value rounded to the nearest millionth,
// a tie to the even one. The double is m x 2^e with an integer m below 2^53, so
// its millionths are m x 10^6 / 2^-e, divided exactly in 128 bits. Returns the
// end of the text, or null for a value out of that range.
char* SmallSixDecimals(double v, char* buf) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // v = mantissa x 2^-shift (subnormals have the smallest exponent, without the hidden bit).
  const int shift = 1075 - (biased != 0 ? biased : 1);
  if (biased >= 1023 + 43 || shift < 0) return nullptr;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
  std::uint64_t millionths = 0;
  if (shift == 0) {
    millionths = static_cast<std::uint64_t>(scaled);
  } else if (shift < 100) {
    // scaled < 2^73: a shift of 100 or more leaves less than half a millionth.
    const unsigned __int128 one = 1;
    auto whole = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    millionths = whole;
  }
  char* p = buf;
  if ((bits >> 63) != 0) *p++ = '-';
  p = std::to_chars(p, buf + 32, millionths / 1000000).ptr;
  *p++ = '.';
  std::uint64_t fraction = millionths % 1000000;
  for (int i = 6; i-- > 0;) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return p + 6;
}

// Six decimals, as "%f" gives them; " " for a value that is not a number.
void SixDecimalsText(double v, std::u16string& out) {
  if (!std::isfinite(v)) {
    out.assign(1, u' ');
    return;
  }
  char buf[400];  // the largest double has 309 digits before the point
  if (const char* end = SmallSixDecimals(v, buf)) {
    AssignAscii(buf, end, out);
    return;
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) {
    out.assign(1, u' ');
    return;
  }
  AssignAscii(buf, r.ptr, out);
}

// The shortest text that reads back as the same value of the same type.
template <class T>
void ShortestText(T v, std::u16string& out) {
  char buf[64];
  const auto r = std::isfinite(v) ? std::to_chars(buf, buf + sizeof buf, v)
                                  : std::to_chars_result{buf, std::errc::invalid_argument};
  if (r.ec != std::errc()) {
    out.assign(1, u' ');
    return;
  }
  AssignAscii(buf, r.ptr, out);
}

// Characters written one after the other into a buffer of a known largest size,
// which becomes the text at the end.
template <std::size_t N>
class TextBuffer {
 public:
  void Put(char16_t c) { m_chars[m_size++] = c; }
  void PutTwoDigits(int v) {
    Put(static_cast<char16_t>(u'0' + v / 10 % 10));
    Put(static_cast<char16_t>(u'0' + v % 10));
  }
  void PutFourDigits(int v) {
    PutTwoDigits(v / 100);
    PutTwoDigits(v % 100);
  }
  void PutHexByte(std::uint8_t b) {
    Put(static_cast<char16_t>(kHexDigits[b >> 4]));
    Put(static_cast<char16_t>(kHexDigits[b & 0x0F]));
  }
  bool Empty() const { return m_size == 0; }
  void AssignTo(std::u16string& out) const { out.assign(m_chars, m_size); }

 private:
  char16_t m_chars[N];
  std::size_t m_size = 0;
};

float FloatAt(ByteView b) {
  const std::uint32_t bits = u32le(b, 0);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double DoubleAt(ByteView b) {
  const std::uint64_t bits = u64le(b, 0);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Formatters shared by both generations.

bool UnknownTypeText(RowCell& cell, bool writer, std::u16string& text) {
  if (!cell.HasData() || cell.isNull != 0) return false;
  const ByteView bytes = cell.Bytes(cell.length);
  text = BinaryText(bytes);
  if (!writer) return false;
  std::vector<std::uint8_t> value(bytes.begin(), bytes.end());
  cell.data = std::move(value);
  cell.length = static_cast<std::int32_t>(cell.data.size());
  cell.pageOffset = 0;
  return true;
}

std::u16string BinaryText(ByteView bytes) {
  std::u16string text;
  BinaryText(bytes, text);
  return text;
}

void BinaryText(ByteView bytes, std::u16string& out) {
  out.resize(2 + 2 * bytes.size());
  char16_t* text = out.data();
  text[0] = u'0';
  text[1] = u'x';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 + 2 * i] = static_cast<char16_t>(kHexDigits[bytes[i] >> 4]);
    text[3 + 2 * i] = static_cast<char16_t>(kHexDigits[bytes[i] & 0x0F]);
  }
}

std::u16string GuidText(ByteView bytes) {
  std::u16string text;
  GuidText(bytes, text);
  return text;
}

void GuidText(ByteView bytes, std::u16string& out) {
  if (static_cast<std::int64_t>(bytes.size()) < kGuidSize) {
    out.assign(1, u' ');
    return;
  }
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  TextBuffer<38> text;
  text.Put(u'{');
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.Put(u'-');
    text.PutHexByte(bytes[static_cast<std::size_t>(kOrder[i])]);
  }
  text.Put(u'}');
  text.AssignTo(out);
}

bool DateValueParts(double x, DateParts& parts) {
  // Days since 1899-12-30; the fraction is the time of day, counted forward from
  // the date's midnight also for negative values. Years 1 to 9999 only.
  if (!std::isfinite(x) || x <= -693594.0 || x >= 2958466.0) return false;
  std::int32_t days = static_cast<std::int32_t>(x);
  // The seconds rounded half away from zero, as llround rounds them, without a
  // library call: a double less its whole part is exact.
  const double daySeconds = std::fabs(x - days) * 86400.0;
  auto secs = static_cast<std::int64_t>(daySeconds);
  if (daySeconds - static_cast<double>(secs) >= 0.5) ++secs;
  if (secs >= 86400) {  // within half a second of midnight: the next day begins
    days += 1;
    secs -= 86400;
  }

  // The day's date in the proleptic Gregorian calendar (day 0 lies 25,569 days
  // before the system clock's).
  constexpr std::int32_t kDaysBefore1970 = 25569;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days - kDaysBefore1970}}};
  const int year = static_cast<int>(date.year());
  if (year < 1 || year > 9999) return false;
  parts.year = year;
  parts.month = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
  parts.day = static_cast<std::int32_t>(static_cast<unsigned>(date.day()));
  parts.hour = static_cast<std::int32_t>(secs / 3600);
  parts.minute = static_cast<std::int32_t>(secs / 60 % 60);
  parts.second = static_cast<std::int32_t>(secs % 60);
  return true;
}

std::u16string DateValueText(double x) {
  std::u16string text;
  DateValueText(x, text);
  return text;
}

void DateValueText(double x, std::u16string& out) {
  DateParts d;
  if (!DateValueParts(x, d)) {
    out.assign(1, u' ');
    return;
  }
  TextBuffer<19> text;  // MM/DD/YYYY HH:MM:SS
  const bool midnight = d.hour == 0 && d.minute == 0 && d.second == 0;
  const bool epochDay = d.year == 1899 && d.month == 12 && d.day == 30;  // day zero: the time alone
  if (midnight || !epochDay) {
    text.PutTwoDigits(d.month);
    text.Put(u'/');
    text.PutTwoDigits(d.day);
    text.Put(u'/');
    text.PutFourDigits(d.year);
  }
  if (!midnight) {
    if (!text.Empty()) text.Put(u' ');
    text.PutTwoDigits(d.hour);
    text.Put(u':');
    text.PutTwoDigits(d.minute);
    text.Put(u':');
    text.PutTwoDigits(d.second);
  }
  text.AssignTo(out);
}

std::u16string CurrencyValueText(ByteView bytes) {
  std::u16string text;
  CurrencyValueText(bytes, text);
  return text;
}

void CurrencyValueText(ByteView bytes, std::u16string& out) {
  if (bytes.size() < 8) {
    out.assign(1, u' ');
    return;
  }
  const std::uint64_t stored = u64le(bytes, 0);
  const bool negative = (stored >> 63) != 0;
  // The two's complement negated in unsigned arithmetic, which also holds the
  // magnitude of the most negative value.
  const std::uint64_t magnitude = negative ? ~stored + 1 : stored;
  ScaledMagnitudeText(magnitude, negative, 4, out);
}

std::u16string NumericText(ByteView value, std::int32_t scale) {
  std::u16string text;
  NumericText(value, scale, text);
  return text;
}

void NumericText(ByteView value, std::int32_t scale, std::u16string& out) {
  if (static_cast<std::int64_t>(value.size()) < kNumericSize) {
    out.assign(1, u' ');
    return;
  }
  // Byte 0: the sign; then four 32-bit little-endian words, the most significant
  // first.
  Magnitude magnitude = 0;
  for (int word = 0; word < 4; ++word) magnitude = (magnitude << 32) | u32le(value, 1 + 4 * word);
  ScaledMagnitudeText(magnitude, (value[0] & 0x80) != 0, scale, out);
  if (out.empty()) out.assign(1, u' ');
}

// ---------------------------------------------------------------------------
// The reader's operations; one body for both generations.

std::u16string MdbParent::DateText(const Row& row, std::int32_t column) {
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return u" ";
  const RowCell& cell = row[static_cast<std::size_t>(column)];
  if (!cell.HasData() || cell.data.size() < 8) return u" ";
  return DateValueText(DoubleAt(cell.Bytes(8)));
}

std::u16string MdbParent::CurrencyText(const Row& row, std::int32_t column) {
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return u" ";
  return CurrencyValueText(row[static_cast<std::size_t>(column)].Bytes(8));
}

std::u16string MdbParent::CellText(std::int32_t column, Row* row, std::int32_t page, CellTextMode mode) {
  std::u16string text;
  CellText(column, row, page, mode, text);
  return text;
}

void MdbParent::CellText(std::int32_t column, Row* row, std::int32_t page, CellTextMode mode, std::u16string& out) {
  out.clear();
  const bool older = Generation() == 3;
  if (column < 0 || column >= ColumnCount()) return;
  if (row == nullptr || static_cast<std::size_t>(column) >= row->size()) return;
  RowCell& cell = (*row)[static_cast<std::size_t>(column)];
  // The column's type and scale, read from its descriptor alone.
  const auto i = static_cast<std::size_t>(column);
  const std::uint8_t typeCode = older ? m_columns3[i].descriptor.type() : m_columns[i].descriptor.type();
  const ColumnTypeInfo& type = TypeInfo(typeCode);
  if (older && !cell.HasData() && type.form != CellForm::YesNo) return;

  const bool writer = mode == CellTextMode::Writer;
  const bool value = cell.HasData() && cell.isNull == 0;
  bool keepBytes = false;
  const std::int32_t textLimit = older ? OlderLayout::kMaxInlineValueLength : NewerLayout::kMaxInlineValueLength;
  // " " unless the value has a text.
  out.assign(1, u' ');
  switch (type.form) {
    case CellForm::YesNo:
      if (cell.isNull == 0) {
        out.assign(writer ? u"-1" : u"True");
      } else {
        out.assign(writer ? u"0" : u"False");
      }
      break;
    case CellForm::Byte:
      if (value) IntegerText(static_cast<int>(cell.data[0]), out);
      break;
    case CellForm::Integer:
      if (value && cell.length == 2) IntegerText(i16le(cell.Bytes(2), 0), out);
      break;
    case CellForm::LongInteger:
      if (value && cell.length == 4) IntegerText(i32le(cell.Bytes(4), 0), out);
      break;
    case CellForm::Currency:
      if (value && cell.length == 8) CurrencyValueText(cell.Bytes(8), out);
      break;
    case CellForm::Single:
      if (value && cell.length == 4 && cell.data.size() >= 4) {
        const float v = FloatAt(cell.Bytes(4));
        if (writer) {
          ShortestText(v, out);
        } else {
          SixDecimalsText(static_cast<double>(v), out);
        }
      }
      break;
    case CellForm::Double:
      if (value && cell.length == 8 && cell.data.size() >= 8) {
        const double v = DoubleAt(cell.Bytes(8));
        if (writer) {
          ShortestText(v, out);
        } else {
          SixDecimalsText(v, out);
        }
      }
      break;
    case CellForm::DateTime:
      if (value && cell.length == 8 && cell.data.size() >= 8) DateValueText(DoubleAt(cell.Bytes(8)), out);
      break;
    case CellForm::Binary:
      if (value && cell.length <= textLimit) BinaryText(cell.Bytes(cell.length), out);
      break;
    case CellForm::Text:
      if (value && cell.length <= textLimit) TextOfCell(row, column, out);
      break;
    case CellForm::OleObject:
      if (value || !older) {
        // Read in every mode, so that a value cut by damage is reported wherever
        // it is shown; outside Writer mode its bytes are not kept.
        if (value && writer) {
          LoadLongValue(column, row, page);
        } else if (value) {
          ReadLongValue(column, row, m_longValueBytes);
        }
        out.assign(u"OLE");
      }
      keepBytes = writer;
      break;
    case CellForm::Memo:
      if (value && cell.length >= 0) MemoTextInto(column, row, page, out);
      break;
    case CellForm::Guid:
      // Replication IDs, stored alike by both generations.
      if (value && cell.length == kGuidSize) GuidText(cell.Bytes(kGuidSize), out);
      break;
    case CellForm::Numeric:
      // A value shorter than the stored size of a numeric value cannot be read.
      if (value && cell.length >= kNumericSize) {
        const std::uint8_t scale = older ? m_columns3[i].descriptor.scale() : m_columns[i].descriptor.scale();
        NumericText(cell.Bytes(kNumericSize), scale, out);
      }
      break;
    case CellForm::Attachment:
      if (value) out.assign(u"Attachement");
      break;
    case CellForm::StoredBytes: keepBytes = UnknownTypeText(cell, writer, out); break;
  }

  // The cell's bytes are released once formatted; an OLE value loaded for the
  // writer, and the bytes of a type without a text of its own, stay in the cell
  // for it.
  if (!keepBytes) cell.data.clear();
}

TypedValue MdbParent::CellValue(std::int32_t column, const Row* row) {
  TypedValue typed;
  if (column < 0 || column >= ColumnCount()) return typed;
  if (row == nullptr || static_cast<std::size_t>(column) >= row->size()) return typed;
  const RowCell& cell = (*row)[static_cast<std::size_t>(column)];
  const ColumnFields fields = ColumnAt(column);
  const ColumnTypeInfo& type = TypeInfo(fields.type);
  if (type.form == CellForm::YesNo) {
    // The value is the null-mask bit, present in every row of both generations.
    typed.kind = TypedValue::Kind::Integer;
    typed.integer = cell.isNull == 0 ? -1 : 0;
    return typed;
  }
  if (!cell.HasData() || cell.isNull != 0) return typed;
  const auto integer = [&typed](std::int64_t v) {
    typed.kind = TypedValue::Kind::Integer;
    typed.integer = v;
  };
  const auto real = [&typed](double v) {
    if (!std::isfinite(v)) return;
    typed.kind = TypedValue::Kind::Real;
    typed.real = v;
  };
  const auto scaled = [&typed](Magnitude magnitude, bool negative, std::int32_t scale) {
    if (scale < 0 || scale >= static_cast<std::int32_t>(kDigitWidth)) return;
    typed.kind = TypedValue::Kind::Scaled;
    typed.magnitude = magnitude;
    typed.negative = negative;
    typed.scale = scale;
  };
  switch (type.form) {
    case CellForm::Byte:
      if (!cell.data.empty()) integer(cell.data[0]);
      break;
    case CellForm::Integer:
      if (cell.length == 2) integer(i16le(cell.Bytes(2), 0));
      break;
    case CellForm::LongInteger:
      if (cell.length == 4) integer(i32le(cell.Bytes(4), 0));
      break;
    case CellForm::Single:
      if (cell.length == 4 && cell.data.size() >= 4) real(static_cast<double>(FloatAt(cell.Bytes(4))));
      break;
    case CellForm::Double:
      if (cell.length == 8 && cell.data.size() >= 8) real(DoubleAt(cell.Bytes(8)));
      break;
    case CellForm::Currency:
      if (cell.length == 8 && cell.data.size() >= 8) {
        const std::uint64_t stored = u64le(cell.Bytes(8), 0);
        const bool negative = (stored >> 63) != 0;
        // The two's complement negated in unsigned arithmetic, which also holds
        // the magnitude of the most negative value.
        scaled(negative ? ~stored + 1 : stored, negative, 4);
      }
      break;
    case CellForm::DateTime:
      if (cell.length == 8 && cell.data.size() >= 8 && DateValueParts(DoubleAt(cell.Bytes(8)), typed.date)) {
        typed.kind = TypedValue::Kind::Date;
      }
      break;
    case CellForm::Numeric:
      if (cell.length >= kNumericSize && static_cast<std::int64_t>(cell.data.size()) >= kNumericSize) {
        const ByteView value = cell.Bytes(kNumericSize);
        Magnitude magnitude = 0;
        for (int word = 0; word < 4; ++word) magnitude = (magnitude << 32) | u32le(value, 1 + 4 * word);
        scaled(magnitude, (value[0] & 0x80) != 0, fields.scale);
      }
      break;
    default: break;
  }
  return typed;
}

}  // namespace reader
