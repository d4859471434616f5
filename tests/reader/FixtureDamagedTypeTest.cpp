// Copies of the real files whose pages have damaged type bytes. A data page whose
// type byte alone is damaged still gives every one of its rows; a page of any
// other kind (index, usage map, long value, a page a table gave back, a page of
// usage-map records) with a damaged type byte gives none. The first page of a
// definition whose type byte is damaged is still a definition, with the same rows;
// a continuation page with a damaged type byte starts no table.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FixtureSupport.h"
#include "base/Utf.h"
#include "reader/DefinitionPages.h"

namespace {

// Type bytes that no page has: a damaged data page shows one of these.
constexpr std::uint8_t kDamagedTypes[] = {0x00, 0x07, 0x5A, 0x81, 0xFF};

// What each page of a file holds once read (deciphered where encoded).
struct PageFacts {
  std::uint8_t type = 0;
  std::uint32_t owner = 0;
  bool blank = true;
};

std::vector<PageFacts> ReadPageFacts(MdbParent& reader) {
  std::vector<PageFacts> facts(static_cast<std::size_t>(reader.PageCount()));
  for (std::size_t page = 1; page < facts.size(); ++page) {
    if (!reader.ReadPage(static_cast<std::int32_t>(page))) continue;
    const ByteView bytes = reader.Page();
    facts[page].type = bytes[0];
    facts[page].owner = u32le(bytes, 4);
    facts[page].blank = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
  }
  return facts;
}

// Every row of every table the census lists, as text, by table: the rows a user
// would recover.
std::map<std::int32_t, std::multiset<std::string>> RowsByTable(MdbParent& reader, const TableDefPageList& tables) {
  std::map<std::int32_t, std::multiset<std::string>> rows;
  for (const std::int32_t table : *tables) rows[table] = TableRowTexts(reader, table);
  return rows;
}

// A copy of the file with the type byte of each chosen page turned into a type no
// page has. In an encoded file the stored byte is changed so that the page
// deciphers to that type (RC4 flips the same bit of the plain byte), and so that
// the stored byte is no page type either: a page that reads as no page, stored
// or deciphered, is taken as stored when its stored byte says data or definition.
std::string DamageTypeBytes(std::string bytes, std::int32_t pageSize, const std::vector<PageFacts>& facts,
                            const std::function<bool(std::size_t page, const PageFacts&)>& chosen,
                            std::size_t& damaged) {
  damaged = 0;
  for (std::size_t page = 1; page < facts.size(); ++page) {
    if (!chosen(page, facts[page])) continue;
    auto& stored = reinterpret_cast<std::uint8_t&>(bytes[page * static_cast<std::size_t>(pageSize)]);
    for (std::size_t k = 0; k < std::size(kDamagedTypes); ++k) {
      const std::uint8_t to = kDamagedTypes[(damaged + k) % std::size(kDamagedTypes)];
      const auto damagedStored = static_cast<std::uint8_t>(stored ^ facts[page].type ^ to);
      if (IsKnownPageType(damagedStored)) continue;
      stored = damagedStored;
      break;
    }
    ++damaged;
  }
  return bytes;
}

class DamagedTypeBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }

  // The file as it is and a damaged copy of it, each after its census.
  struct Pair {
    std::unique_ptr<MdbParent> original;
    TableDefPageList originalTables;
    std::unique_ptr<MdbParent> copy;
    TableDefPageList copyTables;
    std::size_t damaged = 0;
  };

  Pair Open(const FixtureFile& file, const std::function<bool(std::size_t, const PageFacts&)>& chosen) {
    Pair p;
    const std::string path = FixturesDir() + "/" + file.relative;
    p.original = OpenFixture(path, file.generation);
    EXPECT_NE(p.original, nullptr);
    if (!p.original) return p;
    p.originalTables = p.original->ScanPages();
    const auto facts = ReadPageFacts(*p.original);
    const std::string copy = DamageTypeBytes(ReadWholeFile(path), p.original->PageSize(), facts, chosen, p.damaged);
    p.copy = OpenFileBytes(copy, file.generation);
    EXPECT_NE(p.copy, nullptr);
    if (p.copy) p.copyTables = p.copy->ScanPages();
    return p;
  }
};

