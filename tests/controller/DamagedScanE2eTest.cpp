// Open and the scan on damaged copies of the fixture files, made in the test: Auto Detect
// decides the generation from the pages where the header no longer reads as one, and says so,
// and Standard Mode still lists the tables under their names.
#include <gtest/gtest.h>

#include <set>

#include "RecoveryRoad.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"

namespace {

std::set<std::u16string> UserTableNames(const Json& expected) {
  std::set<std::u16string> names;
  for (const auto& [name, page] : CatalogTables(expected)) {
    (void)page;
    if (name.rfind("MSys", 0) != 0) names.insert(U16(name));
  }
  return names;
}

struct Damage {
  const char* what;
  bool keepsKey;  // an encoded file can still be read: its key is where it was
  std::string (*apply)(std::string bytes, std::size_t pageSize);
  // The version line of the scan, for the file version's name: what Auto Detect found.
  std::u16string (*versionLine)(const std::u16string& version);
};

const Damage kDamages[] = {
    {"header page zeroed", false,
     [](std::string bytes, std::size_t pageSize) {
       std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pageSize), '\0');
       return bytes;
     },
     [](const std::u16string& version) {
       return u"The file's header is damaged; the version was read from its pages: " + version + u".";
     }},
    {"300 bytes of junk in front", false,
     [](std::string bytes, std::size_t) {
       std::string junk(300, '\0');
       for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(0x5A ^ (i * 7));
       return junk + bytes;
     },
     [](const std::u16string& version) {
       return u"The file does not start with its header (300 bytes lie before its first page); the version was read "
              u"from its pages: " +
              version + u".";
     }},
    {"catalog definition page zeroed", true,
     [](std::string bytes, std::size_t pageSize) {
       std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(2 * pageSize),
                 bytes.begin() + static_cast<std::ptrdiff_t>(3 * pageSize), '\0');
       return bytes;
     },
     [](const std::u16string& version) { return u"File version \"" + version + u"\" is selected."; }},
};

TEST(DamagedScan, AutoDetectFindsTheGenerationAndTheCatalogsTablesAreListed) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    for (const FixtureFile& file : AllFixtureFiles()) {
      if (IsEncodedFixture(file) && !damage.keepsKey) continue;
      SCOPED_TRACE(file.relative);
      const auto expected = Json::ParseFile(FixturesDir() + "/expected/" + file.Name() + ".json");
      ASSERT_TRUE(expected);
      TempDir dir;
      const std::string copy = dir.File(file.Name());
      const std::size_t pageSize = file.generation == 3 ? 2048 : 4096;
      ASSERT_TRUE(WriteWholeFile(copy, damage.apply(ReadWholeFile(FixturePath(file)), pageSize)));

      RecoveryRoad road;
      ASSERT_TRUE(road.Open(copy));
      EXPECT_TRUE(road.dialog.Messages().empty());
      EXPECT_EQ(road.app.m_formatGeneration, file.generation);
      // The header found damaged is said so, not taken for the user's choice.
      const std::vector<std::u16string> lines = road.LogLines();
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[2], damage.versionLine(file.generation == 3 ? u"Access 97" : u"Access(2000-2010)"));
      const std::vector<std::u16string> names = road.RootChildren(u"Tables");
      EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), UserTableNames(*expected));
      EXPECT_EQ(road.LogLines().back(), u"Scanning process completed for the selected file.");
    }
  }
}

}  // namespace
