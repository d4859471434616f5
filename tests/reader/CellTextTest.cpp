// Cell values as text: every column type in the three modes, typed values of
// the fixed-size types, and the formatters of dates, currency, numeric values,
// GUIDs and binary values.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "RowTestSupport.h"
#include "reader/CellText.h"
#include "reader/DecimalDigits.h"
#include "reader/Mdb_Info.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "support/image/DefinitionBuilder.h"
#include "support/image/LongValueBuilder.h"

namespace {

// One cell of a one-column table of the given type, holding bytes (followed by
// the zero bytes every decoded value has) or no value at all.
struct OneCell {
  // Each OneCell has its own reader, holding the one-column table installed by the constructor.
  std::unique_ptr<MdbParent> reader;
  Row row{1};

  // The scale is set on the column spec before the table is installed. NumericTakesTheColumnsScale
  // shows that this column scale is the one numeric text uses.
  OneCell(int generation, std::uint8_t type, std::optional<Bytes> bytes, std::uint8_t isNull = 0,
          std::uint8_t scale = 0)
      : reader(NewReader(generation)) {
    RowColumn spec{type, false, 255};
    spec.scale = scale;
    SyntheticTable(generation, {spec}).Install(*reader);
    // The data gets two extra zero bytes, but length keeps the value's own count. For example,
    // I32Bytes(12) gives 6 bytes of data with length 4.
    if (bytes) {
      row[0].data = *bytes;
      row[0].data.resize(row[0].data.size() + 2);
      row[0].length = static_cast<std::int32_t>(bytes->size());
    }
    // isNull is set even when there are no bytes. For the yes/no type, 0 gives True and 1 gives
    // False in the cases below.
    row[0].isNull = isNull;
  }
  std::string Text(CellTextMode mode) { return Narrow(reader->CellText(0, &row, 2, mode)); }
};

// The text a cell gives in Display, Export and Writer mode (each on a fresh cell:
// formatting gives the cell's bytes back).
struct TypeCase {
  const char* what;
  int generation;
  std::uint8_t type;
  std::optional<Bytes> bytes;
  std::uint8_t isNull;
  std::string display;
  std::string writer;
};

// Each int is cut to its low byte.
Bytes Hex(std::initializer_list<int> bytes) {
  Bytes b;
  for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

// For example, Numeric17(false, 5) gives words {0, 0, 0, 5}, so the 5 is written at offset 13, the
// last word, and the sign byte stays 0.
Bytes Numeric17(bool negative, std::uint64_t low, std::uint64_t high = 0) {
  // Sign byte, then four 32-bit little-endian words, the most significant first.
  Bytes b(17, 0);
  b[0] = negative ? 0x80 : 0x00;
  const std::uint32_t words[4] = {static_cast<std::uint32_t>(high >> 32), static_cast<std::uint32_t>(high),
                                  static_cast<std::uint32_t>(low >> 32), static_cast<std::uint32_t>(low)};
  for (int w = 0; w < 4; ++w) Put32(b, 1 + 4 * static_cast<std::size_t>(w), words[w]);
  return b;
}

// std::to_chars without a format gives the shortest text that reads back to the same value. So the
// float 0.1f prints as "0.1", while the same value widened to double would not.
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
    case TypedValue::Kind::None: return " ";
    case TypedValue::Kind::Integer: return std::to_string(v.integer);
    case TypedValue::Kind::Real:
      // A Single is narrowed back to float before printing, so its shortest float text is used,
      // not the longer text of its double value.
      return type == TypeCode(ColumnType::Single) ? Shortest(static_cast<float>(v.real)) : Shortest(v.real);
    case TypedValue::Kind::Scaled: return Narrow(ScaledMagnitudeText(v.magnitude, v.negative, v.scale));
    case TypedValue::Kind::Date: {
      const DateParts& d = v.date;
      char date[16] = "";
      char time[16] = "";
      // A midnight value prints its date alone, and day zero (12/30/1899) with a time prints the
      // time alone. Anything else prints date and time joined by one space. Traces: 0.0 gives
      // "12/30/1899", 0.5 gives "12:00:00", and -1.25 gives "12/29/1899 06:00:00".
      const bool midnight = d.hour == 0 && d.minute == 0 && d.second == 0;
      if (midnight || !(d.year == 1899 && d.month == 12 && d.day == 30)) {
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.month, d.day, d.year);
      }
      if (!midnight) std::snprintf(time, sizeof time, "%02d:%02d:%02d", d.hour, d.minute, d.second);
      return std::string(date) + (date[0] != 0 && time[0] != 0 ? " " : "") + time;
    }
  }
  // This is reached only for a kind the switch does not list.
  return "?";
}