TEST_F(DamagedTypeBytes, EveryDataPageWithADamagedTypeByteGivesItsRows) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    Pair p = Open(file, [](std::size_t, const PageFacts& f) {
      return f.type == PageTypeByte(PageType::Data) && f.owner != 0 && f.owner != kLongValuePageOwner;
    });
    ASSERT_TRUE(p.original && p.copy && p.originalTables && p.copyTables);
    EXPECT_GT(p.damaged, 0u);
    EXPECT_EQ(*p.copyTables, *p.originalTables);
    // Every page the census gave a table before, it gives the same table now.
    for (std::size_t page = 0; page < p.original->PageOwners().size(); ++page) {
      const std::int32_t owner = p.original->PageOwners()[page];
      if (std::binary_search(p.originalTables->begin(), p.originalTables->end(), owner)) {
        EXPECT_EQ(p.copy->PageOwners()[page], owner) << "page " << page;
      }
    }
    EXPECT_EQ(RowsByTable(*p.copy, p.copyTables), RowsByTable(*p.original, p.originalTables));
  }
}

TEST_F(DamagedTypeBytes, PagesOfOtherKindsWithADamagedTypeByteGiveNoRows) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    std::size_t kinds = 0;
    Pair p = Open(file, [&](std::size_t, const PageFacts& f) {
      if (f.blank || f.type == PageTypeByte(PageType::TableDefinition)) return false;
      // Index and usage-map pages, pages given back (9), and data pages that hold
      // no table's rows: long values and usage-map records.
      const bool other = f.type != PageTypeByte(PageType::Data) || f.owner == 0 || f.owner == kLongValuePageOwner;
      if (other) ++kinds;
      return other;
    });
    ASSERT_TRUE(p.original && p.copy && p.originalTables && p.copyTables);
    EXPECT_EQ(p.damaged, kinds);
    EXPECT_EQ(*p.copyTables, *p.originalTables);
    // No page is given to a table that the census did not give it before.
    ASSERT_EQ(p.copy->PageOwners().size(), p.original->PageOwners().size());
    for (std::size_t page = 0; page < p.copy->PageOwners().size(); ++page) {
      const std::int32_t owner = p.copy->PageOwners()[page];
      if (std::binary_search(p.copyTables->begin(), p.copyTables->end(), owner)) {
        EXPECT_EQ(p.original->PageOwners()[page], owner) << "page " << page;
      }
    }
    EXPECT_EQ(RowsByTable(*p.copy, p.copyTables).size(), RowsByTable(*p.original, p.originalTables).size());
  }
}

TEST_F(DamagedTypeBytes, EveryFirstDefinitionPageWithADamagedTypeByteIsStillADefinition) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    auto reader = OpenFixture(FixturesDir() + "/" + file.relative, file.generation);
    ASSERT_NE(reader, nullptr);
    const TableDefPageList census = reader->ScanPages();
    ASSERT_NE(census, nullptr);
    const auto continuations = ContinuationPages(*reader, *census);
    std::set<std::int32_t> firsts;
    for (const std::int32_t page : *census) {
      if (continuations.count(page) == 0) firsts.insert(page);
    }
    // Every first page at once, then every continuation page at once.
    Pair p = Open(
        file, [&](std::size_t page, const PageFacts&) { return firsts.count(static_cast<std::int32_t>(page)) != 0; });
    ASSERT_TRUE(p.original && p.copy && p.originalTables && p.copyTables);
    EXPECT_EQ(p.damaged, firsts.size());
    EXPECT_EQ(*p.copyTables, *p.originalTables);
    EXPECT_EQ(p.copy->PageOwners(), p.original->PageOwners());
    EXPECT_EQ(RowsByTable(*p.copy, p.copyTables), RowsByTable(*p.original, p.originalTables));

    Pair q = Open(file, [&](std::size_t page, const PageFacts&) {
      return continuations.count(static_cast<std::int32_t>(page)) != 0;
    });
    ASSERT_TRUE(q.original && q.copy && q.copyTables);
    std::vector<std::int32_t> without;
    for (const std::int32_t page : *q.originalTables) {
      if (continuations.count(page) == 0) without.push_back(page);
    }
    EXPECT_EQ(*q.copyTables, without);
  }
}

}  // namespace
