#include "writer/SaveFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "base/NumberText.h"
#include "base/Utf.h"
#include "writer/OutputPaths.h"

namespace writer {

namespace {

struct UpperRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

constexpr UpperRun kUpperRuns[] = {
#include "writer/UpperCaseTable.inc"
};

char32_t UpperCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  const auto* it = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), c,
                                    [](char32_t v, const UpperRun& r) { return v < r.first; });
  if (it == std::begin(kUpperRuns)) return c;
  --it;
  if (c > it->last || (c - it->first) % static_cast<char32_t>(it->stride) != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + it->delta);
}

// Numbers tried in front of a taken name before the search gives up.
constexpr int kMaxNumbers = 100000;
// Room kept in a folder name for the number in front of it.
constexpr std::size_t kNumberBytes = 6;
// Room kept in the database's file name for the "R" of a rename, the ending of
// its temporary name (".100.incomplete") and the engine's journal beside it
// ("-journal").
constexpr std::size_t kDatabaseNameReserve = 1 + 15 + 8;
constexpr char16_t kDatabaseExtension[] = u".sqlite";
// The longest path the engine opens a database at (SQLite's own limit is 512
// bytes; some room is kept).
constexpr std::size_t kMaxDatabasePathBytes = 500;

}  // namespace

std::u16string UpperCaseFileName(const std::u16string& path) {
  return base::MapCodePoints(FileNamePart(path), UpperCodePoint);
}

std::u16string CutToBytes(const std::u16string& name, std::size_t maxBytes) {
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < name.size()) {
    const char16_t c = name[i];
    const bool pair = base::IsHighSurrogate(c) && i + 1 < name.size() && base::IsLowSurrogate(name[i + 1]);
    const std::size_t size = pair ? 4 : base::Utf8Length(c);
    if (bytes + size > maxBytes) break;
    bytes += size;
    i += pair ? 2 : 1;
  }
  return name.substr(0, i);
}

std::u16string RepairedDatabaseName(const std::u16string& upperName, std::size_t maxBytes) {
  const std::size_t dot = upperName.rfind(u'.');
  std::u16string stem = (dot == std::u16string::npos || dot == 0) ? upperName : upperName.substr(0, dot);
  const std::size_t fixed = 4 + (std::size(kDatabaseExtension) - 1);
  const std::size_t limit = std::min(maxBytes, kMaxNameBytes - kDatabaseNameReserve);
  return u"Rep_" + CutToBytes(stem, limit > fixed ? limit - fixed : 0) + kDatabaseExtension;
}

void RemoveEmptyDatabaseFolder(const std::u16string& databasePath) {
  const std::size_t slash = databasePath.rfind(u'/');
  if (slash == std::u16string::npos || slash == 0) return;
  ::rmdir(base::Utf16ToUtf8(databasePath.substr(0, slash)).c_str());
}

DatabaseFolder MakeDatabaseFolder(const std::u16string& chosenFolder, const std::u16string& sourcePath) {
  DatabaseFolder result;
  std::string chosen = base::Utf16ToUtf8(chosenFolder);
  struct stat st {};
  if (chosen.empty() || ::stat(chosen.c_str(), &st) != 0) {
    result.error = chosen.empty() ? ENOENT : errno;
    result.chosenFolderUnusable = true;
    return result;
  }
  if (!S_ISDIR(st.st_mode)) {
    result.error = ENOTDIR;
    result.chosenFolderUnusable = true;
    return result;
  }
  if (::access(chosen.c_str(), W_OK | X_OK) != 0) {
    result.error = errno;
    result.chosenFolderUnusable = true;
    return result;
  }
  // The folder's real path: links on the way are followed once, here.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(chosen.c_str(), nullptr), &std::free);
  if (!real) {
    result.error = errno;
    result.chosenFolderUnusable = true;
    return result;
  }
  chosen = real.get();
  const std::u16string fileName = UpperCaseFileName(sourcePath);
  if (fileName.empty()) {
    result.error = EINVAL;
    return result;
  }
  // The whole path must also fit the engine's limit: the folder's name and the
  // database's share what the chosen folder leaves, half each at most.
  const std::size_t used = chosen.size() + 2 + kNumberBytes + kDatabaseNameReserve;
  if (used + 2 * 16 > kMaxDatabasePathBytes) {
    result.error = ENAMETOOLONG;
    return result;
  }
  const std::size_t share = (kMaxDatabasePathBytes - used) / 2;
  const std::u16string name = CutToBytes(fileName, std::min(kMaxNameBytes - kNumberBytes, share));
  const std::u16string databaseName = RepairedDatabaseName(fileName, share);
  std::u16string parent = base::Utf8ToUtf16(chosen);
  if (parent.back() != u'/') parent.push_back(u'/');
  for (int k = -1; k < kMaxNumbers; ++k) {
    std::u16string candidate = parent;
    if (k >= 0) candidate += base::NumberText(k);
    candidate += name;
    if (::mkdir(base::Utf16ToUtf8(candidate).c_str(), 0755) == 0) {
      result.folder = candidate + u"/";
      result.databasePath = result.folder + databaseName;
      return result;
    }
    if (errno != EEXIST) {
      result.error = errno;
      return result;
    }
  }
  result.error = EEXIST;
  return result;
};

}  // namespace writer
