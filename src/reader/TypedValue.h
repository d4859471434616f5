#pragma once
// A fixed-size cell's value as a number or a date (MdbParent::CellValue), for a
// caller that keeps it typed rather than as text: the same value CellText
// writes in Writer mode, without a text between.

#include <cstdint>

#include "reader/DecimalDigits.h"

namespace reader {

// A calendar date and time of day, as DateValueText shows it.
struct DateParts {
  std::int32_t year = 0;  // 1 to 9999
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
};

struct TypedValue {
  enum class Kind : std::uint8_t {
    None,     // no value (CellText's " ")
    Integer,  // yes/no (-1 or 0), byte, integer, long integer
    Real,     // single (widened exactly) or double
    Scaled,   // currency or numeric: magnitude × 10^-scale, every digit kept
    Date,     // date/time
  };
  Kind kind = Kind::None;
  std::int64_t integer = 0;
  double real = 0;
  bool negative = false;
  Magnitude magnitude = 0;
  std::int32_t scale = 0;
  DateParts date;
};

}  // namespace reader