// Display and Export must agree in every case. Writer differs only for floating values: six fixed
// decimals in Display against the shortest text in Writer, for example "0.333333" against
// "0.3333333333333333".
TEST(CellText, EveryTypeInEveryMode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::string olderLimit = "0x";  // 255 bytes of 0x10
  for (int i = 0; i < 255; ++i) olderLimit += "10";
  // The cases show a generational split: a text or OLE cell without a value gives "" in generation
  // 3 and " " or "OLE" in generation 4. The binary limit also differs: 255 bytes print in
  // generation 3, and 511 bytes give " " in generation 4.
  const std::vector<TypeCase> cases = {
      {"yes", 4, 1, std::nullopt, 0, "True", "-1"},
      {"no", 4, 1, std::nullopt, 1, "False", "0"},
      {"yes, older", 3, 1, std::nullopt, 0, "True", "-1"},
      {"no, older", 3, 1, std::nullopt, 1, "False", "0"},
      {"byte", 4, 2, Hex({0xFF}), 0, "255", "255"},
      {"integer", 4, 3, I16Bytes(-2), 0, "-2", "-2"},
      {"integer of three bytes", 4, 3, Hex({1, 2, 3}), 0, " ", " "},
      {"long", 4, 4, I32Bytes(std::numeric_limits<std::int32_t>::min()), 0, "-2147483648", "-2147483648"},
      {"null long", 4, 4, I32Bytes(5), 1, " ", " "},
      {"currency", 4, 5, I64Bytes(15000), 0, "1.5000", "1.5000"},
      {"single", 4, 6, F32Bytes(1.5f), 0, "1.500000", "1.5"},
      {"single 0.1", 4, 6, F32Bytes(0.1f), 0, "0.100000", "0.1"},
      {"single NaN", 4, 6, F32Bytes(std::numeric_limits<float>::quiet_NaN()), 0, " ", " "},
      {"double", 4, 7, F64Bytes(444.555), 0, "444.555000", "444.555"},
      {"double, digits beyond six decimals", 4, 7, F64Bytes(1.0 / 3.0), 0, "0.333333", "0.3333333333333333"},
      {"double, tiny", 4, 7, F64Bytes(5e-324), 0, "0.000000", "5e-324"},
      {"double infinite", 4, 7, F64Bytes(-inf), 0, " ", " "},
      {"double NaN", 4, 7, F64Bytes(nan), 0, " ", " "},
      {"date", 4, 8, F64Bytes(44262.0), 0, "03/07/2021", "03/07/2021"},
      {"date NaN", 4, 8, F64Bytes(nan), 0, " ", " "},
      {"binary", 4, 9, Hex({0x0A, 0xFF}), 0, "0x0AFF", "0x0AFF"},
      {"binary too long", 4, 9, Bytes(511, 1), 0, " ", " "},
      {"binary at the older limit", 3, 9, Bytes(255, 0x10), 0, olderLimit, olderLimit},
      {"text", 4, 10, Utf16Bytes(u"AB"), 0, "AB", "AB"},
      {"text, older", 3, 10, AsciiBytes("AB"), 0, "AB", "AB"},
      {"text without value, newer", 4, 10, std::nullopt, 1, " ", " "},
      {"text without value, older", 3, 10, std::nullopt, 1, "", ""},
      {"OLE", 4, 11, Hex({1, 2}), 0, "OLE", "OLE"},
      {"OLE without value, newer", 4, 11, std::nullopt, 1, "OLE", "OLE"},
      {"OLE without value, older", 3, 11, std::nullopt, 1, "", ""},
      {"GUID", 4, 15,
       Hex({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}), 0,
       "{00112233-4455-6677-8899-AABBCCDDEEFF}", "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
      {"GUID of 15 bytes", 4, 15, Bytes(15, 1), 0, " ", " "},
      {"numeric", 4, 16, Numeric17(false, 5), 0, "5", "5"},
      {"numeric shorter than its stored size", 4, 16, Bytes(16, 1), 0, " ", " "},
      {"attachment", 4, 18, Hex({1}), 0, "Attachement", "Attachement"},
      {"GUID in the older generation", 3, 15,
       Hex({0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91, 0x1D, 0x84, 0x38, 0xDD}), 0,
       "{8E39276A-BCA8-4AC4-891E-49911D8438DD}", "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
      {"GUID of 2 bytes, older", 3, 15, AsciiBytes("AB"), 0, " ", " "},
      // A type the reader has no text for shows its bytes.
      {"a type without a text of its own", 4, 13, Hex({0x41, 0}), 0, "0x4100", "0x4100"},
      {"a type without a text of its own, older", 3, 17, AsciiBytes("somedata"), 0, "0x736F6D6564617461",
       "0x736F6D6564617461"},
      {"numeric, which the older generation does not have", 3, 16, Hex({1, 2}), 0, "0x0102", "0x0102"},
      {"a type without a text of its own, null", 4, 13, Hex({0x41}), 1, " ", " "},
  };
  // Each mode gets a fresh cell because formatting takes the cell's bytes, as the next tests show.
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OneCell(c.generation, c.type, c.bytes, c.isNull).Text(CellTextMode::Display), c.display);
    EXPECT_EQ(OneCell(c.generation, c.type, c.bytes, c.isNull).Text(CellTextMode::Export), c.display);
    EXPECT_EQ(OneCell(c.generation, c.type, c.bytes, c.isNull).Text(CellTextMode::Writer), c.writer);
  }
}

