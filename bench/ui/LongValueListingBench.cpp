// Lists a table whose every row holds a large memo value into the record grid of the main
// window, as a click on its item does, and prints the process's peak resident memory and what
// the grid holds. The file is made by the run (every row refers to one long value, so the file
// stays small while each row carries the whole text). Run it with a few value sizes: the peak
// follows the rows, not the size of the values. Also times the grid's source of row texts making
// a row's cells again, as it does for each row the grid draws.
//   bench_long_value_listing [ROWS [MEMO_CHARACTERS]]   (default: 150 rows of 4,000,000)
#include <sys/resource.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/CMainFrame.h"
#include "base/Utf.h"
#include "controller/ListedRowTexts.h"
#include "controller/RecordListing.h"
#include "reader/Mdb_Info.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"
#include "support/writer/LargeMemoDatabase.h"

namespace {

long PeakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 150;
  const std::size_t characters = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4000000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  SyntheticDatabase db(4);
  const LargeMemoFile file = WriteLargeMemoFile(db, rows, characters);
  if (file.path.empty()) {
    std::fprintf(stderr, "the file could not be made\n");
    return 1;
  }
  RecoveryAppState state;
  CMainFrame frame(state);
  frame.show();
  QCoreApplication::processEvents();
  const long before = PeakKilobytes();

  RecoveryFrame& recovery = frame.Recovery();
  ReaderPtr reader = AdoptReader(new Mdb_Info());
  if (!reader->OpenSourceFile(base::Utf8ToUtf16(file.path)) || !reader->ScanPages()) return 1;
  recovery.ReplaceReader(std::move(reader));
  state.m_formatGeneration = 4;
  state.m_showDeletedRecords = 0;
  // The table's item as the scan draws it, clicked. Its definition follows the catalog (pages 2
  // and 3) and the long value's pages.
  const auto page = static_cast<std::int32_t>(4 + (characters * 2 + (4096 - 20) - 1) / (4096 - 20));
  recovery.Objects().Reset();
  const ui::ItemHandle item = recovery.Objects().InsertTable(TableEntry{page, u"Notes"}, {});
  const auto start = std::chrono::steady_clock::now();
  recovery.OnTreeItemClicked(0, static_cast<std::intptr_t>(item));
  while (recovery.WorkerExists())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::size_t held = 0;
  const int listed = frame.Grid().RowCount();
  for (int r = 0; r < listed; ++r) held += frame.Grid().CellText(r, 1).size();

  // The grid's source of row texts making every row's cells again, as it does for each row it
  // draws (the grid above keeps the rows it has drawn).
  double rowSeconds = 0;
  reader::MdbParent& listing = *recovery.Reader();
  if (listing.LoadTableDef(page)) {
    const auto texts = ListedRowTexts::Open(
        listing, page, ListedRowTexts::Layout{listing.RowColumnCount(), listing.RowColumnCount(), -1});
    std::vector<ui::RowPlace> places;
    for (reader::RowCursor cursor(listing, page); cursor.Next();)
      places.push_back({cursor.Page(), cursor.Slot(), false});
    const auto rowsStart = std::chrono::steady_clock::now();
    for (const ui::RowPlace& place : places) {
      if (texts) held += texts->RowCells(place).size() > 1 ? 0 : 1;
    }
    if (!places.empty()) {
      rowSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rowsStart).count() /
                   static_cast<double>(places.size());
    }
  }
  std::printf("rows: %d of %d, memo: %zu characters each (%.1f MB of text per row as UTF-16)\n", listed, rows,
              characters, characters * 2 / 1e6);
  std::printf("grid holds: %zu characters of memo text (%zu per cell at most)\n", held,
              RecordListing::kMaxCellText + 2);
  std::printf("listing: %.2f s\n", seconds);
  std::printf("a row's texts made again for the grid: %.3f ms\n", rowSeconds * 1000);
  std::printf("peak memory before the listing: %.1f MB\n", before / 1024.0);
  std::printf("peak memory: %.1f MB\n", PeakKilobytes() / 1024.0);
  return listed == rows ? 0 : 1;
}
