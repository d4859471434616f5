// Usage maps of the real files, sound and damaged. A table's walk takes the pages
// of its usage map; where the map cannot be read (its page zeroed, its bytes
// damaged), the walk falls back to the pages whose owner field names the table,
// so that every row still comes back. On damaged copies the walk never gives
// fewer of a table's real rows than the owner field alone would.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>

#include "FixtureSupport.h"
#include "reader/UsageMap.h"
#include "support/Layers.h"

namespace {

// A table's rows by their place (page, slot), as text. A row is known by its
// place: a page the table no longer uses may hold an old copy of a row with the
// same text, and that copy is not the row.
using PlacedRows = std::map<std::pair<std::int32_t, std::int32_t>, std::string>;

PlacedRows WalkedRows(MdbParent& reader, std::int32_t table) {
  PlacedRows rows;
  if (!reader.LoadTableDef(table)) return rows;
  for (RowCursor cursor(reader, table); cursor.Next();) {
    rows[{cursor.Page(), cursor.Slot()}] = RowText(reader, cursor.Cells(), cursor.Page(), cursor.Deleted());
  }
  return rows;
}

// The rows of the pages whose owner field names the table, as the census found
// them, read as a walk reads them: what the reader gave before it read usage maps.
PlacedRows OwnerFieldRows(MdbParent& reader, std::int32_t table) {
  PlacedRows rows;
  if (!reader.LoadTableDef(table)) return rows;
  for (std::size_t page = 1; page < reader.PageOwners().size(); ++page) {
    if (reader.PageOwners()[page] != table) continue;
    const auto at = static_cast<std::int32_t>(page);
    const std::int32_t slots = reader.PageRowCount(at);
    for (std::int32_t slot = 0; slot < slots; ++slot) {
      reader.SetCurrentPage(at);
      RowPtr row = reader.ReadRow(slot);
      if (!row || row->empty()) continue;
      rows[{at, slot}] = RowText(reader, *row, at, row->front().rowDeleted != 0);
    }
  }
  return rows;
}

// How many rows of `want` come back in `got`: at their place, with their text.
std::size_t RowsBack(const PlacedRows& want, const PlacedRows& got) {
  std::size_t back = 0;
  for (const auto& [place, text] : want) {
    const auto it = got.find(place);
    if (it != got.end() && it->second == text) ++back;
  }
  return back;
}

// A file's bytes with its tables' rows, read from the sound file.
struct SoundFile {
  FixtureFile file;
  std::string bytes;
  std::int32_t pageSize = 0;
  std::vector<std::int32_t> tables;
  std::map<std::int32_t, PlacedRows> rows;  // the rows its walk gives: those of its usage map
  std::set<std::int32_t> mapPages;          // pages holding usage-map records
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> mapRecords;  // table: page, row
};

SoundFile ReadSound(const FixtureFile& file) {
  SoundFile s;
  s.file = file;
  s.bytes = ReadWholeFile(FixturesDir() + "/" + file.relative);
  auto reader = OpenFileBytes(s.bytes, file.generation);
  if (!reader) return s;
  s.pageSize = reader->PageSize();
  const TableDefPageList tables = reader->ScanPages();
  if (!tables) return s;
  s.tables = *tables;
  for (const std::int32_t table : s.tables) {
    s.rows[table] = WalkedRows(*reader, table);
    if (const auto facts = ReadTableHeaderFacts(*reader, table)) {
      const std::int32_t page = ReferencePage(facts->usageMap);
      if (page <= 0 || static_cast<std::uint64_t>(page) >= reader->PageCount()) continue;
      s.mapPages.insert(page);
      s.mapRecords[table] = {page, ReferenceRow(facts->usageMap)};
    }
  }
  return s;
}

// The files whose tables hold rows worth counting, every generation.
const std::vector<FixtureFile> kFiles = {
    {"jet3/nwind.mdb", 3},
    {"jet3/testV1997.mdb", 3},
    {"jet3/test2V1997.mdb", 3},
    {"jet3/db97-enc.mdb", 3},
    {"jet4/testV2000.mdb", 4},
    {"jet4/testUnicodeCompV2003.mdb", 4},
    {"jet4/overflowTestV2000.mdb", 4},
    {"jet4/db-enc.mdb", 4},
    {"ace/ASampleDatabase.accdb", 4},
};

TEST(FixtureUsageMap, ZeroedUsageMapPagesLeaveEveryRowToTheOwnerField) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    const SoundFile sound = ReadSound(file);
    ASSERT_FALSE(sound.tables.empty());
    ASSERT_FALSE(sound.mapPages.empty());
    std::string copy = sound.bytes;
    for (const std::int32_t page : sound.mapPages) {
      std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(page) * sound.pageSize, sound.pageSize, '\0');
    }
    auto reader = OpenFileBytes(copy, file.generation);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->ScanPages(), nullptr);
    for (const std::int32_t table : sound.tables) {
      SCOPED_TRACE(table);
      const PlacedRows rows = WalkedRows(*reader, table);
      // The walk takes the pages the owner field gives the table...
      EXPECT_EQ(rows, OwnerFieldRows(*reader, table));
      // ... among them every page of its map: every row comes back.
      const PlacedRows& real = sound.rows.at(table);
      EXPECT_EQ(RowsBack(real, rows), real.size());
    }
  }
}