// A null row, a column past the single one, a negative column and a row with no cells all give
// empty text in both generations, not " ".
TEST(CellText, MissingRowOrColumnGivesEmptyText) {
  for (const int generation : {3, 4}) {
    OneCell cell(generation, 4, I32Bytes(1));
    EXPECT_EQ(Narrow(cell.reader->CellText(0, nullptr, 2, CellTextMode::Display)), "");
    EXPECT_EQ(Narrow(cell.reader->CellText(1, &cell.row, 2, CellTextMode::Display)), "");
    EXPECT_EQ(Narrow(cell.reader->CellText(-1, &cell.row, 2, CellTextMode::Display)), "");
    Row shorter;  // a row with fewer cells than the column list
    EXPECT_EQ(Narrow(cell.reader->CellText(0, &shorter, 2, CellTextMode::Display)), "");
  }
}

TEST(CellText, GivesTheCellsBytesBackOnceFormatted) {
  OneCell number(4, 4, I32Bytes(12));
  EXPECT_EQ(number.Text(CellTextMode::Display), "12");
  // Display formatting has taken the data, so a second call formats a cell with no value.
  EXPECT_FALSE(number.row[0].HasData());
  EXPECT_EQ(number.Text(CellTextMode::Display), " ");  // nothing left to format

  // An OLE cell keeps its value in Writer mode, for the writer to store.
  OneCell ole(4, 11, InlineValue(Hex({1, 2, 3})));
  EXPECT_EQ(ole.Text(CellTextMode::Writer), "OLE");
  // In Writer mode the OLE bytes stay in the cell; the Display call after it takes them.
  EXPECT_EQ(ole.row[0].data, Hex({1, 2, 3}));
  EXPECT_EQ(ole.Text(CellTextMode::Display), "OLE");
  EXPECT_FALSE(ole.row[0].HasData());
}

TEST(CellText, TypeWithoutTextOfItsOwnGivesItsBytesInEveryRow) {
  // Formatting never changes the column's type: the next row's value of the same
  // column is read the same way, not as text.
  OneCell cell(4, 13, Utf16Bytes(u"x"));
  // UTF-16 "x" is the bytes 78 00, printed as hex, not decoded as text.
  EXPECT_EQ(cell.Text(CellTextMode::Display), "0x7800");
  EXPECT_EQ(cell.reader->ColumnAt(0).type, 13);
  cell.row[0].data = Utf16Bytes(u"next");
  cell.row[0].data.resize(cell.row[0].data.size() + 2);
  // A length of 8 is the four UTF-16 units of "next"; the two bytes of padding stay outside it.
  cell.row[0].length = 8;
  EXPECT_EQ(cell.Text(CellTextMode::Display), "0x6E00650078007400");

  // The writer gets the value's bytes themselves, exactly, in the cell (as an OLE
  // value): no zero bytes after them.
  OneCell writer(3, 0x7F, AsciiBytes("somedata"));
  EXPECT_EQ(writer.Text(CellTextMode::Writer), "0x736F6D6564617461");
  // The cell is trimmed to the value's own 8 bytes, without the two zero bytes OneCell appended,
  // and pageOffset is cleared to 0.
  EXPECT_EQ(writer.row[0].data, AsciiBytes("somedata"));
  EXPECT_EQ(writer.row[0].length, 8);
  EXPECT_EQ(writer.row[0].pageOffset, 0);
  EXPECT_EQ(writer.reader->ColumnAt(0).type, 0x7F);
}

