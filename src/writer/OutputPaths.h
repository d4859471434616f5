#pragma once
// Paths of the repaired database. Pure functions over the path text; "/" is the
// only separator.

#include <string>

namespace writer {

// The folder FixedFolderOutputPath puts its file in.
inline constexpr char16_t kFixedOutputFolder[] = u"/tmp/Kestrune";

// The text after the last "/" of path; the whole path when it has none.
std::u16string FileNamePart(const std::u16string& path);

// The path with "R" put before its file name, the last path component; nothing
// else of the path changes (a folder named like the file keeps its name).
// ".../DB/Rep_DB.sqlite" gives ".../DB/RRep_DB.sqlite"; a path without "/" gives "R"
// and the whole path.
std::u16string RenamedOutputPath(const std::u16string& path);

// "Repair_" followed by the path's file name, in kFixedOutputFolder.
std::u16string FixedFolderOutputPath(const std::u16string& path);

}  // namespace writer