// Damage of several kinds, each made the same way on every run.
struct Damage {
  const char* what;
  std::function<void(const SoundFile&, std::string&, std::mt19937&)> apply;
};

void FlipByte(std::string& bytes, std::size_t at, std::mt19937& rng) {
  if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + rng() % 255));
}

// Pages 1 .. n - 1, a share of them chosen at random.
std::vector<std::int32_t> SomePages(const SoundFile& s, double share, std::mt19937& rng) {
  const auto pages = static_cast<std::int32_t>(s.bytes.size() / static_cast<std::size_t>(s.pageSize));
  std::set<std::int32_t> chosen;
  const auto n = std::max<std::size_t>(1, static_cast<std::size_t>(share * pages));
  while (chosen.size() < n && chosen.size() + 1 < static_cast<std::size_t>(pages)) {
    chosen.insert(1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(pages - 1)));
  }
  return {chosen.begin(), chosen.end()};
}

const std::vector<Damage> kDamage = {
    {"a byte flipped on 5% of the pages",
     [](const SoundFile& s, std::string& b, std::mt19937& rng) {
       for (const std::int32_t page : SomePages(s, 0.05, rng)) {
         FlipByte(b, static_cast<std::size_t>(page) * s.pageSize + rng() % s.pageSize, rng);
       }
     }},
    {"bytes flipped in the first 64 bytes of 5% of the pages",
     [](const SoundFile& s, std::string& b, std::mt19937& rng) {
       for (const std::int32_t page : SomePages(s, 0.05, rng)) {
         for (int k = 0; k < 3; ++k) FlipByte(b, static_cast<std::size_t>(page) * s.pageSize + rng() % 64, rng);
       }
     }},
    {"2% of the pages zeroed",
     [](const SoundFile& s, std::string& b, std::mt19937& rng) {
       for (const std::int32_t page : SomePages(s, 0.02, rng)) {
         std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(page) * s.pageSize, s.pageSize, '\0');
       }
     }},
    {"a byte flipped in the usage-map page of every table",
     [](const SoundFile& s, std::string& b, std::mt19937& rng) {
       for (const std::int32_t page : s.mapPages) {
         FlipByte(b, static_cast<std::size_t>(page) * s.pageSize + rng() % s.pageSize, rng);
       }
     }},
    {"a byte flipped in the usage-map record of every table",
     [](const SoundFile& s, std::string& b, std::mt19937& rng) {
       for (const auto& [table, record] : s.mapRecords) {
         const auto reader = OpenFileBytes(s.bytes, s.file.generation);
         if (!reader || !reader->ReadPage(record.first)) continue;
         const std::int64_t rowCountAt = reader->RowCountOffset();
         const std::int64_t entryAt = rowCountAt + 2 + 2 * record.second;
         const ByteView page = reader->Page();
         const std::int64_t start = u16le(page, entryAt) & kRecordOffsetBits;
         const std::int64_t end = record.second == 0 ? s.pageSize : u16le(page, entryAt - 2) & kRecordOffsetBits;
         if (end <= start) continue;
         const auto at = static_cast<std::size_t>(start + static_cast<std::int64_t>(rng()) % (end - start));
         FlipByte(b, static_cast<std::size_t>(record.first) * s.pageSize + at, rng);
       }
     }},
};

