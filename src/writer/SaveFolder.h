#pragma once
// The folder and path of a save, Qt-free: the upper-cased name of the damaged
// file, and the new folder made for it inside the folder the user chose.

#include <string>

namespace writer {

// The damaged file's name (after its last "/", the whole text when it has
// none), each character in its simple upper case (a character whose upper case
// is longer, such as "ß", stays as it is, so the name neither grows nor
// shrinks).
std::u16string UpperCaseFileName(const std::u16string& path);

// The repaired database's file name for a damaged file's upper-cased name:
// "Rep_" + the name with ".sqlite" in place of its extension (the text from its
// last "." on, when that "." is not its first character), or with ".sqlite"
// added when it has none. "NWIND.MDB" gives "Rep_NWIND.sqlite". The name is
// shortened to at most maxBytes bytes of UTF-8 and to what leaves room in a
// file name for the "R" of a rename, the temporary name's ending and the
// engine's journal.
std::u16string RepairedDatabaseName(const std::u16string& upperName, std::size_t maxBytes = 255);

// The longest name of a folder or file, in bytes of UTF-8 (NAME_MAX).
inline constexpr std::size_t kMaxNameBytes = 255;
// The leading characters of name whose UTF-8 form takes at most maxBytes bytes,
// never cutting a character (a surrogate pair stays whole).
std::u16string CutToBytes(const std::u16string& name, std::size_t maxBytes);

// The new folder of a save, or why there is none.
struct DatabaseFolder {
  // The folder made, ending with "/"; empty when none was made.
  std::u16string folder;
  // The database's path in it: folder + RepairedDatabaseName(the upper-cased
  // file name), shortened where needed.
  std::u16string databasePath;
  // 0 when the folder was made; otherwise the system's error number (errno).
  int error = 0;
  // True when the chosen folder itself is not a folder one can write into (it
  // is missing, not a folder, or not writable); false for a failure to make the
  // new folder in it.
  bool chosenFolderUnusable = false;
};

// Makes the folder of a save inside chosenFolder (taken as it is, not trimmed,
// and resolved to its real path, so that a folder reached through symbolic
// links is used like any other): the resolved folder + "/" + the upper-cased
// file name of sourcePath, or, while that name is taken, the same name with 0,
// 1, 2, ... in front. A name too long for the file system is shortened (the
// folder's to leave room for the number, the database's to leave room for the
// "R" of a rename, the temporary name's ending and the engine's journal beside
// it), and both so that the database's whole path fits the engine's limit
// (ENAMETOOLONG when the chosen folder's path alone leaves no room); the numbers
// keep the folder unique. A failure other than a taken name ends the search.
DatabaseFolder MakeDatabaseFolder(const std::u16string& chosenFolder, const std::u16string& sourcePath);

// Removes the folder that holds path when it is empty (a save that created
// nothing in the folder it made leaves no folder behind).
void RemoveEmptyDatabaseFolder(const std::u16string& databasePath);

}  // namespace writer
