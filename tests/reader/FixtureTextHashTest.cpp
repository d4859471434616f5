// Every cell of every real file as text, held to a recorded hash: each fixture
// and the benchmark file is decoded to cell text in all three modes (every table
// the page census finds, every row its walk gives, deleted ones included), and a
// hash of all the texts, and of the bytes an OLE cell keeps in Writer mode, must
// equal the value recorded below. Work on the reader's speed must not change a
// single character. A deliberate change of some text updates the recorded value
// together with the change and says why in its commit.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>

#include "FixtureSupport.h"

namespace {

// FNV-1a over 64 bits. Every text is added with its length in front, so that
// moving a character from one cell to the next changes the hash.
class TextHash {
 public:
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      m_value ^= p[i];
      m_value *= 0x100000001B3ull;
    }
  }
  void AddNumber(std::uint64_t v) { Add(&v, sizeof v); }
  void AddText(const std::u16string& text) {
    AddNumber(text.size());
    Add(text.data(), text.size() * sizeof(char16_t));
  }
  std::uint64_t Value() const { return m_value; }

 private:
  std::uint64_t m_value = 0xCBF29CE484222325ull;
};

constexpr CellTextMode kModes[] = {CellTextMode::Display, CellTextMode::Writer, CellTextMode::Export};

// The hash of every cell text of the file, table by table in census order, each
// table read once per mode with its definition loaded afresh.
std::uint64_t FileTextHash(MdbParent& reader, const std::vector<std::int32_t>& tables) {
  TextHash hash;
  for (const std::int32_t table : tables) {
    hash.AddNumber(static_cast<std::uint64_t>(table));
    for (const CellTextMode mode : kModes) {
      const bool loaded = reader.LoadTableDef(table);
      hash.AddNumber(loaded ? 1 : 0);
      if (!loaded) continue;
      for (RowCursor rows(reader, table); rows.Next();) {
        Row& row = rows.Cells();
        hash.AddNumber(rows.Deleted() ? 2 : 3);
        hash.AddNumber(row.size());
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(row.size()); ++i) {
          hash.AddText(reader.CellText(i, &row, rows.Page(), mode));
          // An OLE value read for the writer stays in its cell.
          const RowCell& cell = row[static_cast<std::size_t>(i)];
          hash.AddNumber(cell.data.size());
          hash.Add(cell.data.data(), cell.data.size());
        }
      }
    }
  }
  return hash.Value();
}

struct RecordedHash {
  const char* file;  // under the fixtures folder
  int generation;
  std::uint64_t hash;
};

// The hashes the reader gave when they were recorded.
constexpr RecordedHash kRecorded[] = {
    {"ace/ASampleDatabase.accdb", 4, 0xD12695544A2B7F07ull},
    {"bench/bench-100k.mdb", 4, 0x92CA8C3D1D3BDA85ull},
    {"jet3/compIndexTestV1997.mdb", 3, 0xE6A560E8F3278BFFull},
    {"jet3/db97-enc.mdb", 3, 0x91DB62B50688E8EDull},
    {"jet3/delColTestV1997.mdb", 3, 0xE41C5AE310F630F9ull},
    {"jet3/delTestV1997.mdb", 3, 0x32A8B94094A7DB4Cull},
    {"jet3/indexTestV1997.mdb", 3, 0x2B0B961064E94551ull},
    {"jet3/nwind.mdb", 3, 0xCE46BE3A89264CEBull},
    {"jet3/overflowTestV1997.mdb", 3, 0xA167AE1F9304B332ull},
    {"jet3/queryTestV1997.mdb", 3, 0x5A4F3F35788C49C5ull},
    {"jet3/test2V1997.mdb", 3, 0x083A999E8011CA3Dull},
    {"jet3/testV1997.mdb", 3, 0xE9EE4AA582AB9694ull},
    {"jet4/DateTestDatabase.mdb", 4, 0x7932C9F8CB89668Bull},
    {"jet4/bigIndexTestV2000.mdb", 4, 0x3534784FA8671DFFull},
    {"jet4/compIndexTestV2000.mdb", 4, 0xE6CDBE1C6854DA66ull},
    {"jet4/db-enc.mdb", 4, 0x698CA38D7FDFCAE7ull},
    {"jet4/delColTestV2000.mdb", 4, 0xEF2F32FD5108AEEAull},
    {"jet4/delTestV2000.mdb", 4, 0xDF10B6E8DAF9F2ABull},
    {"jet4/fixedNumericTestV2000.mdb", 4, 0x862B6ECF0D481FF3ull},
    {"jet4/fixedTextTestV2000.mdb", 4, 0x9C7D73792CA5D655ull},
    {"jet4/indexTestV2000.mdb", 4, 0x7C1FF9D87E51A2EEull},
    {"jet4/overflowTestV2000.mdb", 4, 0xB64B8B2B3ED6874Bull},
    {"jet4/queryTestV2000.mdb", 4, 0x4DB5B8F411A7CDABull},
    {"jet4/test2V2000.mdb", 4, 0x61787D13C350A7B0ull},
    {"jet4/testUnicodeCompV2003.mdb", 4, 0xCE38E4B8B43C1C37ull},
    {"jet4/testV2000.mdb", 4, 0x9F90C40E1E62722Bull},
};

TEST(FixtureTextHash, EveryCellTextOfEveryFileIsAsRecorded) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "no fixtures folder at ../shared/fixtures";
  for (const RecordedHash& recorded : kRecorded) {
    SCOPED_TRACE(recorded.file);
    auto reader = OpenFixture(dir + "/" + recorded.file, recorded.generation);
    ASSERT_NE(reader, nullptr);
    const TableDefPageList tables = reader->ScanPages();
    ASSERT_NE(tables, nullptr);
    ASSERT_FALSE(tables->empty());
    // Deleted rows wanted, as "Show Deleted Records" asks: a walk then also takes the deleted
    // rows of pages the owner field gives a table but its usage map leaves out. Only
    // testUnicodeCompV2003.mdb has such rows (five of MSysAccessStorage), and its hash was
    // recorded again when they came back; every other file's is as it was.
    reader->SetDeletedRowsWanted(true);
    // A sound file reports no damage: every row, deleted ones included, and every value read.
    DamageTally damage;
    reader->SetDamageSink(&damage);
    const std::uint64_t hash = FileTextHash(*reader, *tables);
    reader->SetDamageSink(nullptr);
    for (const auto& [key, count] : damage.Totals()) {
      ADD_FAILURE() << "damage of kind " << static_cast<int>(key.first) << " in column " << key.second << ": "
                    << count.events << " times";
    }
    char line[160];
    std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016" PRIX64 "ull},", recorded.file, recorded.generation, hash);
    EXPECT_EQ(hash, recorded.hash) << "the cell texts changed; this file now gives\n    " << line;
  }
}

// The table above covers every database file of the fixtures folder.
TEST(FixtureTextHash, EveryFixtureFileHasARecordedHash) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "no fixtures folder at ../shared/fixtures";
  std::map<std::string, int> recorded;
  for (const RecordedHash& r : kRecorded) recorded[r.file] = r.generation;
  for (const FixtureFile& file : AllFixtureFiles()) {
    const auto it = recorded.find(file.relative);
    ASSERT_NE(it, recorded.end()) << file.relative << " has no recorded hash";
    EXPECT_EQ(it->second, file.generation) << file.relative;
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/bench/bench-100k.mdb"));
}

}  // namespace
