/*
 * Builds the repaired database's paths by splitting only at the last "/".
 */
#include "writer/OutputPaths.h"

namespace writer {

std::u16string FileNamePart(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string RenamedOutputPath(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  // Without a slash nameStart is 0, so "a.db" gives "Ra.db".
  return path.substr(0, nameStart) + u"R" + path.substr(nameStart);
}

std::u16string FixedFolderOutputPath(const std::u16string& path) {
  // A path ending in "/" has an empty file name, giving the folder followed by "/Repair_".
  return std::u16string(kFixedOutputFolder) + u"/Repair_" + FileNamePart(path);
}

}  // namespace writer
