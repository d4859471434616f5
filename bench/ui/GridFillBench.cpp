// Fills the record grid of the main window from a worker thread with 200,000 rows of 10 cells
// while the user-interface thread runs, a row at a time as the listing gives the grid the texts
// of its rows when it cannot give their places (AppendRow), and builds the same cell texts
// alone on a worker, in one run. Prints both times and, last, "ratio: X" (grid fill / texts
// alone).
//   bench_grid_fill [ROWS]
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/CMainFrame.h"
#include "support/Layers.h"

namespace {

constexpr int kColumns = 10;

// A cell's display text, as a listing makes it: a number, a name, a date, an amount.
std::u16string CellText(int row, int column) {
  char buffer[64];
  switch (column % 4) {
    case 0: std::snprintf(buffer, sizeof buffer, "%d", 10000 + row); break;
    case 1: std::snprintf(buffer, sizeof buffer, "Customer %d-%d", row % 997, column); break;
    case 2: std::snprintf(buffer, sizeof buffer, "%02d/%02d/19%02d", 1 + row % 12, 1 + row % 28, row % 100); break;
    default: std::snprintf(buffer, sizeof buffer, "%d.%02d", row % 5000, (row * column) % 100); break;
  }
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  // The cell texts alone.
  std::size_t units = 0;
  const auto textsStart = std::chrono::steady_clock::now();
  std::thread texts([&] {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < kColumns; ++c) units += CellText(r, c).size();
    }
  });
  texts.join();
  const double textsSeconds = Seconds(std::chrono::steady_clock::now() - textsStart);

  // The same texts into the grid of a shown main window.
  RecoveryAppState state;
  CMainFrame frame(state);
  frame.show();
  frame.Grid().Show(true);
  frame.SqlText().Show(false);
  for (int c = 0; c < kColumns; ++c) frame.Grid().InsertColumn(c, u"Column", 120);
  QCoreApplication::processEvents();

  RecoveryFrame& recovery = frame.Recovery();
  std::u16string last;
  recovery.SetProcessRunning(1);
  const auto fillStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point fillEnd;
  recovery.StartWorker([&] {
    ui::RecordGrid& grid = recovery.Grid();
    std::vector<std::u16string> cells(kColumns);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < kColumns; ++c) cells[static_cast<std::size_t>(c)] = CellText(r, c);
      grid.AppendRow(cells, false);
    }
    last = grid.CellText(rows - 1, kColumns - 1);  // waits until every row is in the grid
    fillEnd = std::chrono::steady_clock::now();
    recovery.SetProcessRunning(0);
  });
  while (recovery.WorkerExists())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const double fillSeconds = Seconds(fillEnd - fillStart);

  if (frame.Grid().RowCount() != rows || last != CellText(rows - 1, kColumns - 1)) {
    std::fprintf(stderr, "the grid does not hold what was listed\n");
    return 1;
  }
  std::printf("rows: %d, cells: %d, text units: %zu\n", rows, rows * kColumns, units);
  std::printf("cell texts alone: %.3f s\n", textsSeconds);
  std::printf("grid filled from a worker: %.3f s\n", fillSeconds);
  std::printf("ratio: %.2f\n", fillSeconds / textsSeconds);
  return 0;
}
