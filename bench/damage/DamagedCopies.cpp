/*
 * Makes damaged copies of a database file for a benchmark and describes each damage in words.
 * ReadPageInfo first fills the SoundFile's page size, per-page type byte and owner, and the
 * catalog's name by reading the bytes through a generation-specific reader. MakeDamagedCopy needs
 * that page information. PlansFor turns the requested damage kinds into plans whose seeds are
 * hashed from the file name, plan label and seed number, so a run repeats exactly. MakeDamagedCopy
 * applies one plan to a copy of the bytes, and PageLabel and PageList name what the touched pages
 * held.
 */
#include "DamagedCopies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "base/Utf.h"
#include "catalog/SystemTables.h"
#include "reader/ByteSource.h"
#include "reader/FileFormat.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"
#include "support/Layers.h"

namespace damagebench {

namespace {

// splitmix64: the same numbers on every machine for the same seed.
class Random {
 public:
  // The whole generator state is this one word, so two generators with the same seed give the same
  // sequence.
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n > 0.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }

 private:
  std::uint64_t m_state;
};

// Each byte is folded in by xor, then multiply, starting from a value with the seed xored in, so a
// different base seed gives unrelated hashes for the same text.
std::uint64_t HashText(const std::string& text, std::uint64_t seed) {
  std::uint64_t hash = 0xCBF29CE484222325ull ^ seed;
  for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
  return hash;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// What a page held in the sound file, for the description of a copy.
std::string PageLabel(const SoundFile& file, std::int32_t page) {
  std::string text = std::to_string(page);
  // Page 0 is named as the header without looking at its PageInfo.
  if (page == 0) return text + " (header)";
  // Pages beyond the recorded ones get the bare number; for example, a cut at exactly the file's
  // end names page pages.size().
  if (static_cast<std::size_t>(page) >= file.pages.size()) return text;
  const PageInfo& info = file.pages[static_cast<std::size_t>(page)];
  // Names the table whose definition page is given, when that page is in tables; otherwise it
  // falls back to the page number.
  const auto owner = [&](std::int32_t definition) {
    const auto it = file.tables.find(definition);
    return it != file.tables.end() ? Quoted(it->second) : "page " + std::to_string(definition);
  };
  switch (info.type) {
    case PageTypeByte(PageType::Data):
      // Data pages whose owner is kLongValuePageOwner hold long values, and owner 0 marks
      // usage-map records.
      if (static_cast<std::uint32_t>(info.owner) == kLongValuePageOwner) return text + " (long values)";
      if (info.owner == 0) return text + " (usage-map records)";
      return text + " (data of " + owner(info.owner) + ")";
    case PageTypeByte(PageType::TableDefinition): {
      // A definition page is looked up by its own number, since tables is keyed by definition
      // page.
      const auto it = file.tables.find(page);
      return text + (it != file.tables.end() ? " (definition of " + Quoted(it->second) + ")" : " (definition)");
    }
    case PageTypeByte(PageType::IndexNode):
    case PageTypeByte(PageType::IndexLeaf): return text + " (index of " + owner(info.owner) + ")";
    case PageTypeByte(PageType::UsageMap): return text + " (usage map)";
    case 0: return text + " (unused)";
    default: return text + " (type " + std::to_string(info.type) + ")";
  }
}

// The pages one by one; many of them by what they held, counted ("230 pages: 180 long values,
// 40 data of "Orders", ...").
std::string PageList(const SoundFile& file, const std::vector<std::int32_t>& pages) {
  // Up to 16 pages are listed one by one; longer lists are grouped by what the pages held.
  constexpr std::size_t kListed = 16;
  std::string text;
  if (pages.size() <= kListed) {
    text = pages.size() == 1 ? "page " : "pages ";
    for (std::size_t i = 0; i < pages.size(); ++i) text += (i ? ", " : "") + PageLabel(file, pages[i]);
    return text;
  }
  std::map<std::string, std::size_t> kinds;
  for (const std::int32_t page : pages) {
    const std::string label = PageLabel(file, page);
    // The kind is the label's text inside its parentheses: "12 (data of "Orders")" gives "data of
    // "Orders"". Labels without one count as "other".
    const std::size_t open = label.find(" (");
    ++kinds[open == std::string::npos ? "other" : label.substr(open + 2, label.size() - open - 3)];
  }
  std::vector<std::pair<std::size_t, std::string>> counted;
  for (const auto& [kind, n] : kinds) counted.emplace_back(n, kind);
  // Largest counts come first; std::sort is not stable, so equal counts have no fixed order.
  std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  text = std::to_string(pages.size()) + " pages:";
  for (std::size_t i = 0; i < counted.size(); ++i) {
    text += (i ? ", " : " ") + std::to_string(counted[i].first) + " " + counted[i].second;
  }
  return text;
}

// count distinct pages from first .. pages - 1, ascending.
std::vector<std::int32_t> ChoosePages(Random& random, std::size_t count, std::int32_t first, std::int32_t pages) {
  std::vector<std::int32_t> chosen;
  // An empty range yields no pages.
  if (pages <= first) return chosen;
  const auto range = static_cast<std::size_t>(pages - first);
  // Capping count at the range size lets the drawing loop end.
  count = std::min(count, range);
  // Repeated draws land on a page already in the set and are simply drawn again; the set also
  // leaves the pages ascending.
  std::set<std::int32_t> taken;
  while (taken.size() < count) taken.insert(first + static_cast<std::int32_t>(random.Below(range)));
  chosen.assign(taken.begin(), taken.end());
  return chosen;
}

// At least one page is taken: a share of 0.01 of 30 pages rounds to 0 and becomes 1.
std::size_t ShareOf(double share, std::size_t pages) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(share * static_cast<double>(pages))));
}

