// Rows of the real files: every live row of every table that expected/NAME.json
// lists with its data, compared value by value; deleted and moved rows; and the
// values the expected files cannot show (compressed text, dates out of their
// range, numeric values), checked against the stored bytes.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "FixtureSupport.h"
#include "RowComparison.h"
#include "base/Utf.h"
#include "support/Layers.h"
#include "support/image/RowBuilder.h"

namespace {

// One table's rows as text, in the order the walk meets them.
struct DecodedTable {
  std::vector<std::string> names;
  std::vector<std::uint8_t> types;
  std::vector<std::vector<std::string>> live;
  std::vector<std::vector<std::string>> deleted;
};

// Loads the table and decodes every row of its data pages; `visit`, when given,
// sees each row before its cells are formatted.
DecodedTable DecodeTable(MdbParent& reader, std::int32_t page, CellTextMode mode,
                         const std::function<void(const Row&)>& visit = nullptr) {
  DecodedTable t;
  if (!reader.LoadTableDef(page)) return t;
  const std::int32_t n = reader.RowColumnCount();
  for (std::int32_t i = 0; i < n; ++i) {
    t.names.push_back(Utf16ToUtf8(reader.ColumnName(i)));
    t.types.push_back(ColumnTypeOf(reader, static_cast<std::size_t>(i)));
  }
  for (RowCursor rows(reader, page); rows.Next();) {
    Row& row = rows.Cells();
    if (visit) visit(row);
    std::vector<std::string> cells;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(row.size()); ++i) {
      cells.push_back(Utf16ToUtf8(reader.CellText(i, &row, rows.Page(), mode)));
    }
    (rows.Deleted() ? t.deleted : t.live).push_back(std::move(cells));
  }
  return t;
}

TEST(FixtureRows, EveryLiveRowOfEveryListedTable) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ForEachListedTable([](const FixtureFile&, ScannedFixture& f, const std::string& tableName, const Json& data) {
    const auto page = f.catalog.find(tableName);
    ASSERT_NE(page, f.catalog.end());
    const DecodedTable decoded = DecodeTable(*f.reader, page->second, CellTextMode::Writer);
    ASSERT_FALSE(decoded.names.empty());
    EXPECT_EQ(decoded.live.size(), data.size());

    ExpectRowsMatch(decoded.names, decoded.types, decoded.live, data, CellTextMode::Writer);
  });
}

// Counts of a table's row-offset entries by their flags, from the page bytes.
struct EntryFlags {
  std::size_t plain = 0;
  std::size_t stubs = 0;    // 0x4000 alone: left behind by a moved row
  std::size_t targets = 0;  // 0x8000 alone: a row moved here
  std::size_t deleted = 0;  // both
};

EntryFlags CountEntryFlags(MdbParent& reader, std::int32_t table) {
  EntryFlags flags;
  for (RowCursor rows(reader, table); rows.NextPage();) {
    EXPECT_TRUE(reader.ReadPage(rows.Page()));
    for (std::int32_t j = 0; j < rows.SlotCount(); ++j) {
      const std::uint16_t entry = u16le(reader.Page(), reader.RowCountOffset() + 2 + 2 * j);
      switch (entry & 0xC000) {
        case 0x4000: ++flags.stubs; break;
        case 0x8000: ++flags.targets; break;
        case 0xC000: ++flags.deleted; break;
        default: ++flags.plain; break;
      }
    }
  }
  return flags;
}

