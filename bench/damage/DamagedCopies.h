#pragma once
// Damaged copies of a sound database file, made in memory and the same for the same seed:
// bytes flipped on some pages, whole pages zeroed, the file cut short, the type byte of one
// page changed. Each copy says what was done to it, naming the pages by what they held in the
// sound file (the definition or a data page of which table), so that a loss can be traced to
// its damage.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace damagebench {

// What each page of the sound file is: its type byte and, for a data page, the definition page
// its owner field names. Encoded pages are read deciphered.
struct PageInfo {
  std::uint8_t type = 0;
  std::int32_t owner = 0;
};

struct SoundFile {
  std::string bytes;
  int generation = 0;
  std::size_t pageSize = 0;
  std::vector<PageInfo> pages;                 // one per whole page; page 0 is the header
  std::map<std::int32_t, std::string> tables;  // definition page -> the table's name
};

// Reads the pages of a sound file (bytes and generation set) into pages.
void ReadPageInfo(SoundFile& file);

// The kinds of damage, each with its variants.
enum class DamageKind { FlippedBytes, ZeroedPages, CutShort, PageType };

struct DamagePlan {
  DamageKind kind = DamageKind::FlippedBytes;
  double share = 0;  // of the pages (flipped, zeroed) or of the length (cut short)
  std::uint64_t seed = 0;
  int seedNumber = 0;   // 1, 2, ... as printed
  bool header = false;  // page 0 may be damaged too

  // "flip-5%", "zero-1%", "cut-90%", "type".
  std::string Label() const;
};

// Every plan of the given kinds ("flip", "zero", "cut", "type"), seeds 1..seeds, for one file.
std::vector<DamagePlan> PlansFor(const std::string& fileName, const std::vector<std::string>& kinds, int seeds,
                                 std::uint64_t baseSeed, bool header);

struct DamagedCopy {
  std::string bytes;
  std::string what;  // "zeroed pages 12 (data of "Orders"), 40 (definition of "Orders")"
};

DamagedCopy MakeDamagedCopy(const SoundFile& file, const DamagePlan& plan);

}  // namespace damagebench
