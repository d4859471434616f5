#pragma once
// The folder and path of a save, Qt-free: the upper-cased name of the damaged
// file, and the new folder made for it inside the folder the user chose.

#include <string>

// The damaged file's name (after its last "/", the whole text when it has
// none), each character in its simple upper case (a character whose upper case
// is longer, such as "ß", stays as it is, so the name neither grows nor
// shrinks).
std::u16string UpperCaseFileName(const std::u16string& path);

// The new folder of a save, or why there is none.
struct DatabaseFolder {
  // The folder made, ending with "/"; empty when none was made.
  std::u16string folder;
  // The database's path in it: folder + "Rep_" + the upper-cased file name.
  std::u16string databasePath;
  // 0 when the folder was made; otherwise the system's error number (errno).
  int error = 0;
  // True when the chosen folder itself is not a folder one can write into (it
  // is missing, not a folder, or not writable); false for a failure to make the
  // new folder in it.
  bool chosenFolderUnusable = false;
};

// Makes the folder of a save inside chosenFolder (taken as it is, not trimmed):
// chosenFolder + "/" + the upper-cased file name of sourcePath, or, while that
// name is taken, the same name with 0, 1, 2, ... in front. A failure other than
// a taken name ends the search.
DatabaseFolder MakeDatabaseFolder(const std::u16string& chosenFolder, const std::u16string& sourcePath);
