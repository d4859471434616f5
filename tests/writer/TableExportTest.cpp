// The table text export: cells with separators, quotes and line breaks read back
// whole by an RFC 4180 reader, in CSV and TSV; nwind's Employees with its memo
// notes; the folder and file names made from the damaged file's path and from
// table names that are not safe as file names; links, write failures and stops.

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "WriterTestSupport.h"
#include "support/Layers.h"
#include "support/image/ReaderFakes.h"
#include "support/writer/SyntheticDatabase.h"
#include "writer/TableExporter.h"

namespace writertest {
namespace {

using Records = std::vector<std::vector<std::u16string>>;

// UTF-16LE text, without a byte-order mark.
std::u16string Utf16Le(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(
        static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

// A small RFC 4180 reader: fields separated by sep, records ended by CR LF, a
// field in double quotes may hold anything, a doubled quote standing for one.
// Every record of the export ends with a separator: its last, empty field is
// checked and dropped.
Records ReadRecords(const std::u16string& text, char16_t sep) {
  Records records;
  std::vector<std::u16string> fields;
  std::u16string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quoted) {
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field.push_back(u'"');
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == u'"' && field.empty()) {
      quoted = true;
    } else if (c == sep) {
      fields.push_back(field);
      field.clear();
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      EXPECT_TRUE(field.empty()) << "a line that does not end with the separator";
      records.push_back(fields);
      fields.clear();
      ++i;
    } else {
      field.push_back(c);
    }
  }
  EXPECT_FALSE(quoted);
  EXPECT_TRUE(fields.empty() && field.empty()) << "text after the last line end";
  return records;
}

// The header and rows the export must hold: column names, then every row's
// Export-mode texts, deleted rows included.
Records ExpectedRecords(MdbParent& reader, std::int32_t page) {
  Records records;
  EXPECT_TRUE(reader.LoadTableDef(page));
  std::vector<std::u16string> header;
  for (std::int32_t c = 0; c < reader.RowColumnCount(); ++c) header.push_back(reader.ColumnName(c));
  records.push_back(header);
  for (RowCursor rows(reader, page); rows.Next();) {
    std::vector<std::u16string> fields;
    for (std::int32_t c = 0; c < reader.RowColumnCount(); ++c) {
      fields.push_back(reader.CellText(c, &rows.Cells(), rows.Page(), CellTextMode::Export));
    }
    records.push_back(fields);
  }
  return records;
}

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

class TableExport : public ::testing::TestWithParam<bool> {
 protected:
  bool Tsv() const { return GetParam(); }
  char16_t Separator() const { return Tsv() ? u'\t' : u','; }
  std::string Extension() const { return Tsv() ? ".tsv" : ".csv"; }
};

INSTANTIATE_TEST_SUITE_P(CsvAndTsv, TableExport, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tsv" : "Csv"; });

// Cells holding commas, tabs, quotes, CR, LF and CR LF come back whole; so do
// column names with a comma or a quote. No byte-order mark; every line ends in
// the separator and CR LF.
TEST_P(TableExport, EveryCellIsReadBackWholeByAnRfc4180Reader) {
  for (const int generation : {3, 4}) {
    SCOPED_TRACE(generation);
    SyntheticDatabase db(generation);
    const std::u16string values[] = {u"plain",    u"comma,here", u"tab\there",    u"quote\"here",
                                     u"cr\rhere", u"lf\nhere",   u"crlf\r\nhere", u"\"",
                                     u"",         u"\"a\",\"b\""};
    std::vector<SyntheticRow> rows;
    int id = 0;
    for (const std::u16string& v : values) rows.push_back({{I32Bytes(++id), db.TextValue(v), db.TextValue(u"x")}});
    rows.push_back({{I32Bytes(++id), std::nullopt, std::nullopt}, true});
    const std::int32_t page = db.AddTable(u"Cells", {{u"id", 4}, {u"a,b", 10}, {u"say \"hi\"", 10}}, rows);
    auto reader = db.Open();
    ASSERT_NE(reader, nullptr);
    TempDir dir;
    const std::u16string source = U16(dir.File("damaged.v2.mdb"));
    RecordingProgress progress;
    TableExporter exporter(*reader, &progress);
    ASSERT_TRUE(exporter.ExportTable(page, u"Cells", Tsv(), source));
    EXPECT_EQ(exporter.FilePath(), U16(dir.File("damagedv2mdb/Cells" + Extension())));

    const std::string bytes = ReadWholeFile(dir.File("damagedv2mdb/Cells" + Extension()));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_FALSE(static_cast<std::uint8_t>(bytes[0]) == 0xFF && static_cast<std::uint8_t>(bytes[1]) == 0xFE);
    const Records got = ReadRecords(Utf16Le(bytes), Separator());
    const Records expected = ExpectedRecords(*reader, page);
    EXPECT_EQ(got, expected);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[0], (std::vector<std::u16string>{u"id", u"a,b", u"say \"hi\""}));
    for (std::size_t i = 0; i < std::size(values); ++i) {
      if (!values[i].empty()) {
        EXPECT_EQ(got[i + 1][1], values[i]) << i;
      }
    }
    // The deleted row is exported like any other.
    EXPECT_EQ(got[11][0], u"11");
    EXPECT_EQ(progress.calls.back(), "pos 11");
  }
}

// nwind's Employees, memo notes included, equal the Export-mode texts.
TEST_P(TableExport, NwindEmployeesEqualTheExportTexts) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  ScannedFixture f = ScanFixture({"jet3/nwind.mdb", 3});
  ASSERT_TRUE(f.Complete());
  TempDir dir;
  TableExporter exporter(*f.reader, nullptr);
  const std::int32_t page = f.catalog.at("Employees");
  ASSERT_TRUE(exporter.ExportTable(page, u"Employees", Tsv(), U16(dir.File("nwind.mdb"))));
  const Records got = ReadRecords(Utf16Le(ReadWholeFile(dir.File("nwindmdb/Employees" + Extension()))), Separator());
  const Records expected = ExpectedRecords(*f.reader, page);
  EXPECT_EQ(got, expected);
  ASSERT_EQ(got.size(), 10u);
  // The notes are whole: commas and all.
  const auto notes = std::find(got[0].begin(), got[0].end(), u"Notes") - got[0].begin();
  EXPECT_GT(got[1][static_cast<std::size_t>(notes)].size(), 100u);
}

TEST(TableExportNames, TheFolderDropsTheDotsOfTheFileNameOnly) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/data/db.mdb", u"/data/dbmdb"},
      {u"/da.ta/db.v1.mdb", u"/da.ta/dbv1mdb"},
      {u"db.mdb", u"dbmdb"},
      {u"/db.mdb", u"/dbmdb"},
      {u"/data/.hidden.accdb", u"/data/hiddenaccdb"},
      {u"/data/...", u"/data/export"},
      {u"/data/", u"/data/export"},
  };
  for (const auto& [source, folder] : cases) EXPECT_EQ(TableExporter::ExportFolder(source), folder);
}

