#pragma once

#include "platform/ui/CaptionBar.h"
#include "platform/ui/CommandBar.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/LogList.h"
#include "platform/ui/ObjectTree.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RecordGrid.h"
#include "platform/ui/SqlTextBox.h"

namespace ui {

// The main window as the recovery sees it: its controls, its prompts and its dispatcher.
class FrameWindow {
 public:
  virtual ~FrameWindow() = default;

  virtual ObjectTree& Tree() = 0;
  virtual RecordGrid& Grid() = 0;
  virtual SqlTextBox& SqlText() = 0;
  virtual LogList& Log() = 0;
  virtual ProgressBar& Progress() = 0;
  virtual CaptionBar& Caption() = 0;
  virtual CommandBar& Commands() = 0;
  virtual Prompts& Prompt() = 0;
  virtual Dispatcher& Ui() = 0;
};

}  // namespace ui
