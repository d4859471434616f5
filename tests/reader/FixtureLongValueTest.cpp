// Memo and OLE values of the real files: the OLE value of test2V1997.mdb and
// test2V2000.mdb byte for byte against test2BinData.dat, every memo and OLE
// value of every table that expected/NAME.json lists with its data, and what the
// files show about how a chain names its next record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "FixtureSupport.h"
#include "base/Utf.h"
#include "reader/LongValue.h"
#include "support/Layers.h"

namespace {

// A long value as this reader gives it: a memo's text (UTF-8) or an OLE value's
// bytes; absent for a null cell or a value that could not be read.
struct LongCell {
  bool present = false;
  std::string text;
  Bytes bytes;

  bool operator<(const LongCell& o) const {
    return std::tie(present, text, bytes) < std::tie(o.present, o.text, o.bytes);
  }
  bool operator==(const LongCell& o) const { return present == o.present && text == o.text && bytes == o.bytes; }
};

std::string Describe(const LongCell& c) {
  if (!c.present) return "(none)";
  if (!c.bytes.empty()) return std::to_string(c.bytes.size()) + " bytes";
  return "\"" + c.text.substr(0, 60) + "\" (" + std::to_string(c.text.size()) + " bytes of text)";
}

// The memo and OLE cells of every live row of a table, by column name: memo text
// in Display mode, OLE bytes as Writer mode leaves them in the cell.
std::map<std::string, std::vector<LongCell>> DecodeLongColumns(MdbParent& reader, std::int32_t page) {
  std::map<std::string, std::vector<LongCell>> columns;
  if (!reader.LoadTableDef(page)) return columns;
  const std::int32_t n = reader.RowColumnCount();
  for (RowCursor rows(reader, page); rows.Next();) {
    if (rows.Deleted()) continue;
    RowPtr& row = rows.CurrentRow();
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t type = ColumnTypeOf(reader, static_cast<std::size_t>(i));
      if (type != TypeCode(ColumnType::Memo) && type != TypeCode(ColumnType::OleObject)) continue;
      LongCell cell;
      RowCell& stored = (*row)[static_cast<std::size_t>(i)];
      if (type == TypeCode(ColumnType::Memo)) {
        const bool value = stored.HasData() && stored.isNull == 0;
        cell.text = Utf16ToUtf8(reader.CellText(i, row.get(), rows.Page(), CellTextMode::Display));
        cell.present = value;
      } else {
        const bool hadRef = stored.HasData();
        const std::string text = Utf16ToUtf8(reader.CellText(i, row.get(), rows.Page(), CellTextMode::Writer));
        if (hadRef) {
          EXPECT_EQ(text, "OLE");
        }
        cell.present = stored.HasData();
        if (cell.present) {
          // The cell holds exactly the value: from pageOffset to length, no padding.
          EXPECT_EQ(stored.pageOffset, 0);
          EXPECT_EQ(stored.data.size(), static_cast<std::size_t>(stored.length));
          cell.bytes.assign(stored.data.begin(), stored.data.end());
        }
      }
      columns[Utf16ToUtf8(reader.ColumnName(i))].push_back(std::move(cell));
    }
  }
  return columns;
}

// The expected value of a memo or OLE column: its text or bytes; an empty value
// is one that holds nothing.
LongCell ExpectedCell(const Json* value) {
  LongCell cell;
  if (value == nullptr || value->IsNull()) return cell;
  cell.present = true;
  if (value->IsString()) {
    cell.text = value->AsString();
  } else {
    cell.bytes = Base64((*value)["$binary"].AsString());
  }
  return cell;
}

// A value that holds nothing (an empty memo, an OLE value of length 0) counts as
// no value on both sides: that reader leaves such values out.
LongCell Normalised(LongCell c) {
  if (!c.present || (c.bytes.empty() && (c.text.empty() || c.text == " "))) return {};
  return c;
}

