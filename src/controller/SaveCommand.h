#pragma once

#include <string>

class RecoveryFrame;

// The Save command, on the user-interface thread: the output folder the user picks, a new
// folder in it named after the damaged file (upper case; a number 0, 1, 2, ... in front while
// that name is taken), the repaired database's path "Rep_" + the name inside it, and the save
// worker. The chosen path must be a folder the program can write in; the new folder is
// checked to have been made.
class SaveCommand {
 public:
  explicit SaveCommand(RecoveryFrame& frame) : m_frame(frame) {}

  // OnSaveData.
  void Run();

  // The database folder for a source file in an output folder: output + name, or output + k +
  // name for the first k = 0, 1, 2, ... that is not taken; the output folder ends with "/".
  // The folder is made here; an empty result (and errorText set) when it cannot be.
  static std::u16string MakeDatabaseFolder(const std::u16string& outputFolder, const std::u16string& name,
                                           std::u16string& errorText);

 private:
  RecoveryFrame& m_frame;
};