// Table names become file names inside the export folder: never a path out of
// it, never "." or "..", no control characters, at most 255 bytes.
TEST(TableExportNames, TableNamesBecomeSafeFileNamesInsideTheFolder) {
  SyntheticDatabase db(4);
  const std::u16string longName(300, u'\u00E9');  // two bytes each in UTF-8
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"../evil", u".._evil"},
      {u"a/b/c", u"a_b_c"},
      {u"..", u"_.."},
      {u".", u"_."},
      {u"", u"_"},
      {u"x\ny\tz", u"x_y_z"},
      {u"fine name", u"fine name"},
      {longName, longName.substr(0, 125)},
  };
  for (const auto& [name, file] : cases) db.AddTable(name, {{u"id", 4}}, {{{I32Bytes(1)}}});
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  TempDir dir;
  const std::string folder = dir.File("damagedmdb");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TableExporter::ExportFileName(cases[i].first), cases[i].second);
    TableExporter exporter(*reader, nullptr);
    ASSERT_TRUE(exporter.ExportTable(db.Tables()[i].page, db.Tables()[i].name, false, U16(dir.File("damaged.mdb"))));
    EXPECT_EQ(exporter.FilePath(), U16(folder) + u"/" + cases[i].second + u".csv");
    EXPECT_TRUE(std::filesystem::is_regular_file(Utf16ToUtf8(exporter.FilePath())));
  }
  // Nothing was written beside the folder.
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.path() != folder ? 1 : 0;
  EXPECT_EQ(entries, 0u);
}

// The file is never reached through a link: the export fails and the link's
// target is left as it was.
TEST(TableExportFiles, ALinkAtTheFilesPlaceIsNotFollowed) {
  SyntheticDatabase db(4);
  const std::int32_t page = db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}});
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("damagedmdb").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(dir.File("target"), "keep me"));
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("damagedmdb/T.csv").c_str()), 0);
  TableExporter exporter(*reader, nullptr);
  EXPECT_FALSE(exporter.ExportTable(page, u"T", false, U16(dir.File("damaged.mdb"))));
  EXPECT_EQ(ReadWholeFile(dir.File("target")), "keep me");
}

// A link planted at the folder's name is not followed either: nothing is
// written into the folder it points to.
TEST(TableExportFiles, ALinkAtTheFoldersPlaceIsRefused) {
  SyntheticDatabase db(4);
  const std::int32_t page = db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}});
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(dir.File("elsewhere/T.csv"), "keep me"));
  ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("damagedmdb").c_str()), 0);
  TableExporter exporter(*reader, nullptr);
  EXPECT_FALSE(exporter.ExportTable(page, u"T", false, U16(dir.File("damaged.mdb"))));
  EXPECT_EQ(ReadWholeFile(dir.File("elsewhere/T.csv")), "keep me");
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.File("elsewhere")), std::filesystem::directory_iterator()),
      1);
}