TEST(FixtureLongValues, OleValueEqualsTest2BinDataByteForByte) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  const std::string wanted = ReadWholeFile(dir + "/test2BinData.dat");
  ASSERT_EQ(wanted.size(), 22970u);
  const Bytes expected(wanted.begin(), wanted.end());
  for (const FixtureFile& file : {FixtureFile{"jet3/test2V1997.mdb", 3}, FixtureFile{"jet4/test2V2000.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    const std::int32_t table = f.catalog.at("MSP_PROJECTS");
    ASSERT_TRUE(f.reader->LoadTableDef(table));
    const std::int32_t column = f.reader->ColumnIndexByName(table, u"RESERVED_BINARY_DATA");
    ASSERT_GE(column, 0);

    // Through the cell in Writer mode, as the writer receives it.
    ASSERT_TRUE(f.reader->SelectDataPage(table, 1));
    RowPtr row = f.reader->ReadRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Utf16ToUtf8(f.reader->CellText(column, row.get(), f.reader->CurrentPage(), CellTextMode::Writer)), "OLE");
    const RowCell& cell = (*row)[static_cast<std::size_t>(column)];
    EXPECT_EQ(cell.length, 22970);
    EXPECT_EQ(cell.pageOffset, 0);
    EXPECT_TRUE(cell.data == expected) << "got " << cell.data.size() << " bytes";

    // Through the table's n-th row.
    const LongValueBytes value = f.reader->LongBinaryAt(table, 0, column, u"");
    EXPECT_EQ(value.length, 22970);
    EXPECT_TRUE(value.data == expected);
  }
}

// Every file, nwind.mdb's Employees notes and photos and Categories descriptions
// and pictures among them, and the memo and OLE columns of the catalog and module
// tables of testV1997.mdb and testV2000.mdb (their own tables have none).
TEST(FixtureLongValues, EveryMemoAndOleValueOfTheListedTables) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  std::size_t compared = 0;
  ForEachListedTable([&](const FixtureFile&, ScannedFixture& f, const std::string& tableName, const Json& data) {
    const std::map<std::string, std::vector<LongCell>> decoded = DecodeLongColumns(*f.reader, f.catalog.at(tableName));
    for (const auto& [name, cells] : decoded) {
      SCOPED_TRACE(name);
      // The values of a column, in any row order (the rows themselves are the
      // row decoder's to match).
      std::vector<LongCell> ours;
      std::vector<LongCell> theirs;
      for (const LongCell& c : cells) ours.push_back(Normalised(c));
      for (const Json& row : data.Items()) theirs.push_back(Normalised(ExpectedCell(row.Find(name))));
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
      ASSERT_EQ(ours.size(), theirs.size());
      for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_TRUE(ours[i] == theirs[i]) << "ours " << Describe(ours[i]) << ", expected " << Describe(theirs[i]);
        compared += ours[i].present ? 1 : 0;
      }
    }
  });
  EXPECT_GT(compared, 0u);
}

// Runs `visit` on every live memo and OLE cell of every table the census finds,
// with the reference the cell holds.
void ForEachLongCell(MdbParent& reader, const TableDefPageList& tables, std::int64_t maxDataPages,
                     const std::function<void(Row&, std::int32_t column, const LongValueRef&)>& visit) {
  for (const std::int32_t table : *tables) {
    if (!reader.LoadTableDef(table)) continue;
    const std::int32_t n = reader.RowColumnCount();
    RowCursor rows(reader, table);
    while (rows.PagesWalked() < maxDataPages && rows.NextPage()) {
      while (rows.NextRow()) {
        if (rows.Deleted()) continue;
        RowPtr& row = rows.CurrentRow();
        for (std::int32_t i = 0; i < n; ++i) {
          const std::uint8_t type = ColumnTypeOf(reader, static_cast<std::size_t>(i));
          const RowCell& cell = (*row)[static_cast<std::size_t>(i)];
          const bool longValue = type == TypeCode(ColumnType::Memo) || type == TypeCode(ColumnType::OleObject);
          if (!longValue || !cell.HasData() || cell.isNull) continue;
          if (const auto ref = ParseLongValueRef(cell.Bytes(cell.length))) visit(*row, i, *ref);
        }
      }
    }
  }
}

