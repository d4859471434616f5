#pragma once

#include <filesystem>
#include <string>

#include "controller/FileSettingsDialog.h"

namespace controller {

class RecoveryFrame;

// The settings dialog's OK: checks the chosen path, opens the file exclusively, decides its
// format generation and makes the reader for it. Everything it decides is held apart until it
// has succeeded; only then are the previous reader, its census and the grid dropped and the
// choices committed together (the dialog's next run starts from them, with the file's path),
// and the dialog ends with OK. A refused OK changes nothing: the
// previous file stays loaded and usable. The file opened here goes to the new reader, so no
// other program can take it between this check and the scan.
//
// The file that is loaded now may be chosen again (to scan it with other choices): this
// program's own lock is then let go, with the reader that holds it, and the file opened again.
class FileOpener {
 public:
  explicit FileOpener(RecoveryFrame& frame) : m_frame(frame) {}

  void OnOkButton(FileSettingsDialog& dialog);

 private:
  // When the chosen file is the one the idle frame's reader holds: drops that reader (and
  // with it the lock) and gives true.
  bool ReleaseOwnHold(const std::filesystem::path& chosen);

  RecoveryFrame& m_frame;
};

}  // namespace controller
