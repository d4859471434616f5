#pragma once

#include <string>

#include "platform/ui/Prompts.h"

// The save-file dialog, used for one choice and then destroyed. Choose empties both names
// first, so that after a cancel the chosen name is empty text. The dialog has no owner window
// and no initial folder, shows the request's one filter entry (patterns matched in any letter
// case), adds the default extension to a name typed without one, and asks before an existing
// file is replaced.
class SaveFileChooser {
 public:
  SaveFileChooser() = default;

  // Non-zero when the user confirmed a name, 0 when the user cancelled.
  int Choose(const ui::SaveFileRequest& request);

  // The chosen full path, and the chosen file's name without its folder.
  const std::u16string& FileName() const { return m_fileName; }
  const std::u16string& FileTitle() const { return m_fileTitle; }

 private:
  std::u16string m_fileTitle;
  std::u16string m_fileName;
};
