#include "writer/SaveFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "base/NumberText.h"
#include "base/Utf.h"
#include "writer/OutputPaths.h"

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

}  // namespace

std::u16string UpperCaseFileName(const std::u16string& path) {
  return base::MapCodePoints(FileNamePart(path), UpperCodePoint);
}

DatabaseFolder MakeDatabaseFolder(const std::u16string& chosenFolder, const std::u16string& sourcePath) {
  DatabaseFolder result;
  const std::string chosen = base::Utf16ToUtf8(chosenFolder);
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
  const std::u16string name = UpperCaseFileName(sourcePath);
  if (name.empty()) {
    result.error = EINVAL;
    return result;
  }
  std::u16string base = chosenFolder;
  if (base.back() != u'/') base.push_back(u'/');
  for (int k = -1; k < kMaxNumbers; ++k) {
    std::u16string candidate = base;
    if (k >= 0) candidate += base::NumberText(k);
    candidate += name;
    if (::mkdir(base::Utf16ToUtf8(candidate).c_str(), 0755) == 0) {
      result.folder = candidate + u"/";
      result.databasePath = result.folder + u"Rep_" + name;
      return result;
    }
    if (errno != EEXIST) {
      result.error = errno;
      return result;
    }
  }
  result.error = EEXIST;
  return result;
}
