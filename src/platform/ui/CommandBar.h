#pragma once

namespace ui {

// The ribbon's commands, by id.
enum CommandId : int {
  ID_OPEN_FILE = 313,
  ID_STOP_PROCESS = 314,
  ID_SAVE_DATA = 315,
  ID_SAVE_LOG = 317,
  ID_HELP_PAGE = 322,
  ID_ABOUT = 323,
};

// Enabling of the ribbon's commands. Called on the user-interface thread.
class CommandBar {
 public:
  virtual ~CommandBar() = default;

  virtual void SetCommandEnabled(int id, bool enabled) = 0;
  virtual bool IsCommandEnabled(int id) const = 0;
};

}  // namespace ui