TEST(CellText, NumericTakesTheColumnsScale) {
  // The magnitude 12345 with scale 3 gives 12.345, and the sign byte 0x80 adds the minus.
  OneCell cell(4, 16, Numeric17(true, 12345), 0, 3);
  EXPECT_EQ(cell.Text(CellTextMode::Display), "-12.345");
}

TEST(CellText, DecodedRowsOfBothGenerations) {
  // End to end: a row decoded from a page and formatted column by column.
  for (const int generation : {3, 4}) {
    SCOPED_TRACE(generation);
    // The columns are long, currency, date, yes/no and text. The currency value -15000 is in
    // ten-thousandths, so it reads -1.5000. The date 1.25 is one day after 12/30/1899 plus a
    // quarter day, so 06:00:00. The text é is one byte in generation 3 and UTF-16 in generation 4,
    // and both give UTF-8 C3 A9.
    const SyntheticTable table(generation, {{4, true, 4}, {5, true, 8}, {8, true, 8}, {1, true, 0}, {10, false, 50}});
    const Bytes text = generation == 3 ? AsciiBytes("Caf\xE9") : Utf16Bytes(u"Caf\u00E9");
    auto f = OpenRows(table, {{table.Row({I32Bytes(-7), I64Bytes(-15000), F64Bytes(1.25), Bytes{}, text})}});
    RowPtr row = f->reader->ReadRow(0);
    ASSERT_NE(row, nullptr);
    // Each column is formatted with the reader's current page as the cell's page.
    const auto cell = [&](int i) {
      return Narrow(f->reader->CellText(i, row.get(), f->reader->CurrentPage(), CellTextMode::Display));
    };
    EXPECT_EQ(cell(0), "-7");
    EXPECT_EQ(cell(1), "-1.5000");
    EXPECT_EQ(cell(2), "12/31/1899 06:00:00");
    EXPECT_EQ(cell(3), "True");
    EXPECT_EQ(cell(4), "Caf\xC3\xA9");
  }
}

