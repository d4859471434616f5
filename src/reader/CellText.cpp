// Cell values as text, by column type: the texts the record grid shows, the
// writer stores and the export writes. Numbers are formatted without the user's
// locale (the "C" locale's forms).

#include "reader/CellText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "reader/DecimalDigits.h"
#include "reader/MdbParent.h"

namespace reader {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

template <class T>
std::u16string IntegerText(T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Widen(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Six decimals, as "%f" gives them; " " for a value that is not a number.
std::u16string SixDecimalsText(double v) {
  if (!std::isfinite(v)) return u" ";
  char buf[400];  // the largest double has 309 digits before the point
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return u" ";
  return Widen(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// The shortest text that reads back as the same value of the same type.
template <class T>
std::u16string ShortestText(T v) {
  if (!std::isfinite(v)) return u" ";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  if (r.ec != std::errc()) return u" ";
  return Widen(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Characters written one after the other into a buffer of a known largest size,
// which becomes a string (allocated once) at the end.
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
  std::u16string Text() const { return std::u16string(m_chars, m_size); }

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
  std::u16string text(2 + 2 * bytes.size(), u'0');
  text[1] = u'x';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 + 2 * i] = static_cast<char16_t>(kHexDigits[bytes[i] >> 4]);
    text[3 + 2 * i] = static_cast<char16_t>(kHexDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::u16string GuidText(ByteView bytes) {
  if (static_cast<std::int64_t>(bytes.size()) < kGuidSize) return u" ";
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  TextBuffer<38> text;
  text.Put(u'{');
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.Put(u'-');
    text.PutHexByte(bytes[static_cast<std::size_t>(kOrder[i])]);
  }
  text.Put(u'}');
  return text.Text();
}

bool DateValueParts(double x, DateParts& parts) {
  // Days since 1899-12-30; the fraction is the time of day, counted forward from
  // the date's midnight also for negative values. Years 1 to 9999 only.
  if (!std::isfinite(x) || x <= -693594.0 || x >= 2958466.0) return false;
  std::int32_t days = static_cast<std::int32_t>(x);
  std::int64_t secs = std::llround(std::fabs(x - days) * 86400.0);
  if (secs >= 86400) {  // within half a second of midnight: the next day begins
    days += 1;
    secs -= 86400;
  }

  std::int64_t n = static_cast<std::int64_t>(days) + 693593;  // days since 1 January of year 1
  if (n < 0) return false;
  std::int64_t q = n / 146097;
  std::int64_t y = 400 * q - 1899;  // years since 1900
  n %= 146097;
  q = std::min<std::int64_t>(n / 36524, 3);
  y += 100 * q;
  n -= 36524 * q;
  q = n / 1461;
  y += 4 * q;
  n %= 1461;
  q = std::min<std::int64_t>(n / 365, 3);
  y += q;
  n -= 365 * q;

  const std::int64_t year = y + 1900;
  const bool leap = year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0);
  static constexpr int kStarts[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                         {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
  const int* starts = kStarts[leap ? 1 : 0];
  int month = 0;
  while (month < 11 && n >= starts[month + 1]) ++month;
  const std::int64_t day = n - starts[month] + 1;
  if (y < -1900 || y > 8099 || n > 365 || day > 31) return false;
  parts.year = static_cast<std::int32_t>(year);
  parts.month = month + 1;
  parts.day = static_cast<std::int32_t>(day);
  parts.hour = static_cast<std::int32_t>(secs / 3600);
  parts.minute = static_cast<std::int32_t>(secs / 60 % 60);
  parts.second = static_cast<std::int32_t>(secs % 60);
  return true;
}

std::u16string DateValueText(double x) {
  DateParts d;
  if (!DateValueParts(x, d)) return u" ";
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
  return text.Text();
}

std::u16string CurrencyValueText(ByteView bytes) {
  if (bytes.size() < 8) return u" ";
  const std::uint64_t stored = u64le(bytes, 0);
  const bool negative = (stored >> 63) != 0;
  // The two's complement negated in unsigned arithmetic, which also holds the
  // magnitude of the most negative value.
  const std::uint64_t magnitude = negative ? ~stored + 1 : stored;
  return ScaledMagnitudeText(magnitude, negative, 4);
}

std::u16string NumericText(ByteView value, std::int32_t scale) {
  if (static_cast<std::int64_t>(value.size()) < kNumericSize) return u" ";
  // Byte 0: the sign; then four 32-bit little-endian words, the most significant
  // first.
  Magnitude magnitude = 0;
  for (int word = 0; word < 4; ++word) magnitude = (magnitude << 32) | u32le(value, 1 + 4 * word);
  const std::u16string text = ScaledMagnitudeText(magnitude, (value[0] & 0x80) != 0, scale);
  return text.empty() ? u" " : text;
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
  const bool older = Generation() == 3;
  if (column < 0 || column >= ColumnCount()) return {};
  if (row == nullptr || static_cast<std::size_t>(column) >= row->size()) return {};
  RowCell& cell = (*row)[static_cast<std::size_t>(column)];
  const ColumnFields fields = ColumnAt(column);
  const ColumnTypeInfo& type = TypeInfo(fields.type);
  if (older && !cell.HasData() && type.form != CellForm::YesNo) return {};

  const bool writer = mode == CellTextMode::Writer;
  const bool value = cell.HasData() && cell.isNull == 0;
  bool keepBytes = false;
  const std::int32_t textLimit = older ? OlderLayout::kMaxInlineValueLength : NewerLayout::kMaxInlineValueLength;
  std::u16string text = u" ";
  switch (type.form) {
    case CellForm::YesNo:
      if (cell.isNull == 0) {
        text = writer ? u"-1" : u"True";
      } else {
        text = writer ? u"0" : u"False";
      }
      break;
    case CellForm::Byte:
      if (value) text = IntegerText(static_cast<int>(cell.data[0]));
      break;
    case CellForm::Integer:
      if (value && cell.length == 2) text = IntegerText(i16le(cell.Bytes(2), 0));
      break;
    case CellForm::LongInteger:
      if (value && cell.length == 4) text = IntegerText(i32le(cell.Bytes(4), 0));
      break;
    case CellForm::Currency:
      if (value && cell.length == 8) text = CurrencyText(*row, column);
      break;
    case CellForm::Single:
      if (value && cell.length == 4 && cell.data.size() >= 4) {
        const float v = FloatAt(cell.Bytes(4));
        text = writer ? ShortestText(v) : SixDecimalsText(static_cast<double>(v));
      }
      break;
    case CellForm::Double:
      if (value && cell.length == 8 && cell.data.size() >= 8) {
        const double v = DoubleAt(cell.Bytes(8));
        text = writer ? ShortestText(v) : SixDecimalsText(v);
      }
      break;
    case CellForm::DateTime:
      if (value && cell.length == 8) text = DateText(*row, column);
      break;
    case CellForm::Binary:
      if (value && cell.length <= textLimit) text = BinaryText(cell.Bytes(cell.length));
      break;
    case CellForm::Text:
      if (value && cell.length <= textLimit) text = DecodeText(row, column, page);
      break;
    case CellForm::OleObject:
      if (value || !older) {
        // Read in every mode, so that a value cut by damage is reported wherever
        // it is shown; outside Writer mode its bytes are released below.
        if (value) LoadLongValue(column, row, page);
        text = u"OLE";
      }
      keepBytes = writer;
      break;
    case CellForm::Memo:
      if (value && cell.length >= 0) text = MemoText(column, row, page);
      break;
    case CellForm::Guid:
      // Replication IDs, stored alike by both generations.
      if (value && cell.length == kGuidSize) text = GuidText(cell.Bytes(kGuidSize));
      break;
    case CellForm::Numeric:
      // A value shorter than the stored size of a numeric value cannot be read.
      if (value && cell.length >= kNumericSize) text = NumericText(cell.Bytes(kNumericSize), fields.scale);
      break;
    case CellForm::Attachment:
      if (value) text = u"Attachement";
      break;
    case CellForm::StoredBytes: keepBytes = UnknownTypeText(cell, writer, text); break;
  }

  // The cell's bytes are released once formatted; an OLE value loaded for the
  // writer, and the bytes of a type without a text of its own, stay in the cell
  // for it.
  if (!keepBytes) FreeBuffer(cell);
  return text;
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
