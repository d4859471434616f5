/*
 * Collects one fake per window part into a ui::FrameWindow. Each accessor returns a reference to
 * the matching public member, so code under test reaches a fake through the interface while a test
 * scripts or inspects the same object by its field.
 */
#pragma once

#include "platform/ui/FrameWindow.h"
#include "support/Layers.h"
#include "support/ui/FakeControls.h"
#include "support/ui/FakeDispatcher.h"
#include "support/ui/FakeObjectTree.h"
#include "support/ui/FakePrompts.h"

// The whole window in memory. Construct it on the thread that plays the user-interface thread.
class FakeUi : public ui::FrameWindow {
 public:
  ui::ObjectTree& Tree() override { return tree; }
  ui::RecordGrid& Grid() override { return grid; }
  ui::SqlTextBox& SqlText() override { return sqlText; }
  ui::LogList& Log() override { return log; }
  ui::ProgressBar& Progress() override { return progress; }
  ui::CaptionBar& Caption() override { return caption; }
  ui::CommandBar& Commands() override { return commands; }
  ui::Prompts& Prompt() override { return prompts; }
  ui::Dispatcher& Ui() override { return dispatcher; }

  // Members are constructed in the order declared here, the dispatcher first, and destroyed in
  // reverse order.
  FakeDispatcher dispatcher;
  FakeObjectTree tree;
  FakeRecordGrid grid;
  FakeSqlTextBox sqlText;
  FakeLogList log;
  FakeProgressBar progress;
  FakeCaptionBar caption;
  FakeCommandBar commands;
  FakePrompts prompts;
};
