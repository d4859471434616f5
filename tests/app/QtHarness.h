/*
 * Adapts the real main window, shown on Qt's offscreen platform, to the UiHarness interface that
 * the shared behaviour cases drive, so those cases act on the Qt controls. The control accessors
 * forward to the frame, and the prompts come from the scripted fakes. A click on a tree item first
 * goes through Show, which opens the item's ancestors and scrolls it into view. Then a synthetic
 * press and release lands at the centre of its label or check box. The members are declared in the
 * order state, frame, prompts, so the state exists before the frame is built from it.
 */
#pragma once

#include <memory>

#include "QtTestApp.h"
#include "app/CMainFrame.h"
#include "support/Layers.h"
#include "support/ui/UiConformance.h"

// The behaviour cases' harness over the real main window on the offscreen platform. Message
// boxes and choosers are the scripted fakes; every control is the Qt one.
class QtHarness : public UiHarness, public ui::FrameWindow {
 public:
  // The comma expression calls TestApplication() before CMainFrame is constructed, so the
  // QApplication exists first; only state is passed to the frame.
  QtHarness() : frame((TestApplication(), state)) {
    frame.show();
    // Lets the pending show events run before any case acts on the window.
    QCoreApplication::processEvents();
  }

  // The harness itself is the FrameWindow; its overrides below hand out the frame's controls.
  ui::FrameWindow& Window() override { return *this; }
  FakePrompts& Prompts() override { return prompts; }

  ui::ObjectTree& Tree() override { return frame.Tree(); }
  ui::RecordGrid& Grid() override { return frame.Grid(); }
  ui::SqlTextBox& SqlText() override { return frame.SqlText(); }
  ui::LogList& Log() override { return frame.Log(); }
  ui::ProgressBar& Progress() override { return frame.Progress(); }
  ui::CaptionBar& Caption() override { return frame.Caption(); }
  ui::CommandBar& Commands() override { return frame.Commands(); }
  ui::Prompts& Prompt() override { return prompts; }
  ui::Dispatcher& Ui() override { return frame.Ui(); }

  void ClickLabel(ui::ItemHandle item) override {
    QTreeWidgetItem* node = Show(item);
    ASSERT_NE(node, nullptr);
    ClickAt(TreeWidget()->viewport(), TreeWidget()->LabelRect(node).center(), Qt::LeftButton);
  }
  void ClickCheckBox(ui::ItemHandle item) override {
    QTreeWidgetItem* node = Show(item);
    ASSERT_NE(node, nullptr);
    ClickAt(TreeWidget()->viewport(), TreeWidget()->CheckBoxRect(node).center(), Qt::LeftButton);
  }
  void RightClick(ui::ItemHandle item) override {
    QTreeWidgetItem* node = Show(item);
    ASSERT_NE(node, nullptr);
    ClickAt(TreeWidget()->viewport(), TreeWidget()->LabelRect(node).center(), Qt::RightButton);
  }
  void ClickBelowItems() override {
    QWidget* viewport = TreeWidget()->viewport();
    // A point 20 pixels from the left and 4 above the viewport's bottom edge, such as (20, 196) in
    // a viewport 200 pixels high.
    ClickAt(viewport, QPoint(20, viewport->height() - 4), Qt::LeftButton);
  }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  bool PumpUntil(const std::function<bool()>& done) override { return PumpQtUntil(done); }

  RecoveryAppState state;
  CMainFrame frame;
  FakePrompts prompts;

 private:
  ObjectTreeWidget* TreeWidget() { return frame.GetObjectTree(); }

  // The user can only click what is on screen: open the item's ancestors and scroll to it.
  QTreeWidgetItem* Show(ui::ItemHandle item) {
    QTreeWidgetItem* node = frame.TreeControl().ItemFor(item);
    // A handle with no tree item gives nullptr, which the click methods assert against.
    if (!node) return nullptr;
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
    TreeWidget()->scrollToItem(node);
    QCoreApplication::processEvents();
    return node;
  }
};

inline std::unique_ptr<UiHarness> MakeQtHarness() { return std::make_unique<QtHarness>(); }