TEST(CellText, GuidAndUnknownTypeColumnsOfAFileGiveEveryRowTheSameWay) {
  // A file with a table of an Id, a GUID, a column of a type the reader has no
  // text for and a text column, read as a real file is: census, definition, the
  // walk over its rows. Every row, the first included, gives its GUID and the
  // bytes of the unknown column, in every mode.
  const std::vector<Bytes> guids = {
      Hex({0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91, 0x1D, 0x84, 0x38, 0xDD}),
      Hex({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}),
      Bytes(16, 0x05),
  };
  const std::vector<std::string> guidTexts = {"{8E39276A-BCA8-4AC4-891E-49911D8438DD}",
                                              "{00112233-4455-6677-8899-AABBCCDDEEFF}",
                                              "{05050505-0505-0505-0505-050505050505}"};
  const std::vector<std::string> extras = {"somedata", "more", "x"};
  const std::vector<std::string> extraTexts = {"0x736F6D6564617461", "0x6D6F7265", "0x78"};
  constexpr std::uint8_t kUnknownType = 0x13;
  constexpr std::uint8_t kLong = TypeCode(ColumnType::LongInteger);
  constexpr std::uint8_t kGuid = TypeCode(ColumnType::Guid);
  constexpr std::uint8_t kText = TypeCode(ColumnType::Text);
  for (const int generation : {3, 4}) {
    SCOPED_TRACE(generation);
    DefinitionBuilder def(generation);
    // RowCount(3) matches the three rows stored below. The names and types go into the stored
    // definition that LoadTableDef reads.
    def.RowCount(3).Column(u"Id", kLong).Column(u"Guid", kGuid).Column(u"Extra", kUnknownType).Column(u"Name", kText);
    // The row encoder is given the same four column types, in the same order, as the stored
    // definition.
    const SyntheticTable table(generation,
                               {{kLong, true, 4}, {kGuid, true, 16}, {kUnknownType, false, 0}, {kText, false, 100}});
    std::vector<StoredRow> rows;
    for (std::size_t i = 0; i < guids.size(); ++i) {
      const Bytes name = generation == 3 ? AsciiBytes("row") : Utf16Bytes(u"row");
      rows.push_back({table.Row({I32Bytes(static_cast<std::int32_t>(i + 1)), guids[i], AsciiBytes(extras[i]), name})});
    }
    ImageBuilder image(generation);
    const int tablePage = image.AddTableDefinition(def.Body());
    image.AddDataPage(static_cast<std::uint32_t>(tablePage), rows);
    OpenedImage f(image);
    MdbParent& reader = *f.reader;
    // The census has to run before the definition is loaded and the rows walked.
    ASSERT_NE(reader.ScanPages(), nullptr);
    for (const CellTextMode mode : {CellTextMode::Display, CellTextMode::Writer, CellTextMode::Export}) {
      // Each mode reloads the definition and walks every row again from the first.
      ASSERT_TRUE(reader.LoadTableDef(tablePage));
      std::size_t n = 0;
      for (RowCursor cursor(reader, tablePage); cursor.Next(); ++n) {
        // This guards the index into guids, guidTexts and extras before they are used.
        ASSERT_LT(n, guids.size());
        Row& row = cursor.Cells();
        EXPECT_EQ(Narrow(reader.CellText(0, &row, cursor.Page(), mode)), std::to_string(n + 1));
        EXPECT_EQ(Narrow(reader.CellText(1, &row, cursor.Page(), mode)), guidTexts[n]) << "row " << n;
        EXPECT_EQ(Narrow(reader.CellText(2, &row, cursor.Page(), mode)), extraTexts[n]) << "row " << n;
        // Only Writer mode leaves the unknown column's exact bytes in the cell; Display and Export
        // take them.
        if (mode == CellTextMode::Writer) {
          EXPECT_EQ(row[2].data, AsciiBytes(extras[n]));
        } else {
          EXPECT_FALSE(row[2].HasData());
        }
        EXPECT_EQ(Narrow(reader.CellText(3, &row, cursor.Page(), mode)), "row");
      }
      EXPECT_EQ(n, guids.size());
      // After all rows in every mode, the GUID and unknown columns still carry their own type
      // codes.
      const auto type = [&](std::int32_t i) { return reader.ColumnAt(i).type; };
      EXPECT_EQ(type(1), kGuid);
      EXPECT_EQ(type(2), kUnknownType);
    }
  }
}

// --- The formatters.

// Typed cell values (CellValue): for every fixed-size type of both generations,
// the typed value is the one the writer's text of the same cell states.
TEST(CellValue, EveryFixedSizeTypeGivesTheValueOfItsWriterText) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::optional<Bytes> bytes;
    std::uint8_t isNull;
    std::string writer;  // the writer's text of the cell
    // Scale matters only for numeric cases; it defaults to 0.
    std::uint8_t scale = 0;
    // Numeric cases run only in generation 4.
    bool newerOnly = false;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The currency extremes must come out exact: minMoney gives -922337203685477.5808, with all 64
  // bits kept and four decimals.
  const std::int64_t minMoney = std::numeric_limits<std::int64_t>::min();
  const std::int64_t maxMoney = std::numeric_limits<std::int64_t>::max();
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
      if (c.newerOnly && generation == 3) continue;
      SCOPED_TRACE(std::string(c.what) + " in generation " + std::to_string(generation));
      OneCell cell(generation, c.type, c.bytes, c.isNull, c.scale);
      // Every case is a type stored by value, so CellValue can decode it.
      ASSERT_EQ(cell.reader->TypeInfo(c.type).storage, ColumnStorage::Value);
      const TypedValue typed = cell.reader->CellValue(0, &cell.row);
      // The older generation gives no text at all for a cell without bytes.
      const std::string blank = generation == 3 && !c.bytes && c.type != 1 ? "" : " ";
      const std::string writer = Narrow(cell.reader->CellText(0, &cell.row, 2, CellTextMode::Writer));
      // CellText's writer text must equal the case's text, with " " replaced by the generation's
      // blank.
      EXPECT_EQ(writer, c.writer == " " ? blank : c.writer);
      // The typed value, rendered with CellText's forms, must state the same text. This ties
      // CellValue to CellText.
      EXPECT_EQ(WriterTextOf(typed, c.type), c.writer);
      if (typed.kind == TypedValue::Kind::Real && c.type == 7) {
        // A double to the last bit.
        std::uint64_t stored = 0;
        // The stored double is rebuilt little-endian from bytes 7 down to 0. Its bit pattern must
        // equal the typed value exactly, not just print the same.
        for (int i = 7; i >= 0; --i) stored = stored << 8 | (*c.bytes)[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(typed.real), stored);
      }
    }
  }
}

