// How far a file's own structures say it reaches: no sound fixture names a page past its end; a
// copy cut short is told by the pages its definitions and usage maps name past its end, up to
// the highest of them; one number in a damaged field is not enough.

#include <gtest/gtest.h>

#include <algorithm>

#include "FixtureSupport.h"
#include "reader/DefinitionPages.h"
#include "reader/FileReach.h"
#include "reader/PageRecord.h"
#include "reader/UsageMap.h"

namespace {

class FileReachOfFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  }
};

// The reach of a file as the scan takes it: its definitions, and the pages its catalog names.
std::optional<CutShort> VerdictOf(MdbParent& reader, const std::vector<std::int32_t>& census,
                                  const std::vector<std::int32_t>& catalogPages) {
  FileReach reach(reader);
  reach.NoteDefinitions(reader, census);
  for (const std::int32_t page : catalogPages) reach.Note(page);
  return reach.Verdict();
}

std::vector<std::int32_t> CatalogPages(const Json& expected) {
  std::vector<std::int32_t> pages;
  for (const auto& [name, page] : CatalogTables(expected)) pages.push_back(page);
  return pages;
}

TEST_F(FileReachOfFixtures, NoSoundFixtureNamesAPagePastItsEnd) {
  for (const FixtureFile& file : AllFixtureFiles()) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    EXPECT_FALSE(VerdictOf(*f.reader, *f.pages, CatalogPages(*f.expected)).has_value());
  }
}

// Each fixture cut to half its pages, and in the middle of the page after: the verdict follows
// what the sound file's definitions (those that lie before the cut) and their usage maps name
// from the cut on; a file that ends in the middle of a page they name is cut short.
TEST_F(FileReachOfFixtures, ACopyCutShortIsToldByThePagesItsDefinitionsName) {
  int cut = 0;
  for (const bool inAPage : {false, true})
    for (const FixtureFile& file : AllFixtureFiles()) {
      SCOPED_TRACE(file.relative + (inAPage ? " cut in a page" : ""));
      ScannedFixture f = ScanFixture(file);
      ASSERT_TRUE(f.Complete());
      MdbParent& sound = *f.reader;
      const std::int64_t end = static_cast<std::int64_t>(sound.PageCount()) / 2;
      // What the sound file names from page `end` on, by structures that lie before it.
      std::uint64_t references = 0;
      std::int64_t highest = -1;
      bool namesEnd = false;
      const auto named = [&](std::int64_t page) {
        if (page < end) return;
        ++references;
        highest = std::max(highest, page);
        namesEnd = namesEnd || page == end;
      };
      const auto continuations = ContinuationPages(sound, *f.pages);
      for (const std::int32_t page : *f.pages) {
        if (page >= end || continuations.count(page) != 0 || !sound.ReadPage(page)) continue;
        const std::uint32_t next = u32le(sound.Page(), kNextDefinitionPageAt);
        const auto facts = ReadTableHeaderFacts(sound, page);
        ASSERT_TRUE(facts.has_value());
        const std::uint32_t map = facts->usageMap;
        if (next != 0) named(next);
        if (map == 0) continue;
        if (ReferencePage(map) >= end) {
          named(ReferencePage(map));
          continue;
        }
        const auto pages = ReadUsageMap(sound, map);
        if (!pages) continue;
        // The table's own map: it names a page before the cut that the table owns.
        const bool own = std::any_of(pages->begin(), pages->end(), [&](std::int32_t p) {
          return p < end && sound.PageOwners()[static_cast<std::size_t>(p)] == page;
        });
        const auto past = std::find_if(pages->begin(), pages->end(), [&](std::int32_t p) { return p >= end; });
        if (own) {
          std::for_each(past, pages->end(), named);
        } else if (past != pages->end()) {
          named(*past);
        }
      }

      const std::string bytes = ReadWholeFile(FixturesDir() + "/" + file.relative);
      const std::size_t length = static_cast<std::size_t>(end) * sound.PageSize() + (inAPage ? 1000 : 0);
      auto reader = OpenFileBytes(bytes.substr(0, length), file.generation);
      ASSERT_NE(reader, nullptr);
      const TableDefPageList census = reader->ScanPages();
      ASSERT_NE(census, nullptr);
      const std::optional<CutShort> verdict = VerdictOf(*reader, *census, {});
      ASSERT_EQ(verdict.has_value(), references >= 2 || (inAPage && namesEnd));
      if (!verdict) continue;
      ++cut;
      EXPECT_EQ(verdict->lastPage, end - 1);
      EXPECT_EQ(verdict->highestNamed, highest);
      EXPECT_EQ(verdict->references, references);
    }
  // Most of the files name pages past their middle.
  EXPECT_GT(cut, 20);
}

// One reference past the end, from a catalog Id or from a usage map whose first-page field is
// damaged, proves nothing; a second one from another structure does.
TEST_F(FileReachOfFixtures, OneWildNumberIsNotEnough) {
  for (const char* relative : {"jet3/nwind.mdb", "jet4/testV2000.mdb"}) {
    SCOPED_TRACE(relative);
    const int generation = relative[3] == '3' ? 3 : 4;
    std::string bytes = ReadWholeFile(FixturesDir() + "/" + relative);
    auto sound = OpenFileBytes(bytes, generation);
    ASSERT_NE(sound, nullptr);
    const TableDefPageList census = sound->ScanPages();
    ASSERT_NE(census, nullptr);
    const auto pageCount = static_cast<std::int32_t>(sound->PageCount());
    EXPECT_FALSE(VerdictOf(*sound, *census, {pageCount + 40}).has_value());
    const std::optional<CutShort> two = VerdictOf(*sound, *census, {pageCount + 40, pageCount + 7});
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->lastPage, pageCount - 1);
    EXPECT_EQ(two->highestNamed, pageCount + 40);

    // The first-page field of the first inline usage map a table has, moved past the end.
    bool patched = false;
    const std::size_t pageSize = static_cast<std::size_t>(sound->PageSize());
    for (const std::int32_t page : *census) {
      if (!sound->ReadPage(page) || !ReadsAsDefinitionStart(sound->Page(), generation)) continue;
      const auto facts = ReadTableHeaderFacts(*sound, page);
      ASSERT_TRUE(facts.has_value());
      const std::uint32_t map = facts->usageMap;
      const auto pages = ReadUsageMap(*sound, map);
      if (!pages || pages->empty() || !sound->ReadPage(ReferencePage(map))) continue;
      const auto span = FindPageRecord(sound->Page(), sound->RowCountOffset(), ReferenceRow(map));
      if (!span || sound->Page()[static_cast<std::size_t>(span->start)] != kInlineUsageMap) continue;
      const std::size_t at = static_cast<std::size_t>(ReferencePage(map)) * pageSize +
                             static_cast<std::size_t>(span->start + kUsageMapFirstPageAt);
      const std::uint32_t wild = static_cast<std::uint32_t>(pageCount) + 1000;
      for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(wild >> (8 * k));
      patched = true;
      break;
    }
    ASSERT_TRUE(patched);
    auto damaged = OpenFileBytes(bytes, generation);
    ASSERT_NE(damaged, nullptr);
    const TableDefPageList damagedCensus = damaged->ScanPages();
    ASSERT_NE(damagedCensus, nullptr);
    EXPECT_FALSE(VerdictOf(*damaged, *damagedCensus, {}).has_value());
  }
}

}  // namespace
