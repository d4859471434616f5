#pragma once

class RecoveryFrame;

// The Save command, on the user-interface thread: the output folder the user picks (it must be
// a folder the program can write in), a new folder in it named after the damaged file (upper
// case; a number 0, 1, 2, ... in front while that name is taken; MakeDatabaseFolder), the
// repaired database's path "Rep_" + the name inside it, and the save worker.
class SaveCommand {
 public:
  explicit SaveCommand(RecoveryFrame& frame) : m_frame(frame) {}

  // OnSaveData.
  void Run();

 private:
  RecoveryFrame& m_frame;
};
