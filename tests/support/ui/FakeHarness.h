/*
 * Routes the harness's calls onto one in-memory window: clicks go to its object tree, pumping goes
 * to its dispatcher and prompts go to its scripted prompts.
 */
#pragma once

#include <memory>

#include "support/Layers.h"
#include "support/ui/FakeUi.h"
#include "support/ui/UiConformance.h"

// The behaviour cases' harness over the in-memory window.
class FakeHarness : public UiHarness {
 public:
  ui::FrameWindow& Window() override { return ui; }
  FakePrompts& Prompts() override { return ui.prompts; }
  void ClickLabel(ui::ItemHandle item) override { ui.tree.ClickLabel(item); }
  void ClickCheckBox(ui::ItemHandle item) override { ui.tree.ClickCheckBox(item); }
  void RightClick(ui::ItemHandle item) override { ui.tree.RightClick(item); }
  void ClickBelowItems() override { ui.tree.ClickBelowItems(); }
  void ProcessEvents() override { ui.dispatcher.ProcessEvents(); }
  // Uses the dispatcher's default time limit.
  bool PumpUntil(const std::function<bool()>& done) override { return ui.dispatcher.PumpUntil(done); }

  // Built with the harness, so the thread that creates the harness becomes the dispatcher's
  // user-interface thread.
  FakeUi ui;
};

inline std::unique_ptr<UiHarness> MakeFakeHarness() { return std::make_unique<FakeHarness>(); }
