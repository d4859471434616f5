#pragma once

#include <cstdint>

namespace controller {

// The frame's own messages, sent synchronously to the main frame; their handlers run on the
// user-interface thread and return 1.
enum FrameMessage : std::uint32_t {
  WM_SET_PROGRESS_POS = 0x0400 + 1,     // wParam: new position; 0 or below changes nothing
  WM_SET_PROGRESS_RANGE = 0x0400 + 2,   // wParam: low end, lParam: high end; position to 0 first
  WM_TREE_ITEM_CLICKED = 0x0400 + 150,  // wParam: hit-test flags, lParam: the item
  WM_SHOW_STATUS_TEXT = 0x0400 + 181,   // shows m_statusText in the caption bar
  WM_APPEND_LOG_LINE = 0x0400 + 183,    // appends m_logLine to the log list
};

}  // namespace controller