// %g drops trailing zeros, so 0.05 prints "5%" and 0.59 prints "59%".
std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%g%%", share * 100);
  return text;
}

}  // namespace

void ReadPageInfo(SoundFile& file) {
  // The page count rounds down, so a trailing partial page gets no PageInfo.
  file.pageSize = file.generation == kOlderGeneration ? 2048 : 4096;
  file.pages.assign(file.bytes.size() / file.pageSize, PageInfo{});
  std::unique_ptr<MdbParent> reader = NewReader(file.generation);
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  // The key is read from the leading bytes up to kDatabaseKeyEnd, clipped for files shorter than
  // that.
  reader->SetDatabaseKey(ReadDatabaseKey(ByteView(data, std::min<std::size_t>(file.bytes.size(), kDatabaseKeyEnd))));
  // If the source cannot be opened, every page keeps its default PageInfo and the catalog name is
  // not added.
  if (!reader->OpenSource(std::make_unique<MemorySource>(std::vector<std::uint8_t>(data, data + file.bytes.size())))) {
    return;
  }
  reader->CountPages();
  // Page 0 is skipped because PageLabel names it without PageInfo; pages that fail to read keep
  // their defaults.
  for (std::size_t page = 1; page < file.pages.size(); ++page) {
    if (!reader->ReadPage(static_cast<std::int32_t>(page))) continue;
    const ByteView bytes = reader->Page();
    file.pages[page].type = bytes[kPageTypeAt];
    file.pages[page].owner = i32le(bytes, kPageOwnerAt);
  }
  // Naming the catalog's page lets its data and index pages be labelled by table name.
  file.tables.emplace(catalog::systables::kCatalogPage, base::Utf16ToUtf8(catalog::systables::kCatalogName));
}

// The label is part of each plan's seed hash, so changing this text changes every seed.
std::string DamagePlan::Label() const {
  switch (kind) {
    case DamageKind::FlippedBytes: return "flip-" + Percent(share);
    case DamageKind::ZeroedPages: return "zero-" + Percent(share);
    case DamageKind::CutShort: return "cut-" + Percent(share);
    case DamageKind::PageType: return "type";
  }
  return "?";
}

// Unknown kind strings add nothing, a repeated kind adds its plans again, and seeds below 1 give
// no plans.
std::vector<DamagePlan> PlansFor(const std::string& fileName, const std::vector<std::string>& kinds, int seeds,
                                 std::uint64_t baseSeed, bool header) {
  std::vector<DamagePlan> plans;
  const auto add = [&](DamageKind kind, double share) {
    for (int s = 1; s <= seeds; ++s) {
      DamagePlan plan;
      plan.kind = kind;
      plan.share = share;
      plan.seedNumber = s;
      plan.header = header;
      // For example, "a.mdb/zero-2%/3" hashed with baseSeed gives a seed unique to that file, plan
      // and number.
      plan.seed = HashText(fileName + "/" + plan.Label() + "/" + std::to_string(s), baseSeed);
      plans.push_back(plan);
    }
  };
  for (const std::string& kind : kinds) {
    if (kind == "flip") add(DamageKind::FlippedBytes, 0.05);
    if (kind == "zero") {
      for (const double share : {0.01, 0.02, 0.05}) add(DamageKind::ZeroedPages, share);
    }
    if (kind == "cut") {
      for (const double share : {0.90, 0.75, 0.59}) add(DamageKind::CutShort, share);
    }
    if (kind == "type") add(DamageKind::PageType, 0);
  }
  return plans;
}

