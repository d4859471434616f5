#pragma once

#include <string>

namespace ui {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Question, Warning };
enum class MessageAnswer { Ok, Yes, No };
// The window a message box is modal to: the main frame, or none.
enum class MessageOwner { Frame, None };

struct MessageRequest {
  std::u16string text;
  std::u16string caption;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::Information;
  MessageOwner owner = MessageOwner::Frame;
};

// A save-file choice: a filter of one display text and one pattern, the extension added to a
// name typed without one, and an optional title. The chooser asks before replacing a file.
struct SaveFileRequest {
  std::u16string filterName;
  std::u16string filterPattern;
  std::u16string defaultExtension;
  std::u16string title;
};

// Modal message boxes and the two choosers. Safe from any thread: each runs on the
// user-interface thread while the caller waits for the answer.
class Prompts {
 public:
  virtual ~Prompts() = default;

  virtual MessageAnswer ShowMessage(const MessageRequest& request) = 0;
  // The chosen file-system folder, or empty text when the user cancelled.
  virtual std::u16string BrowseForFolder(const std::u16string& title) = 0;
  // The chosen full path, or empty text when the user cancelled.
  virtual std::u16string ChooseSaveFile(const SaveFileRequest& request) = 0;
};

}  // namespace ui