TEST(FixtureUsageMap, DamagedCopiesGiveNoFewerRealRowsThanTheOwnerFieldAlone) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  constexpr int kCopies = 4;
  for (const Damage& damage : kDamage) {
    SCOPED_TRACE(damage.what);
    std::size_t real = 0;
    std::size_t byMap = 0;
    std::size_t byOwner = 0;
    std::size_t otherByMap = 0;  // rows that are no real row, or a real row damaged
    std::size_t otherByOwner = 0;
    for (const FixtureFile& file : kFiles) {
      SCOPED_TRACE(file.relative);
      const SoundFile sound = ReadSound(file);
      ASSERT_FALSE(sound.tables.empty());
      for (int n = 0; n < kCopies; ++n) {
        std::mt19937 rng(static_cast<std::uint32_t>(1000 * n + file.relative.size()));
        std::string copy = sound.bytes;
        damage.apply(sound, copy, rng);
        auto reader = OpenFileBytes(copy, file.generation);
        ASSERT_NE(reader, nullptr);
        if (!reader->ScanPages()) continue;
        for (const std::int32_t table : sound.tables) {
          const PlacedRows& want = sound.rows.at(table);
          const PlacedRows walkedRows = WalkedRows(*reader, table);
          const PlacedRows ownedRows = OwnerFieldRows(*reader, table);
          const std::size_t walked = RowsBack(want, walkedRows);
          const std::size_t owned = RowsBack(want, ownedRows);
          EXPECT_GE(walked, owned) << "table " << table << ", copy " << n;
          real += want.size();
          byMap += walked;
          byOwner += owned;
          otherByMap += walkedRows.size() - walked;
          otherByOwner += ownedRows.size() - owned;
        }
      }
    }
    std::printf("%s: %zu real rows; the walk gives %zu of them and %zu other rows, the owner field alone %zu and %zu\n",
                damage.what, real, byMap, otherByMap, byOwner, otherByOwner);
  }
}

}  // namespace

namespace {

// With deleted rows wanted, a table's walk gives what it gave before and, from the pages
// whose owner field names the table but its usage map leaves out, their deleted rows and
// nothing else: the live rows there are stale copies.
TEST(FixtureUsageMap, DeletedRowsOfPagesTheMapLeavesOutComeBackWhenWanted) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  std::size_t added = 0;
  std::size_t addedInUnicodeFile = 0;
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    auto reader = OpenFixture(FixturesDir() + "/" + file.relative, file.generation);
    ASSERT_NE(reader, nullptr);
    const TableDefPageList tables = reader->ScanPages();
    ASSERT_NE(tables, nullptr);
    for (const std::int32_t table : *tables) {
      SCOPED_TRACE("table " + std::to_string(table));
      reader->SetDeletedRowsWanted(false);
      const PlacedRows before = WalkedRows(*reader, table);
      const PlacedRows owned = OwnerFieldRows(*reader, table);
      reader->SetDeletedRowsWanted(true);
      const PlacedRows after = WalkedRows(*reader, table);
      EXPECT_EQ(RowsBack(before, after), before.size());
      for (const auto& [place, text] : after) {
        if (before.count(place) != 0) continue;
        EXPECT_EQ(text.rfind("deleted", 0), 0u) << "page " << place.first << " slot " << place.second;
        EXPECT_EQ(owned.count(place), 1u);
        ++added;
        if (file.relative == "jet4/testUnicodeCompV2003.mdb") ++addedInUnicodeFile;
      }
      // Every deleted row of the owner field's pages is there.
      for (const auto& [place, text] : owned) {
        if (text.rfind("deleted", 0) == 0) {
          EXPECT_EQ(after.count(place), 1u) << "page " << place.first;
        }
      }
    }
  }
  // The five deleted rows of MSysAccessStorage in testUnicodeCompV2003.mdb lie on a page its
  // usage map no longer names.
  EXPECT_EQ(addedInUnicodeFile, 5u);
  EXPECT_GE(added, 5u);
}

}  // namespace