TEST(FixtureLongValues, EveryValueIsAsLongAsItsReferenceSays) {
  // Every live memo and OLE value of every table of every file, those of tables
  // without expected data included. nwind.mdb's MSysModules2 holds a chain of
  // 118377 bytes: its length's bits above 16 sit in the flags word (0x0001), and
  // its 59 records hold exactly that many bytes. In testUnicodeCompV2003.mdb
  // (page 28, rows 12 to 14) and ASampleDatabase.accdb (page 73) live values sit
  // in records after rows whose space was taken back (entries 0xD000): each such
  // record ends at the page end, which only the entry's low 13 bits say.
  const auto files = AllFixtureFiles();
  if (files.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  std::size_t values = 0;
  std::uint32_t longest = 0;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    ForEachLongCell(*f.reader, f.pages, INT64_MAX, [&](Row& row, std::int32_t column, const LongValueRef& ref) {
      f.reader->LoadLongValue(column, &row, f.reader->CurrentPage());
      EXPECT_EQ(row[static_cast<std::size_t>(column)].length, static_cast<std::int32_t>(ref.length))
          << "column " << column << " page " << f.reader->CurrentPage();
      ++values;
      longest = std::max(longest, ref.length);
    });
  }
  EXPECT_GT(values, 500u);
  EXPECT_EQ(longest, 118377u);
}

TEST(FixtureLongValues, ChainedMemosOfTheBenchmarkFile) {
  // Memos of up to two pages in the newer generation, whose last records share
  // their page with other values: the text of each is the whole value, with no
  // link bytes in it (no control characters) and nothing missing.
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  auto reader = OpenFixture(dir + "/bench/bench-100k.mdb", 4);
  ASSERT_NE(reader, nullptr);
  const TableDefPageList tables = reader->ScanPages();
  ASSERT_NE(tables, nullptr);
  std::size_t chains = 0;
  ForEachLongCell(*reader, tables, 200, [&](Row& row, std::int32_t column, const LongValueRef& ref) {
    const std::uint8_t type = ColumnTypeOf(*reader, static_cast<std::size_t>(column));
    if (ref.kind != LongValueRef::Kind::Chain || type != TypeCode(ColumnType::Memo)) return;
    ++chains;
    const std::u16string text = reader->CellText(column, &row, reader->CurrentPage(), CellTextMode::Display);
    EXPECT_EQ(text.size() * 2, ref.length);
    EXPECT_TRUE(
        std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 && c != u'\r' && c != u'\n'; }));
  });
  EXPECT_GT(chains, 100u);
}

TEST(FixtureLongValues, ChainsNameTheirNextPageInTheRecordsLink) {
  // What the files show about the 3 bytes at 13 (older) / 21 (newer) of a chain's
  // pages: on a page whose only row is the chain's record, right after the
  // row-offset table, they are the page bytes of the record's link; on the last
  // page of a chain (whose link is 0) they are whatever the page holds there: in
  // nwind.mdb free space that was never cleared, in the benchmark file the
  // row-offset entries of the other values on the page. The chain is followed by
  // the record's link.
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const FixtureFile& file : {FixtureFile{"jet3/nwind.mdb", 3}, FixtureFile{"bench/bench-100k.mdb", 4}}) {
    SCOPED_TRACE(file.relative);
    auto reader = OpenFixture(dir + "/" + file.relative, file.generation);
    ASSERT_NE(reader, nullptr);
    const TableDefPageList tables = reader->ScanPages();
    ASSERT_NE(tables, nullptr);
    const std::int64_t fixedAt = file.generation == 3 ? 13 : 21;
    std::size_t agreeing = 0;
    std::size_t lastPagesWithJunk = 0;
    std::vector<LongValueRef> chains;
    ForEachLongCell(*reader, tables, 200, [&](Row&, std::int32_t, const LongValueRef& ref) {
      if (ref.kind == LongValueRef::Kind::Chain) chains.push_back(ref);
    });
    for (const LongValueRef& ref : chains) {
      std::uint32_t page = ref.page;
      std::uint8_t row = ref.row;
      for (int step = 0; page != 0 && step < 100; ++step) {
        ASSERT_TRUE(reader->ReadPage(static_cast<std::int32_t>(page)));
        const auto record = FindLongValueRecord(reader->Page(), reader->RowCountOffset(), row);
        ASSERT_TRUE(record.has_value());
        const LongValueLink link = RecordLink(reader->Page(), *record);
        const std::uint32_t fixed = u24le(reader->Page(), fixedAt);
        if (link.page != 0) {
          EXPECT_EQ(fixed, link.page);
          ++agreeing;
        } else if (fixed != 0) {
          ++lastPagesWithJunk;
        }
        page = link.page;
        row = link.row;
      }
    }
    EXPECT_GT(agreeing, 0u);
    EXPECT_GT(lastPagesWithJunk, 0u);
  }
}

}  // namespace