// These are the same missing-row and missing-column cases as CellText's; each gives the None kind.
TEST(CellValue, MissingRowOrColumnGivesNoValue) {
  OneCell cell(4, 4, I32Bytes(5));
  EXPECT_EQ(cell.reader->CellValue(1, &cell.row).kind, TypedValue::Kind::None);
  EXPECT_EQ(cell.reader->CellValue(-1, &cell.row).kind, TypedValue::Kind::None);
  EXPECT_EQ(cell.reader->CellValue(0, nullptr).kind, TypedValue::Kind::None);
  Row empty;
  EXPECT_EQ(cell.reader->CellValue(0, &empty).kind, TypedValue::Kind::None);
}

// Stored currency is an integer count of ten-thousandths: 15000 gives 1.5000 and -1 gives -0.0001.
// The int64 limits print exactly.
TEST(Formatters, Currency) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {15000, "1.5000"},
      {-15000, "-1.5000"},
      {0, "0.0000"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {10000, "1.0000"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
  };
  for (const auto& [stored, text] : cases) {
    EXPECT_EQ(Narrow(CurrencyValueText(I64Bytes(stored))), text) << stored;
  }
  // Seven bytes are not a currency value, so the result is " ".
  EXPECT_EQ(Narrow(CurrencyValueText(Bytes(7, 0))), " ");
}

TEST(Formatters, NumericScaleAndSign) {
  struct Case {
    Bytes value;
    std::int32_t scale;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Numeric17(false, 5), 2, "0.05"},
      {Numeric17(false, 0), 0, "0"},
      {Numeric17(false, 0), 4, "0.0000"},
      {Numeric17(true, 1), 0, "-1"},
      {Numeric17(true, 12345), 3, "-12.345"},
      {Numeric17(false, 1234), 1, "123.4"},
      {Numeric17(false, 0xFFFFFFFFFFFFFFFFull), 0, "18446744073709551615"},
      // 10^28 - 1, the largest value of 28 digits, with 28 decimals.
      {Numeric17(false, 0x3E2502610FFFFFFFull, 0x204FCE5Eull), 28, "0.9999999999999999999999999999"},
      // The whole 128 bits, beyond 28 digits, still exact.
      {Numeric17(false, ~0ull, ~0ull), 0, "340282366920938463463374607431768211455"},
      // Digits are taken 19 at a time: zeros inside a group stay.
      {Numeric17(false, 0x8AC7230489E80000ull), 0, "10000000000000000000"},
      {Numeric17(false, 0xB5E3AF16B1880007ull, 0x2ull), 0, "50000000000000000007"},
      {Numeric17(false, 0x9451454489E80003ull, 0x4B3B4CA85A86C47Aull), 2, "1000000000000000000100000000000000000.03"},
      {Numeric17(true, ~0ull, ~0ull), 39, "-0.340282366920938463463374607431768211455"},
      {Numeric17(true, 0), 2, "-0.00"},  // a sign on a zero magnitude is kept
      {Numeric17(false, 5), 40, " "},    // a scale no value can have
      {Bytes(16, 0), 0, " "},
  };
  // The expected text is streamed so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(Narrow(NumericText(c.value, c.scale)), c.text) << c.text;
}

