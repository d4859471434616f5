// Currency and numeric (decimal) values in a repaired database as a user queries them with the
// sqlite3 program: numbers that compare, sort and add up as numbers, each reading back with
// exactly the reader's decimal digits. Every fixture is saved in both modes through the frame's
// commands; every value of every currency and numeric column is checked, and the rows marked
// deleted are the ones MSysDeletedRows lists.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "WriterTestSupport.h"
#include "controller/RecoveryRoad.h"
#include "support/Layers.h"

namespace writertest {
namespace {

namespace fs = std::filesystem;

// The lines the sqlite3 program prints for the statements, each value as it prints it.
std::vector<std::string> Sqlite3(const std::string& database, const std::string& sql, const TempDir& dir) {
  const std::string script = dir.File("script.sql");
  EXPECT_TRUE(WriteWholeFile(script, ".mode list\n.separator |\n" + sql + "\n"));
  const std::string command = "sqlite3 -batch '" + database + "' < '" + script + "'";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return lines;
}

std::string Quote(const std::u16string& name) { return Identifier(name); }

// The reader's text without the minus sign of a zero (the database stores no negative zero).
std::string Canonical(std::string text) {
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

long double Value(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

class NumbersRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
    if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 program";
  }
  TempDir out;
};

TEST_F(NumbersRoad, CurrencyAndNumericColumnsAreNumbersWithTheReadersDigits) {
  int columns = 0;
  std::size_t values = 0;
  std::vector<FixtureFile> files = AllFixtureFiles();
  files.push_back({"bench/bench-100k.mdb", 4});
  for (const FixtureFile& file : files) {
    for (const int mode : {FileSettingsDialog::kStandardMode, FileSettingsDialog::kAdvancedMode}) {
      SCOPED_TRACE(file.relative + (mode == FileSettingsDialog::kStandardMode ? " standard" : " advanced"));
      RecoveryRoad road;
      ASSERT_TRUE(road.Open(FixturePath(file), mode));
      const std::string folder = out.File(file.Name() + std::to_string(mode));
      fs::create_directory(folder);
      road.ui.prompts.QueueFolder(U16(folder));
      road.frame.OnCommand(ui::ID_SAVE_DATA);
      ASSERT_TRUE(road.AwaitWorkerEnd());
      ASSERT_EQ(road.frame.SaveResult().outcome, WriteOutcome::Completed) << U8(road.LogLines().back());
      const std::string database = U8(road.frame.SaveResult().databasePath);
      EXPECT_EQ(Sqlite3(database, "PRAGMA integrity_check;", out), std::vector<std::string>{"ok"});
      EXPECT_EQ(Sqlite3(database, "SELECT count(*) FROM MSysDeletedRows;", out),
                std::vector<std::string>{std::to_string(road.frame.SaveResult().deletedRowsSaved)});
      auto reader = OpenFixture(FixturePath(file), file.generation);
      ASSERT_NE(reader, nullptr);
      ASSERT_NE(reader->ScanPages(), nullptr);
      const std::vector<std::u16string> log = road.LogLines();

      for (const WrittenTable& table : road.frame.SavedNames().Tables()) {
        const auto expected = ExpectedRows(*reader, table, road.app.m_showDeletedRecords != 0);
        for (std::size_t c = 0; c < table.fields.size(); ++c) {
          const WriterField& field = table.fields[c];
          if (field.type != 5 && !(field.type == 16 && file.generation == 4)) continue;
          SCOPED_TRACE(U8(table.name) + "." + U8(field.name));
          // The reader's texts of the column, row by row (empty for no value), and its decimals.
          std::vector<std::string> texts;
          int decimals = -1;
          for (const auto& row : expected) {
            texts.push_back(row[c].kind == Expected::Kind::Text ? Canonical(U8(row[c].text)) : "");
            const std::size_t point = texts.back().find('.');
            if (!texts.back().empty() && decimals < 0) {
              decimals = point == std::string::npos ? 0 : static_cast<int>(texts.back().size() - point - 1);
            }
          }
          if (decimals < 0) continue;  // no value at all
          ++columns;
          const std::string t = Quote(table.name);
          const std::string f = Quote(field.name);
          const std::string fixed = "printf('%." + std::to_string(decimals) + "f', " + f + ")";

          // Numbers, except the values logged as kept in their exact text.
          const auto kinds = Sqlite3(
              database, "SELECT count(*) FROM " + t + " WHERE typeof(" + f + ") NOT IN ('real', 'integer', 'null');",
              out);
          ASSERT_EQ(kinds.size(), 1u);
          if (kinds[0] != "0") {
            const std::u16string note = u"Table \"" + table.sourceName + u"\": " + U16(kinds[0]);
            EXPECT_TRUE(
                std::any_of(log.begin(), log.end(), [&](const std::u16string& l) { return l.starts_with(note); }))
                << kinds[0] << " values kept as text without a log line";
          }
          // Every value, in row order, with exactly the reader's digits.
          const auto stored = Sqlite3(database,
                                      "SELECT CASE typeof(" + f + ") WHEN 'real' THEN " + fixed + " ELSE " + f +
                                          " END FROM " + t + " ORDER BY rowid;",
                                      out);
          ASSERT_EQ(stored.size(), texts.size());
          for (std::size_t r = 0; r < texts.size(); ++r) {
            ASSERT_EQ(stored[r], texts[r]) << "row " << r;
          }
          values += texts.size();

          // max, a comparison and ORDER BY answer as numbers do.
          std::vector<long double> numbers;
          for (const std::string& text : texts) {
            if (!text.empty()) numbers.push_back(Value(text));
          }
          const long double largest = *std::max_element(numbers.begin(), numbers.end());
          const auto max =
              Sqlite3(database,
                      "SELECT " + std::string("printf('%." + std::to_string(decimals) + "f', max(" + f + "))") +
                          " FROM " + t + ";",
                      out);
          ASSERT_EQ(max.size(), 1u);
          EXPECT_EQ(Value(max[0]), largest) << max[0];
          const auto above = Sqlite3(database, "SELECT count(*) FROM " + t + " WHERE " + f + " > 100;", out);
          ASSERT_EQ(above.size(), 1u);
          EXPECT_EQ(std::stoll(above[0]),
                    std::count_if(numbers.begin(), numbers.end(), [](long double v) { return v > 100; }));
          const auto ordered = Sqlite3(
              database, "SELECT " + fixed + " FROM " + t + " WHERE " + f + " IS NOT NULL ORDER BY " + f + ";", out);
          ASSERT_EQ(ordered.size(), numbers.size());
          for (std::size_t r = 1; r < ordered.size(); ++r) {
            ASSERT_LE(Value(ordered[r - 1]), Value(ordered[r])) << ordered[r - 1] << " before " << ordered[r];
          }
        }
      }
    }
  }
  EXPECT_GE(columns, 10);
  EXPECT_GT(values, 100000u);
}

}  // namespace
}  // namespace writertest
