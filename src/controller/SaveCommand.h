#pragma once

namespace controller {

class RecoveryFrame;

// The Save command, on the user-interface thread: the output folder the user picks (it must be
// a folder the program can write in; otherwise "Please select valid folder path." followed by
// the folder and the cause: "/media/ann/disk: read-only file system."), a new folder in it named after the damaged file
// (upper case; a number 0, 1, 2, ... in front while that name is taken; MakeDatabaseFolder), the repaired database's
// path inside it (RepairedDatabaseName: "Rep_" + the name with ".sqlite" in place of its extension), and the save
// worker. With nothing checked it says so and makes nothing.
class SaveCommand {
 public:
  explicit SaveCommand(RecoveryFrame& frame) : m_frame(frame) {}

  // OnSaveData.
  void Run();

 private:
  RecoveryFrame& m_frame;
};

}  // namespace controller