// The whole part counts days from 12/30/1899, and the size of the fraction is the time of day,
// even below zero: -1.25 gives 12/29/1899 06:00:00, and -0.5 gives 12:00:00. 1900 has no 29
// February: 60 gives 02/28/1900 and 61 gives 03/01/1900. The range runs from -693593 (01/01/0001)
// to the last second of 9999.
TEST(Formatters, Dates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "12/30/1899"},
      {0.5, "12:00:00"},
      {1.25, "12/31/1899 06:00:00"},
      {-1.25, "12/29/1899 06:00:00"},
      {-0.5, "12:00:00"},
      {44262.0, "03/07/2021"},
      {2.0, "01/01/1900"},
      {60.0, "02/28/1900"},
      {61.0, "03/01/1900"},  // 1900 was no leap year
      {-728.0, "01/01/1898"},
      {-463126.0, "01/01/0632"},
      {-657434.0, "01/01/0100"},
      {-693593.0, "01/01/0001"},
      {2958101.0, "01/01/9999"},
      {2958465.999988426, "12/31/9999 23:59:59"},
      {36526.0 + 59.0, "02/29/2000"},
      // Within half a second of midnight: the next day's midnight.
      {0.99999999, "12/31/1899"},
      {1.999999999, "01/01/1900"},
      {-1.9999999999, "12/30/1899"},
      {44262.0 + 86399.4 / 86400.0, "03/07/2021 23:59:59"},
      {2958465.9999999, " "},  // would be year 10000
      {-693594.0, " "},
      {1e300, " "},
      {-1e300, " "},
      {nan, " "},
      {std::numeric_limits<double>::infinity(), " "},
  };
  // Each failing case is reported with its day count.
  for (const auto& [days, text] : cases) EXPECT_EQ(Narrow(DateValueText(days)), text) << days;
}

TEST(Formatters, GuidByteOrderAndBinary) {
  // The first four bytes are reversed, then each of the next two pairs, and the last eight bytes
  // are printed in order. For example, 78 56 34 12 gives 12345678 and BC 9A gives 9ABC.
  EXPECT_EQ(Narrow(GuidText(Hex({0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0}))),
            "{00000005-0000-0000-0000-0000000000A0}");
  EXPECT_EQ(Narrow(GuidText(Hex({0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8}))),
            "{12345678-9ABC-DEF0-0102-030405060708}");
  EXPECT_EQ(Narrow(BinaryText(Hex({0x00, 0x0A, 0xFF}))), "0x000AFF");
  // Empty binary still gives the 0x prefix.
  EXPECT_EQ(Narrow(BinaryText({})), "0x");
}

TEST(Formatters, DigitRoutines) {
  Mdb_Info reader;
  // acc += src x n, with carries, in 20-digit arrays.
  std::array<std::uint8_t, 20> acc{};
  std::array<std::uint8_t, 20> src{};
  // Digit arrays hold one decimal digit per slot, least significant first, so src holds 999.
  src[0] = 9;
  src[1] = 9;
  src[2] = 9;  // 999
  reader.MultiplyAddDigits(acc, 999, src);
  reader.MultiplyAddDigits(acc, 1, src);
  // 999 x 999 = 998001, plus 999 gives 999000.
  EXPECT_EQ(DigitsToText(acc, 0), "999000");  // 999 x 999 + 999
  std::array<std::uint8_t, 20> carries{};
  carries[0] = 25;
  // A slot holding 25 is carried into 5 with a 2 in the next slot, so the text is "25".
  reader.PropagateDigitCarries(carries);
  EXPECT_EQ(DigitsToText(carries, 0), "25");

  std::array<std::uint8_t, 20> money{};
  money[0] = 5;
  money[4] = 1;  // 10005
  // money holds 10005; scale 4 puts four digits after the point, and the result starts with "$".
  EXPECT_EQ(Narrow(reader.DigitsToMoneyText(money, 4)), "$1.0005");
  EXPECT_EQ(Narrow(reader.TrimTrailingZeros(u"1.5000")), "1.5");
  // Trailing zeros go, and a point left with nothing after it goes too.
  EXPECT_EQ(Narrow(reader.TrimTrailingZeros(u"2.000")), "2");
  // Only the first n bytes are compared: 1 2 matches, and the third byte differs.
  EXPECT_TRUE(reader.BytesEqual(Hex({1, 2, 3}), Hex({1, 2, 4}), 2));
  EXPECT_FALSE(reader.BytesEqual(Hex({1, 2, 3}), Hex({1, 2, 4}), 3));
  EXPECT_TRUE(reader.BytesEqual({}, {}, 0));
  EXPECT_FALSE(reader.BytesEqual(Hex({1}), Hex({1}), 2));  // beyond what the spans hold
}

}  // namespace
