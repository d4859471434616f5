// The progress bar of the window as a worker drives it: however often the worker reports, the
// window is redrawn at most about 60 times a second, and the last position given is the one
// shown.
#include <QProgressBar>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "QtTestApp.h"
#include "app/QtControls.h"
#include "app/QtUiBridge.h"
#include "support/Layers.h"

namespace {

TEST(ProgressView, AWorkerReportingEveryRowWakesTheWindowAFewTimesAndItsLastPositionIsShown) {
  TestApplication();
  QtUiBridge bridge;
  QProgressBar widget;
  QtProgressBar progress(bridge, &widget);
  int shows = 0;
  QObject::connect(&widget, &QProgressBar::valueChanged, [&] { ++shows; });

  constexpr std::uint32_t kRows = 200000;
  std::atomic<bool> done{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    progress.SetRange(0, kRows + 1);
    for (std::uint32_t row = 1; row <= kRows + 1; ++row) progress.SetPos(row);
    done = true;
  });
  // The window keeps running its events until the worker is done and the bar shows the end of
  // its range.
  const bool shown = PumpQtUntil([&] { return done.load() && widget.value() == widget.maximum(); }, 60000);
  worker.join();
  const auto elapsed = std::chrono::steady_clock::now() - start;

  ASSERT_TRUE(shown) << "the bar stopped at " << widget.value() << " of " << widget.maximum();
  EXPECT_EQ(progress.Pos(), kRows + 1);
  // One show per interval at most (and the first one at once).
  const auto intervals = elapsed / CoalescedView::kShowInterval;
  EXPECT_LE(shows, intervals + 2) << shows << " shows in " << std::chrono::duration<double>(elapsed).count() << " s";
}

}  // namespace
