// Version detection: the header's version byte where the header reads as one, the pages
// themselves where it does not, and the manual choices.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "controller/FileSettingsDialog.h"
#include "controller/VersionDetection.h"
#include "reader/MdbParent.h"
#include "support/Layers.h"
#include "support/image/ImageBuilder.h"

namespace {

constexpr int kAuto = FileSettingsDialog::kAutoDetect;
constexpr int k97 = FileSettingsDialog::kAccess97;
constexpr int k2000 = FileSettingsDialog::kAccess2000To2010;

// A small file of one generation: two tables with a few data pages each.
ImageBuilder SmallFile(int generation) {
  ImageBuilder image(generation);
  const int a = image.AddTableDefPage();
  const int b = image.AddTableDefPage();
  for (int i = 0; i < 3; ++i) {
    image.AddDataPage(a, {{Bytes(12, 1)}});
    image.AddDataPage(b, {{Bytes(12, 2)}});
  }
  image.AddOtherPage(4);
  return image;
}

struct Case {
  const char* what;
  int generation;  // of the file
  int choice;
  std::optional<int> detected;  // nothing: refused
  void (*patch)(Bytes& file, int pageSize);
  Bytes prefix;
};

void Unchanged(Bytes&, int) {}
void ZeroHeader(Bytes& file, int pageSize) { std::fill(file.begin(), file.begin() + pageSize, 0); }
void Version(Bytes& file, std::uint8_t v) { file[20] = v; }

const Case kCases[] = {
    {"older header", 3, kAuto, 3, Unchanged, {}},
    {"newer header", 4, kAuto, 4, Unchanged, {}},
    {"version byte 2 is the newer generation", 4, kAuto, 4, [](Bytes& f, int) { Version(f, 2); }, {}},
    {"version byte 3 is refused", 4, kAuto, std::nullopt, [](Bytes& f, int) { Version(f, 3); }, {}},
    {"a sound header with the byte at 1024 set is refused",
     4,
     kAuto,
     std::nullopt,
     [](Bytes& f, int) { f[1024] = 1; },
     {}},
    {"zeroed header, older pages", 3, kAuto, 3, ZeroHeader, {}},
    {"zeroed header, newer pages", 4, kAuto, 4, ZeroHeader, {}},
    {"junk in front of older pages", 3, kAuto, 3, Unchanged, Bytes(300, 0xA5)},
    {"junk in front of newer pages", 4, kAuto, 4, Unchanged, Bytes(300, 0xA5)},
    {"a header of junk over pages of no table",
     4,
     kAuto,
     std::nullopt,
     [](Bytes& f, int pageSize) {
       ZeroHeader(f, pageSize);
       f.resize(static_cast<std::size_t>(pageSize) * 2);
     },
     {}},
    {"a manual choice applies no test", 4, k97, 3, [](Bytes& f, int) { Version(f, 9); }, {}},
    {"a manual choice over a zeroed header", 3, k2000, 4, ZeroHeader, {}},
    {"a file shorter than 1025 bytes is refused", 3, kAuto, std::nullopt, [](Bytes& f, int) { f.resize(1000); }, {}},
    {"a file shorter than 1025 bytes, chosen by hand", 3, k97, 3, [](Bytes& f, int) { f.resize(1000); }, {}},
};

TEST(VersionDetection, CasesOfHeadersAndPages) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ImageBuilder image = SmallFile(c.generation);
    image.SetStoredKey(0x01020304);
    Bytes file = image.Image();
    c.patch(file, image.PageSize());
    file.insert(file.begin(), c.prefix.begin(), c.prefix.end());
    std::unique_ptr<ByteSource> probe = std::make_unique<MemorySource>(file);
    const std::optional<DetectedVersion> got = DetectVersion(probe, c.choice);
    ASSERT_EQ(got.has_value(), c.detected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->generation, *c.detected);
    // The key is read where the header starts, behind any junk in front (a zeroed header has
    // none left).
    EXPECT_EQ(got->databaseKey, c.patch == ZeroHeader ? 0u : 0x01020304u);
    // The source is still there for the reader to take.
    EXPECT_NE(probe, nullptr);
  }
}

}  // namespace
