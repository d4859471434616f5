// Lists a table into the record grid of the main window as a click on its item does (the
// listing worker, the user-interface thread running), and decodes the same rows to their
// display texts alone, in one run. Prints both times and, last, "ratio: X" (listing / texts
// alone) after the peak memory of the whole run, "peak_rss_mb: M" (the table's listed rows
// held by the grid included).
//   bench_listing [FILE [TABLE]]   (default: the fixture bench/bench-100k.mdb, table Orders)
#include <sys/resource.h>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/CMainFrame.h"
#include "base/Utf.h"
#include "catalog/QueryRow.h"
#include "reader/Mdb_Info.h"
#include "reader/RowCursor.h"
#include "support/Layers.h"

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

ReaderPtr OpenReader(const std::string& path) {
  ReaderPtr reader = AdoptReader(new Mdb_Info());
  if (!reader->OpenSourceFile(Utf8ToUtf16(path))) return nullptr;
  reader->SetDatabaseKey(0);
  if (!reader->ScanPages()) return nullptr;
  return reader;
}

// The definition page of the table the catalog (page 2) names so; 0 when none.
std::int32_t TablePage(MdbParent& reader, const std::u16string& name) {
  const std::int32_t nameColumn = reader.NameColumnIndex(2);
  const std::int32_t idColumn = reader.IdColumnIndex(2);
  if (nameColumn < 0 || idColumn < 0) return 0;
  for (RowCursor rows(reader, 2); rows.Next();) {
    if (rows.Deleted()) continue;
    const std::u16string text = reader.CellText(nameColumn, &rows.Cells(), rows.Page(), CellTextMode::Display);
    const std::u16string id = reader.CellText(idColumn, &rows.Cells(), rows.Page(), CellTextMode::Display);
    if (text == name) return ReadCellNumber(id);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : std::string(KESTRUNE_FIXTURES_DIR) + "/bench/bench-100k.mdb";
  const std::u16string table = argc > 2 ? Utf8ToUtf16(argv[2]) : u"Orders";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  // The display texts alone, live rows only, as the listing makes them.
  ReaderPtr alone = OpenReader(path);
  if (!alone) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::int32_t page = TablePage(*alone, table);
  if (page <= 0 || !alone->LoadTableDef(page)) {
    std::fprintf(stderr, "no table %s in %s\n", Utf16ToUtf8(table).c_str(), path.c_str());
    return 1;
  }
  std::size_t units = 0;
  long long decoded = 0;
  const auto textsStart = std::chrono::steady_clock::now();
  for (RowCursor rows(*alone, page); rows.Next();) {
    if (rows.Deleted()) continue;
    ++decoded;
    for (std::int32_t c = 0; c < alone->RowColumnCount(); ++c) {
      units += alone->CellText(c, &rows.Cells(), rows.Page(), CellTextMode::Display).size();
    }
  }
  const double textsSeconds = Seconds(std::chrono::steady_clock::now() - textsStart);
  alone.reset();

  // The listing a click starts, into the grid of a shown main window.
  RecoveryAppState state;
  CMainFrame frame(state);
  frame.show();
  QCoreApplication::processEvents();
  RecoveryFrame& recovery = frame.Recovery();
  recovery.ReplaceReader(OpenReader(path));
  if (!recovery.Reader()) return 1;
  state.m_formatGeneration = 4;
  state.m_showDeletedRecords = 0;
  // The table's item as the scan draws it, clicked.
  recovery.Objects().Reset();
  const ui::ItemHandle item = recovery.Objects().InsertTable(TableEntry{page, table}, {});
  const auto listStart = std::chrono::steady_clock::now();
  recovery.OnTreeItemClicked(0, static_cast<std::intptr_t>(item));
  while (recovery.WorkerExists())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // Reading a cell carries out what the grid still has queued: every row is in the model.
  const int listed = frame.Grid().RowCount();
  const std::u16string lastCell = listed > 0 ? frame.Grid().CellText(listed - 1, 0) : std::u16string();
  const double listSeconds = Seconds(std::chrono::steady_clock::now() - listStart);

  if (listed != decoded) {
    std::fprintf(stderr, "the grid holds %d rows, %lld were decoded\n", listed, decoded);
    return 1;
  }
  std::printf("rows: %d, text units: %zu\n", listed, units);
  std::printf("display texts alone: %.3f s\n", textsSeconds);
  std::printf("listed into the grid: %.3f s (%.0f rows/s)\n", listSeconds, listed / listSeconds);
  // What the process holds now, of files it maps (its libraries) and of its own memory.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0 || line.rfind("RssFile:", 0) == 0) std::printf("%s\n", line.c_str());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("last row's first cell: %s\n", Utf16ToUtf8(lastCell).c_str());
  std::printf("peak_rss_mb: %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("ratio: %.2f\n", listSeconds / textsSeconds);
  return 0;
}
