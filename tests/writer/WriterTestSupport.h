#pragma once
// What the writer's tests share: a save of chosen tables of a fixture through the
// fake writer frame, and the check that a table of the repaired database, read
// back with plain sqlite3, holds the rows the reader gives for it, value by value.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dao/DaoTestSupport.h"
#include "reader/CellText.h"
#include "reader/FixtureSupport.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "support/writer/FakeWriterFrame.h"
#include "writer/RepairedDatabaseWriter.h"

namespace writertest {

using daotest::Cell;
using daotest::SqliteFile;

// The catalog's tables of a scanned fixture as the scan lists them, by page.
inline std::vector<TableEntry> CatalogEntries(const ScannedFixture& f) {
  std::vector<TableEntry> tables;
  for (const auto& [name, page] : f.catalog) tables.push_back({page, Utf8ToUtf16(name)});
  std::sort(tables.begin(), tables.end(), [](const TableEntry& a, const TableEntry& b) { return a.page < b.page; });
  return tables;
}

// A save: the writer over a reader, with a fake frame, into a fresh folder. The
// request's tables are the ones Run is given; its indexes, queries and
// relationships are the test's.
struct Save {
  TempDir dir;
  FakeWriterFrame frame;
  SaveRequest request;
  std::string path;
  WriteResult result;
  NameMap names;

  Save() : path(dir.File("Rep_TEST.MDB")) {}