TEST(FixtureRows, MovedRowsAppearOnceAsLiveRows) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  struct Case {
    FixtureFile file;
    std::string table;
    bool hasMovedRows;
  };
  // overflowTestV1997.mdb holds no moved row: its updated rows still fit their
  // page. nwind.mdb, of the same generation, has moved catalog rows.
  const std::vector<Case> cases = {
      {{"jet4/overflowTestV2000.mdb", 4}, "Table1", true},
      {{"jet3/overflowTestV1997.mdb", 3}, "Table1", false},
      {{"jet3/nwind.mdb", 3}, "MSysObjects", true},
      {{"jet4/overflowTestV2000.mdb", 4}, "MSysObjects", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.relative + ":" + c.table);
    ScannedFixture f = ScanFixture(c.file);
    ASSERT_TRUE(f.Complete());
    const std::int32_t page = f.catalog.at(c.table);
    const EntryFlags flags = CountEntryFlags(*f.reader, page);
    EXPECT_EQ(flags.stubs > 0 && flags.targets > 0, c.hasMovedRows);

    const DecodedTable decoded = DecodeTable(*f.reader, page, CellTextMode::Display);
    std::size_t expectedRows = 0;
    for (const Json& table : (*f.expected)["tables"].Items()) {
      if (table["name"].AsString() == c.table) expectedRows = table["data"].size();
    }
    // Every live row once: the plain rows and the moved ones at their new place;
    // the stubs give no row. Deleted are only the rows really deleted.
    EXPECT_EQ(decoded.live.size(), expectedRows);
    EXPECT_EQ(decoded.live.size(), flags.plain + flags.targets);
    EXPECT_EQ(decoded.deleted.size(), flags.deleted);
  }
}

TEST(FixtureRows, DeletedRowAppearsOnlyMarkedDeleted) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet4/delTestV2000.mdb", 4});
  ASSERT_TRUE(f.Complete());
  const DecodedTable decoded = DecodeTable(*f.reader, f.catalog.at("Table"), CellTextMode::Display);
  // Without deleted rows: the two live ones. With them: one more, marked deleted.
  // The engine gave the deleted row's bytes back (its entry 0xCFF1 points at the
  // next row's start), so it comes without values.
  EXPECT_EQ(decoded.live, (std::vector<std::vector<std::string>>{{"z", "y"}, {"v", "u"}}));
  ASSERT_EQ(decoded.deleted.size(), 1u);
  EXPECT_EQ(decoded.deleted[0], (std::vector<std::string>{" ", " "}));
}

TEST(FixtureRows, CompressedAndUtf16TextDecodesExactly) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  // The expected file has no rows for this table; the texts below are read off the
  // stored bytes: rows 1, 2, 6, 7 and 8 are compressed (0xFF 0xFE, one byte per
  // character), rows 3, 4 and 5 UTF-16.
  ScannedFixture f = ScanFixture({"jet4/testUnicodeCompV2003.mdb", 4});
  ASSERT_TRUE(f.Complete());
  std::u16string everyByte;
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char16_t>(b));
  const std::map<std::string, std::u16string> want = {
      {"1", u"only ascii chars"},
      {"2", u"\u00E4\u00E4kk\u00F6si\u00E4"},
      {"3", u"\u041C\u0438\u0440"},
      {"4", u"\u03F0\u03B1\u1F76 \u03C4\u1F79\u03C4' \u1F10\u03B3\u1F7C \u039A\u1F7B\u03F0\u03BB\u03C9\u03C0\u03B1"},
      {"5", u"\u6F22\u5B57\u4EEE\u540D\u4EA4\u3058\u308A\u6587"},
      {"6", u"3L9\u001D52\u0002_AB(\u00A5\u0005!!V"},
      {"7", u"\u00FCmlaut"},
      {"8", everyByte},
  };
  const DecodedTable decoded = DecodeTable(*f.reader, f.catalog.at("Table"), CellTextMode::Display);
  ASSERT_EQ(decoded.names, (std::vector<std::string>{"ID", "Unicode"}));
  ASSERT_EQ(decoded.live.size(), want.size());
  for (const auto& row : decoded.live) EXPECT_EQ(row[1], Utf16ToUtf8(want.at(row[0]))) << "ID " << row[0];
}

