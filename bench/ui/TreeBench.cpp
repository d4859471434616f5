// Draws a catalog of N tables (two indexes each, one of them a primary key) into the object tree
// of the main window from a worker thread, as a scan does, then makes the save request of its
// checked items, for N = 500 and N = 4,000 in one run. Prints the wall time and the processor
// time (all threads) per table of each step for both sizes and, last, "ratio: X": processor
// time per table at 4,000 / at 500, drawing and collecting together. Processor time leaves out
// the waits for a busy machine's scheduler, which each hop between the threads may meet; the
// wall-time ratio is printed beside it. Each size is drawn five times after a first drawing,
// and the fastest counts.
//   bench_tree [SMALL LARGE]
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/CMainFrame.h"
#include "support/Layers.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of every thread of the process.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::u16string Text(const std::string& s) { return std::u16string(s.begin(), s.end()); }

Catalog ManyTables(int count) {
  Catalog catalog;
  for (int t = 0; t < count; ++t) {
    const std::int32_t page = 100 + 3 * t;
    catalog.tables.push_back({page, Text("Table" + std::to_string(t))});
    IndexInfo primary;
    primary.tableDefPage = page;
    primary.name = u"PrimaryKey";
    primary.columnList = u"ID ";
    primary.isPrimary = primary.isUnique = true;
    IndexInfo byName = primary;
    byName.name = u"ByName";
    byName.columnList = u"Name ";
    byName.isPrimary = byName.isUnique = false;
    catalog.indexes[page] = {primary, byName};
  }
  return catalog;
}

struct Timing {
  double drawSeconds = 0;
  double collectSeconds = 0;
  double drawCpu = 0;
  double collectCpu = 0;
  std::size_t items = 0;
  std::size_t tablesSaved = 0;
};

Timing Run(CMainFrame& frame, int tables) {
  const Catalog catalog = ManyTables(tables);
  RecoveryFrame& recovery = frame.Recovery();
  Timing timing;
  recovery.SetProcessRunning(1);
  recovery.StartWorker([&] {
    CatalogTree& objects = recovery.Objects();
    const double drawCpu = ProcessorSeconds();
    const auto drawStart = std::chrono::steady_clock::now();
    const ui::ItemHandle root = objects.Reset();
    objects.Draw(catalog);
    recovery.Tree().Expand(root);
    const double collectCpu = ProcessorSeconds();
    const auto collectStart = std::chrono::steady_clock::now();
    const SaveRequest request = objects.CheckedObjects(catalog);
    const auto collectEnd = std::chrono::steady_clock::now();
    timing.collectCpu = ProcessorSeconds() - collectCpu;
    timing.drawCpu = collectCpu - drawCpu;
    timing.drawSeconds = Seconds(collectStart - drawStart);
    timing.collectSeconds = Seconds(collectEnd - collectStart);
    timing.items = recovery.Tree().Count();
    timing.tablesSaved = request.tables.size();
    objects.Clear();
    recovery.SetProcessRunning(0);
  });
  while (recovery.WorkerExists())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 2 ? std::atoi(argv[1]) : 500;
  const int large = argc > 2 ? std::atoi(argv[2]) : 4000;
  if (small <= 0 || large <= 0) {
    std::fprintf(stderr, "usage: bench_tree [SMALL LARGE]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  RecoveryAppState state;
  CMainFrame frame(state);
  frame.show();
  QCoreApplication::processEvents();

  Run(frame, small);  // the first drawing lays out and paints the window for the first time
  double cpuPerTable[2] = {0, 0};
  double wallPerTable[2] = {0, 0};
  const int sizes[2] = {small, large};
  for (int i = 0; i < 2; ++i) {
    // The fastest of five runs: the machine's other work only ever adds time.
    Timing t = Run(frame, sizes[i]);
    Timing fastestWall = t;
    for (int k = 0; k < 4; ++k) {
      const Timing again = Run(frame, sizes[i]);
      if (again.drawCpu + again.collectCpu < t.drawCpu + t.collectCpu) t = again;
      if (again.drawSeconds + again.collectSeconds < fastestWall.drawSeconds + fastestWall.collectSeconds) {
        fastestWall = again;
      }
    }
    if (t.tablesSaved != static_cast<std::size_t>(sizes[i]) || t.items != 1 + 10 * static_cast<std::size_t>(sizes[i])) {
      std::fprintf(stderr, "the tree does not hold what was drawn (%zu items, %zu tables saved)\n", t.items,
                   t.tablesSaved);
      return 1;
    }
    const double n = sizes[i];
    cpuPerTable[i] = (t.drawCpu + t.collectCpu) / n;
    wallPerTable[i] = (fastestWall.drawSeconds + fastestWall.collectSeconds) / n;
    std::printf("tables: %d, items: %zu\n", sizes[i], t.items);
    std::printf("  draw: processor %.3f s, %.1f us per table; wall %.3f s, %.1f us per table\n", t.drawCpu,
                1e6 * t.drawCpu / n, fastestWall.drawSeconds, 1e6 * fastestWall.drawSeconds / n);
    std::printf("  collect checked: processor %.3f s, %.1f us per table; wall %.3f s, %.1f us per table\n",
                t.collectCpu, 1e6 * t.collectCpu / n, fastestWall.collectSeconds, 1e6 * fastestWall.collectSeconds / n);
  }
  std::printf("wall ratio: %.2f\n", wallPerTable[1] / wallPerTable[0]);
  std::printf("ratio: %.2f\n", cpuPerTable[1] / cpuPerTable[0]);
  return 0;
}