// Tables whose names give the same file name each keep a file of their own in a
// run: the later ones get "_1", "_2", ...; a new run starts afresh.
TEST(TableExportFiles, TablesWhoseNamesMeetGetFilesOfTheirOwn) {
  SyntheticDatabase db(4);
  const std::int32_t first = db.AddTable(u"a/b", {{u"id", 4}}, {{{I32Bytes(1)}}});
  const std::int32_t second = db.AddTable(u"a_b", {{u"id", 4}}, {{{I32Bytes(2)}}});
  const std::int32_t third = db.AddTable(u"a\nb", {{u"id", 4}}, {{{I32Bytes(3)}}});
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  TempDir dir;
  const std::u16string source = U16(dir.File("damaged.mdb"));
  TableExporter exporter(*reader, nullptr);
  ASSERT_TRUE(exporter.ExportTable(first, u"a/b", false, source));
  ASSERT_TRUE(exporter.ExportTable(second, u"a_b", false, source));
  ASSERT_TRUE(exporter.ExportTable(third, u"a\nb", false, source));
  EXPECT_EQ(exporter.FilePath(), U16(dir.File("damagedmdb/a_b_2.csv")));
  auto text = [&](const std::string& name) {
    const std::string bytes = ReadWholeFile(dir.File("damagedmdb/" + name));
    std::string ascii;
    for (std::size_t i = 0; i < bytes.size(); i += 2) ascii.push_back(bytes[i]);
    return ascii;
  };
  EXPECT_EQ(text("a_b.csv"), "id,\r\n1,\r\n");
  EXPECT_EQ(text("a_b_1.csv"), "id,\r\n2,\r\n");
  EXPECT_EQ(text("a_b_2.csv"), "id,\r\n3,\r\n");
}

std::size_t OpenFiles() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A write that fails (here: past the process's file size limit) ends the export
// with false, and the file is closed.
TEST(TableExportFiles, AWriteFailureClosesTheFileAndReportsFalse) {
  SyntheticDatabase db(4);
  std::vector<SyntheticRow> rows;
  for (int r = 0; r < 500; ++r) rows.push_back({{I32Bytes(r), db.TextValue(u"a value of some length")}});
  const std::int32_t page = db.AddTable(u"T", {{u"id", 4}, {u"text", 10}}, rows);
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  TempDir dir;
  const std::size_t before = OpenFiles();
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TableExporter exporter(*reader, nullptr);
  const bool exported = exporter.ExportTable(page, u"T", false, U16(dir.File("damaged.mdb")));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(exported);
  EXPECT_EQ(OpenFiles(), before);
  EXPECT_LE(std::filesystem::file_size(dir.File("damagedmdb/T.csv")), 4096u);
}

// A stop ends the rows early: a shorter file, and true. The progress ends full.
TEST(TableExportFiles, AStopLeavesAShorterFile) {
  SyntheticDatabase db(4);
  std::vector<SyntheticRow> rows;
  for (int r = 0; r < 400; ++r) rows.push_back({{I32Bytes(r), db.TextValue(u"a value of some length")}});
  const std::int32_t page = db.AddTable(u"T", {{u"id", 4}, {u"text", 10}}, rows);
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  FakeReaderFrame frame(3);
  reader->SetFrame(&frame);
  TempDir dir;
  RecordingProgress progress;
  TableExporter exporter(*reader, &progress);
  EXPECT_TRUE(exporter.ExportTable(page, u"T", false, U16(dir.File("damaged.mdb"))));
  reader->SetFrame(nullptr);
  const Records got = ReadRecords(Utf16Le(ReadWholeFile(dir.File("damagedmdb/T.csv"))), u',');
  EXPECT_GT(got.size(), 1u);
  EXPECT_LT(got.size(), 401u);
  EXPECT_EQ(progress.calls.front(), "range 0 400");
  EXPECT_EQ(progress.calls.back(), "pos 400");
}

// A table whose definition cannot be read gives false, and no file.
TEST(TableExportFiles, AnUnreadableDefinitionMakesNoFile) {
  SyntheticDatabase db(4);
  db.AddTable(u"T", {{u"id", 4}}, {{{I32Bytes(1)}}});
  auto reader = db.Open();
  ASSERT_NE(reader, nullptr);
  TempDir dir;
  TableExporter exporter(*reader, nullptr);
  EXPECT_FALSE(exporter.ExportTable(9999, u"T", false, U16(dir.File("damaged.mdb"))));
  EXPECT_FALSE(std::filesystem::exists(dir.File("damagedmdb")));
}

}  // namespace
}  // namespace writertest