TEST(FixtureRows, NumericValuesWithTheirScale) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet4/fixedNumericTestV2000.mdb", 4});
  ASSERT_TRUE(f.Complete());
  const std::int32_t page = f.catalog.at("test");
  const DecodedTable decoded = DecodeTable(*f.reader, page, CellTextMode::Display);
  ASSERT_EQ(decoded.live.size(), 1u);
  for (std::size_t c = 1; c < decoded.names.size(); ++c) {
    EXPECT_EQ(decoded.types[c], TypeCode(ColumnType::Numeric));
    EXPECT_EQ(f.reader->ColumnAt(static_cast<std::int32_t>(c)).precision, 18);
    EXPECT_EQ(f.reader->ColumnAt(static_cast<std::int32_t>(c)).scale, 0);
  }
  // Scale 0: whole numbers, no decimal point; col6 is stored with its sign bit set.
  EXPECT_EQ(std::vector<std::string>(decoded.live[0].begin() + 1, decoded.live[0].end()),
            (std::vector<std::string>{"1", "0", "0", "4", "-1", "1"}));

  // The same stored values under another scale keep their digits and sign.
  ASSERT_TRUE(f.reader->LoadTableDef(page));
  std::vector<ColumnLayout> columns = CurrentColumns(*f.reader);
  for (ColumnLayout& c : columns) c.fields.scale = 3;
  f.reader->UseColumns(columns);
  ASSERT_TRUE(f.reader->SelectDataPage(page, 1));
  RowPtr row = f.reader->ReadRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Utf16ToUtf8(f.reader->CellText(5, row.get(), f.reader->CurrentPage(), CellTextMode::Display)), "-0.001");
  EXPECT_EQ(Utf16ToUtf8(f.reader->CellText(4, row.get(), f.reader->CurrentPage(), CellTextMode::Display)), "0.004");
}

TEST(FixtureRows, DatesAndTimesFromTheirBytes) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet4/DateTestDatabase.mdb", 4});
  ASSERT_TRUE(f.Complete());
  // The stored day counts (days since 1899-12-30, proleptic Gregorian): the
  // expected file shows rows 2 to 4 as "01/00/1900 00:00:00", a day that does not
  // exist; the bytes hold the first of January of 9999, 1898, 1899, 1900 and of
  // 632, 633, 634, which this reader shows.
  std::vector<std::vector<double>> stored;
  const DecodedTable decoded =
      DecodeTable(*f.reader, f.catalog.at("DateTest"), CellTextMode::Display, [&](const Row& row) {
        std::vector<double> days;
        for (std::size_t c = 1; c <= 3; ++c) {
          double v = std::nan("");
          if (row[c].HasData() && row[c].data.size() >= 8) std::memcpy(&v, row[c].data.data(), 8);
          days.push_back(v);
        }
        stored.push_back(days);
      });
  ASSERT_EQ(decoded.names[1], "DateTimeCol");
  ASSERT_EQ(decoded.live.size(), 6u);
  const std::vector<std::vector<double>> days = {
      {44532, 44532, 44532},       {2958101, 2958101, 2958101}, {-728, -363, 2},
      {-463126, -462760, -462395}, {44532, 44532, 44532},       {44532, 44532, 44532},
  };
  const std::vector<std::vector<std::string>> texts = {
      {"12/02/2021", "12/02/2021", "12/02/2021"}, {"01/01/9999", "01/01/9999", "01/01/9999"},
      {"01/01/1898", "01/01/1899", "01/01/1900"}, {"01/01/0632", "01/01/0633", "01/01/0634"},
      {"12/02/2021", "12/02/2021", "12/02/2021"}, {"12/02/2021", "12/02/2021", "12/02/2021"},
  };
  for (std::size_t r = 0; r < decoded.live.size(); ++r) {
    EXPECT_EQ(stored[r], days[r]) << "row " << r;
    EXPECT_EQ(std::vector<std::string>(decoded.live[r].begin() + 1, decoded.live[r].begin() + 4), texts[r]);
  }
}

TEST(FixtureRows, DisplayTextsOfEveryFixedType) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const FixtureFile& file : {FixtureFile{"jet3/testV1997.mdb", 3}, FixtureFile{"jet4/testV2000.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    DecodedTable decoded = DecodeTable(*f.reader, f.catalog.at("Table1"), CellTextMode::Display);
    ASSERT_EQ(decoded.names, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    std::sort(decoded.live.begin(), decoded.live.end());
    EXPECT_EQ(decoded.live,
              (std::vector<std::vector<std::string>>{
                  {"a", "b", "0", "0", "0", "0.000000", "12/12/1981", "0.0000", "False"},
                  {"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555000", "09/21/1974", "3.5000", "True"}}));
  }
}

}  // namespace
