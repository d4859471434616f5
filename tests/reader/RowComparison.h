#pragma once
// Comparing decoded rows with the rows an independent reader saw in a fixture file
// (expected/NAME.json): each cell's text against the expected value, compared as a
// value (numbers as numbers, dates as dates), and whole tables matched row by row.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FixtureSupport.h"

// A number shown to six decimals agrees with the value it was made from.
inline bool SixDecimalsAgree(const std::string& text, double value) {
  const double shown = std::strtod(text.c_str(), nullptr);
  return std::fabs(shown - value) <= 0.5e-6 + std::fabs(value) * 1e-15;
}

inline Bytes HexText(const std::string& text) {  // "0x0AFF"
  Bytes out;
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// A date as (year, month, day, hour, minute, second) from "MM/DD/YYYY",
// "HH:MM:SS" (1899-12-30) or "MM/DD/YYYY HH:MM:SS".
inline std::optional<std::array<int, 6>> DateParts(const std::string& text) {
  std::array<int, 6> d{1899, 12, 30, 0, 0, 0};
  if (std::sscanf(text.c_str(), "%2d/%2d/%4d %2d:%2d:%2d", &d[1], &d[2], &d[0], &d[3], &d[4], &d[5]) >= 3) return d;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &d[3], &d[4], &d[5]) == 3) return d;
  return std::nullopt;
}

// Currency to four places, as a count of 1/10000 units.
inline std::optional<long long> TenThousandths(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return std::llround(v * 10000.0);
}

inline bool NullText(const std::string& ours) { return ours == " " || ours.empty(); }

// Why a cell's text differs from the expected value, or nothing when they agree or
// the value is not comparable here. expected is null when the expected row leaves
// the column out. The text is the Writer mode's, or the Display mode's (yes/no as
// "True"/"False", floating-point numbers to six decimals).
inline std::optional<std::string> Mismatch(std::uint8_t code, std::string ours, const Json* expected,
                                           CellTextMode mode = CellTextMode::Writer) {
  using enum ColumnType;
  const auto type = static_cast<ColumnType>(code);
  const bool display = mode != CellTextMode::Writer;
  if (display && type == Boolean) ours = ours == "True" ? "-1" : ours == "False" ? "0" : ours;
  switch (type) {
    case OleObject:
    case Memo: return std::nullopt;  // long values: read by the long-value reader
    case Boolean:
    case Byte:
    case Integer:
    case LongInteger:
    case Currency:
    case Single:
    case Double:
    case DateTime:
    case Binary:
    case Text:
    case Guid:
    case Numeric: break;
    default:
      // A type without a text of its own is read as text; the expected files have
      // no value for it.
      return std::nullopt;
  }
  if (expected == nullptr || expected->IsNull()) {
    if (type == Boolean) return ours == "0" ? std::nullopt : std::optional<std::string>("expected false");
    // That reader cuts binary values at their first zero byte, so one that starts
    // with a zero byte is left out there.
    if (type == Binary && ours.rfind("0x00", 0) == 0) return std::nullopt;
    if (NullText(ours)) return std::nullopt;
    return "expected no value";
  }
  const auto differs = [&](bool same) -> std::optional<std::string> {
    if (same) return std::nullopt;
    return "expected " + (expected->IsString()   ? expected->AsString()
                          : expected->IsNumber() ? expected->NumberText()
                                                 : std::string("{...}"));
  };
  switch (type) {
    case Boolean: return differs(ours == (expected->AsInt() != 0 ? "-1" : "0"));
    case Byte:
    case Integer:
    case LongInteger: return differs(!NullText(ours) && std::stoll(ours) == expected->AsInt());
    case Currency: return differs(TenThousandths(ours) == std::llround(expected->AsDouble() * 10000.0));
    case Single:
      if (display) return differs(!NullText(ours) && SixDecimalsAgree(ours, static_cast<float>(expected->AsDouble())));
      return differs(!NullText(ours) && std::strtof(ours.c_str(), nullptr) == static_cast<float>(expected->AsDouble()));
    case Double:
      if (display) return differs(!NullText(ours) && SixDecimalsAgree(ours, expected->AsDouble()));
      return differs(!NullText(ours) && std::strtod(ours.c_str(), nullptr) == expected->AsDouble());
    case Numeric: return differs(!NullText(ours) && std::strtod(ours.c_str(), nullptr) == expected->AsDouble());
    case DateTime: return differs(::DateParts(ours) && ::DateParts(ours) == ::DateParts(expected->AsString()));
    case Binary: {
      // That reader cuts binary values at their first zero byte.
      Bytes bytes = HexText(ours);
      const Bytes want = Base64((*expected)["$binary"].AsString());
      const auto zero = std::find(bytes.begin(), bytes.end(), 0);
      if (want.size() < bytes.size() && zero != bytes.end()) bytes.erase(zero, bytes.end());
      return differs(bytes == want);
    }
    case Guid: {
      // That reader writes the GUID's text without the dash between its last two groups.
      const Bytes text = Base64((*expected)["$binary"].AsString());
      std::string want(text.begin(), text.end());
      std::string got = ours;
      std::erase(want, '-');
      std::erase(got, '-');
      return differs(got == want);
    }
    default: return differs(ours == expected->AsString());
  }
}

// Dates that reader cannot show and writes as day 0 of January 1900; the stored
// values are checked in DatesAndTimesFromTheirBytes.
inline bool DateOutOfThatReadersRange(const Json* expected) {
  return expected && expected->IsString() && expected->AsString() == "01/00/1900 00:00:00";
}

// Each expected row is matched with a row of `rows` (texts by column, in `mode`)
// not matched before; a failure names the closest row's differences.
inline void ExpectRowsMatch(const std::vector<std::string>& names, const std::vector<std::uint8_t>& types,
                            const std::vector<std::vector<std::string>>& rows, const Json& data, CellTextMode mode) {
  std::vector<bool> used(rows.size(), false);
  for (const Json& want : data.Items()) {
    std::string closest;
    std::size_t fewest = SIZE_MAX;
    std::size_t match = SIZE_MAX;
    for (std::size_t r = 0; r < rows.size() && match == SIZE_MAX; ++r) {
      if (used[r]) continue;
      std::string why;
      std::size_t differences = 0;
      for (std::size_t c = 0; c < names.size() && c < rows[r].size(); ++c) {
        const Json* expected = want.Find(names[c]);
        if (types[c] == TypeCode(ColumnType::DateTime) && DateOutOfThatReadersRange(expected)) continue;
        if (auto m = Mismatch(types[c], rows[r][c], expected, mode)) {
          ++differences;
          why += " " + names[c] + "=" + rows[r][c] + " (" + *m + ")";
        }
      }
      if (differences == 0) match = r;
      if (differences < fewest) {
        fewest = differences;
        closest = why;
      }
    }
    if (match == SIZE_MAX) {
      ADD_FAILURE() << "no row matches an expected row; closest differs in" << closest;
    } else {
      used[match] = true;
    }
  }
}