  WriteResult& Run(MdbParent& reader, const std::vector<TableEntry>& tables) {
    RepairedDatabaseWriter writer(reader, frame);
    request.tables = tables;
    result = writer.WriteRepairedDatabase(Utf8ToUtf16(path), request);
    names = writer.Names();
    return result;
  }
};

// A name as an SQLite identifier.
inline std::string Identifier(const std::u16string& name) {
  std::string out = "\"";
  for (const char c : Utf16ToUtf8(name)) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

// The file a failed save kept holds what its result counts: each table written in part with
// the rows it counts, and no table the result calls not written.
inline void ExpectTheKeptFileHoldsWhatTheResultCounts(const std::string& path, const WriteResult& result) {
  SqliteFile kept(path);
  for (const WriteResult::TablePart& part : result.tablesInPart) {
    EXPECT_EQ(kept.Count("SELECT count(*) FROM " + Identifier(part.name)), static_cast<std::int64_t>(part.rowsKept));
  }
  for (const std::u16string& table : result.tablesNotWritten) {
    EXPECT_EQ(kept.Count("SELECT count(*) FROM sqlite_schema WHERE name = ?1", {table}), 0) << Utf16ToUtf8(table);
  }
}

inline std::u16string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::u16string text = u"0x";
  for (const std::uint8_t b : bytes) {
    text.push_back(static_cast<char16_t>(digits[b >> 4]));
    text.push_back(static_cast<char16_t>(digits[b & 15]));
  }
  return text;
}

// A stored date "YYYY-MM-DD HH:MM:SS" in the reader's form: "MM/DD/YYYY" at
// midnight, "HH:MM:SS" alone on the engine's day zero, else both.
inline std::u16string ReaderDate(const std::u16string& stored) {
  if (stored.size() != 19) return u"?" + stored;
  const std::u16string date = stored.substr(5, 2) + u"/" + stored.substr(8, 2) + u"/" + stored.substr(0, 4);
  const std::u16string time = stored.substr(11);
  if (time == u"00:00:00") return date;
  if (stored.substr(0, 10) == u"1899-12-30") return time;
  return date + u" " + time;
}

// What one field of a saved row must hold: null (a yes/no: 0), a text in the
// reader's Writer-mode form, or bytes.
struct Expected {
  enum class Kind { Null, Text, Bytes } kind = Kind::Null;
  std::u16string text;
  std::vector<std::uint8_t> bytes;
};

inline bool Blank(const std::u16string& text) { return text.empty() || text == u" "; }

// The rows the reader gives for a written table, as the save must store them:
// deleted rows only when kept, a row without any value left out.
inline std::vector<std::vector<Expected>> ExpectedRows(MdbParent& reader, const WrittenTable& table, bool keepDeleted) {
  std::vector<std::vector<Expected>> rows;
  EXPECT_TRUE(reader.LoadTableDef(table.page));
  for (RowCursor cursor(reader, table.page); cursor.Next();) {
    if (cursor.Deleted() && !keepDeleted) continue;
    Row& row = cursor.Cells();
    std::vector<Expected> values;
    std::size_t empty = 0;
    for (const WriterField& field : table.fields) {
      Expected value;
      RowCell& cell = row.at(static_cast<std::size_t>(field.position));
      const bool known = (field.type >= 1 && field.type <= 12) || (field.type == 16 && reader.Generation() == 4);
      if (field.type == 18) {
        ++empty;
      } else if (field.type == 15 || !known) {
        const bool stored = cell.HasData() && cell.isNull == 0 && cell.length > 0;
        const auto bytes = cell.Bytes(stored ? cell.length : 0);
        if (bytes.empty() || (field.type == 15 && bytes.size() < 16)) {
          ++empty;
        } else if (field.type == 15) {
          value.kind = Expected::Kind::Text;
          value.text = GuidText(ByteView(bytes.data(), 16));
        } else {
          value.kind = Expected::Kind::Bytes;
          value.bytes.assign(bytes.begin(), bytes.end());
        }
      } else {
        const std::u16string text = reader.CellText(field.position, &row, cursor.Page(), CellTextMode::Writer);
        if (field.type == 1 ? text == u"0" : Blank(text)) {
          ++empty;
        } else if (field.type == 11) {
          // The value's bytes; "OLE" without bytes is an empty value, not stored.
          const auto bytes = cell.isNull == 0 ? cell.Bytes(cell.length) : std::span<const std::uint8_t>();
          if (!bytes.empty()) {
            value.kind = Expected::Kind::Bytes;
            value.bytes.assign(bytes.begin(), bytes.end());
          }
        } else {
          value.kind = Expected::Kind::Text;
          value.text = text;
        }
      }
      values.push_back(std::move(value));
    }
    if (empty != table.fields.size()) rows.push_back(std::move(values));
  }
  return rows;
}

// The stored value in the reader's Writer-mode form for the field's type.
inline std::u16string AsReaderText(const Cell& cell, std::uint8_t type) {
  switch (cell.type) {
    case SQLITE_INTEGER: return Utf8ToUtf16(std::to_string(cell.integer));
    case SQLITE_TEXT: return type == 8 ? ReaderDate(cell.text) : cell.text;
    case SQLITE_BLOB: return Hex(cell.blob);
    default: return u"<null>";
  }
}

// Whether a stored currency or numeric value holds exactly the digits of the
// reader's text: a REAL that prints back with as many decimals as that text, an
// INTEGER for a text without decimals, or the text itself (a value a double
// cannot hold). A zero is stored without its minus sign.
inline bool HoldsTheReadersDigits(const Cell& got, std::u16string text) {
  if (text.find_first_not_of(u"-0.") == std::u16string::npos && !text.empty() && text[0] == u'-') text.erase(0, 1);
  const std::size_t point = text.find(u'.');
  const int decimals = point == std::u16string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  switch (got.type) {
    case SQLITE_FLOAT: {
      char back[400];
      const auto end =
          std::to_chars(back, back + sizeof back, got.real == 0 ? 0.0 : got.real, std::chars_format::fixed, decimals);
      return end.ec == std::errc() && Utf8ToUtf16(std::string(back, end.ptr)) == text;
    }
    case SQLITE_INTEGER: return decimals == 0 && Utf8ToUtf16(std::to_string(got.integer)) == text;
    case SQLITE_TEXT: return got.text == text;
    default: return false;
  }
}

// Checks that every row of the table in the repaired database equals the rows the
// reader gives, in order; reports at most a few differences.
inline void ExpectTableHoldsTheReadersRows(MdbParent& reader, SqliteFile& file, const WrittenTable& table,
                                           bool keepDeleted, std::uint64_t* rowCount = nullptr) {
  SCOPED_TRACE("table " + Utf16ToUtf8(table.name));
  const auto expected = ExpectedRows(reader, table, keepDeleted);
  const auto stored = file.Rows("SELECT * FROM " + Identifier(table.name) + " ORDER BY rowid");
  ASSERT_EQ(stored.size(), expected.size());
  if (rowCount) *rowCount = stored.size();
  int differences = 0;
  for (std::size_t r = 0; r < stored.size() && differences < 5; ++r) {
    ASSERT_EQ(stored[r].size(), table.fields.size());
    for (std::size_t c = 0; c < table.fields.size(); ++c) {
      const WriterField& field = table.fields[c];
      const Cell& got = stored[r][c];
      const Expected& want = expected[r][c];
      bool same = false;
      switch (want.kind) {
        case Expected::Kind::Null:
          same = field.type == 1 ? (got.type == SQLITE_INTEGER && got.integer == 0) : got.type == SQLITE_NULL;
          break;
        case Expected::Kind::Bytes: same = got.type == SQLITE_BLOB && got.blob == want.bytes; break;
        case Expected::Kind::Text:
          if (field.type == 6) {
            same = got.type == SQLITE_FLOAT &&
                   got.real == static_cast<double>(std::strtof(Utf16ToUtf8(want.text).c_str(), nullptr));
          } else if (field.type == 7) {
            same = got.type == SQLITE_FLOAT && got.real == std::strtod(Utf16ToUtf8(want.text).c_str(), nullptr);
          } else if (field.type == 5 || field.type == 16) {
            same = HoldsTheReadersDigits(got, want.text);
          } else {
            same = AsReaderText(got, field.type) == want.text;
          }
          break;
      }
      if (!same) {
        ++differences;
        ADD_FAILURE() << "row " << r << " field " << Utf16ToUtf8(field.name) << ": stored "
                      << Utf16ToUtf8(AsReaderText(got, field.type)).substr(0, 200) << ", the reader gives "
                      << (want.kind == Expected::Kind::Bytes ? Utf16ToUtf8(Hex(want.bytes)).substr(0, 200)
                                                             : Utf16ToUtf8(want.text).substr(0, 200));
      }
    }
  }
}

}  // namespace writertest
