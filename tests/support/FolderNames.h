#pragma once
// The names in a folder, for tests that check what a save or a failure left behind.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names of the entries in a folder (not its subfolders' entries), sorted.
inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