DamagedCopy MakeDamagedCopy(const SoundFile& file, const DamagePlan& plan) {
  // The copy starts as all of the file's bytes with an empty description.
  DamagedCopy copy{file.bytes, {}};
  Random random(plan.seed);
  const auto pages = static_cast<std::int32_t>(file.pages.size());
  // Page 0 is open to damage only when the plan asks for the header.
  const std::int32_t first = plan.header ? 0 : 1;
  const std::size_t eligible = pages > first ? static_cast<std::size_t>(pages - first) : 0;
  switch (plan.kind) {
    case DamageKind::FlippedBytes: {
      // A few bytes (1 to 4) of each chosen page, each changed by a random nonzero mask.
      const std::vector<std::int32_t> chosen = ChoosePages(random, ShareOf(plan.share, eligible), first, pages);
      std::size_t flipped = 0;
      for (const std::int32_t page : chosen) {
        const std::size_t bytes = 1 + random.Below(4);
        for (std::size_t k = 0; k < bytes; ++k) {
          // Positions are drawn independently, so one byte can be picked twice and flipped counts
          // every draw.
          const std::size_t at = static_cast<std::size_t>(page) * file.pageSize + random.Below(file.pageSize);
          // The mask is in 1..255, so each single flip changes the byte.
          copy.bytes[at] = static_cast<char>(static_cast<std::uint8_t>(copy.bytes[at]) ^ (1 + random.Below(255)));
          ++flipped;
        }
      }
      copy.what = std::to_string(flipped) + " bytes flipped on " + PageList(file, chosen);
      break;
    }
    case DamageKind::ZeroedPages: {
      const std::vector<std::int32_t> chosen = ChoosePages(random, ShareOf(plan.share, eligible), first, pages);
      for (const std::int32_t page : chosen) {
        // The whole chosen page is overwritten with zeros.
        std::fill_n(copy.bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(page) * file.pageSize),
                    file.pageSize, '\0');
      }
      copy.what = "zeroed " + PageList(file, chosen);
      break;
    }
    case DamageKind::CutShort: {
      // At the share of the length, moved by up to 1% of it either way: seldom at a page's end.
      const double length = static_cast<double>(file.bytes.size());
      // A draw of 0..2000 maps to a jitter in [-0.01, 0.01]; for share 0.75, a draw of 1500 gives
      // 0.005 and a cut at 0.755 of the length.
      const double jitter = (static_cast<double>(random.Below(2001)) / 1000.0 - 1.0) * 0.01;
      auto cut = static_cast<std::size_t>(length * (plan.share + jitter));
      // The cut keeps at least one page and never exceeds the file; std::clamp needs the file to
      // be at least one page long.
      cut = std::clamp<std::size_t>(cut, file.pageSize, file.bytes.size());
      copy.bytes.resize(cut);
      // The cut falls inside this page: a cut at 10000 with 4096-byte pages is in page 2 with 1808
      // bytes kept.
      const std::size_t page = cut / file.pageSize;
      copy.what = "cut at " + std::to_string(cut) + " of " + std::to_string(file.bytes.size()) + " bytes, in page " +
                  PageLabel(file, static_cast<std::int32_t>(page)) + " (" + std::to_string(cut % file.pageSize) +
                  " of its bytes kept)";
      break;
    }
    case DamageKind::PageType: {
      // Odd seeds take a table-definition page, even ones a data page (the other kind where the
      // file has none); the type byte becomes any other value. The byte is changed by a mask,
      // so that an encoded page deciphers to the new value too.
      const std::uint8_t wanted =
          plan.seedNumber % 2 ? PageTypeByte(PageType::TableDefinition) : PageTypeByte(PageType::Data);
      // Index 0 holds pages of the wanted type; index 1 holds pages of either type as the
      // fallback.
      std::vector<std::int32_t> candidates[2];
      // Page 0 is never taken here, even when the plan allows the header.
      for (std::int32_t page = std::max(first, 1); page < pages; ++page) {
        const std::uint8_t type = file.pages[static_cast<std::size_t>(page)].type;
        if (type == wanted) candidates[0].push_back(page);
        if (type == PageTypeByte(PageType::Data) || type == PageTypeByte(PageType::TableDefinition)) {
          candidates[1].push_back(page);
        }
      }
      const std::vector<std::int32_t>& from = candidates[0].empty() ? candidates[1] : candidates[0];
      if (from.empty()) {
        copy.what = "no data or definition page to change";
        break;
      }
      const std::int32_t page = from[random.Below(from.size())];
      const std::uint8_t was = file.pages[static_cast<std::size_t>(page)].type;
      // A draw in 0..254, moved up by one at or past the old value, gives each of the 255 other
      // values equally: with was 2, draws of 2 and 1 give 3 and 1.
      auto now = static_cast<std::uint8_t>(random.Below(255));
      if (now >= was) ++now;
      const std::size_t at = static_cast<std::size_t>(page) * file.pageSize + kPageTypeAt;
      copy.bytes[at] = static_cast<char>(static_cast<std::uint8_t>(copy.bytes[at]) ^ (was ^ now));
      copy.what =
          "type byte " + std::to_string(was) + " -> " + std::to_string(now) + " on page " + PageLabel(file, page);
      break;
    }
  }
  return copy;
}

}  // namespace damagebench
