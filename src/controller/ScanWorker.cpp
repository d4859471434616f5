#include "controller/ScanWorker.h"

#include "controller/QueryRowLoader.h"
#include "controller/RecordListing.h"
#include "controller/RecoveryFrame.h"
#include "controller/RelationshipListing.h"
#include "controller/SavedQueryListing.h"
#include "controller/TableDiscovery.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"

namespace {

constexpr char16_t kCompletedLine[] = u"Scanning process completed for the selected file.";
constexpr char16_t kStoppedLine[] = u"Scanning process was stopped before it completed.";
constexpr char16_t kOpenFailedLine[] = u"The selected file could not be opened for recovery.";

}  // namespace

void ScanWorker::ReportOpenFailure() {
  m_frame.ReleaseTreeItemData();
  m_frame.m_objectTree->DeleteAll();
  m_frame.m_tablesRoot = ui::kNoItem;
  m_frame.m_tableEntries.clear();
  m_frame.m_scannedTableDefPages.reset();
  m_frame.SetProcessRunning(0);
  m_frame.m_progress->Show(false);
  m_frame.LogLine(kOpenFailedLine);
  m_frame.MessageBox(kOpenFailedLine);
}

void ScanWorker::Run() {
  RecoveryFrame& f = m_frame;
  const RecoverySettings settings = f.m_app;
  MdbParent* reader = f.m_reader.get();
  // The settings dialog hands the new reader the file it opened; a reader without one opens it.
  if (reader == nullptr || (!reader->HasSource() && !reader->OpenSourceFile(settings.m_sourcePath))) {
    ReportOpenFailure();
    return;
  }
  reader->SetProgressSink(&f);
  reader->SetFrame(&f);

  f.ReleaseTreeItemData();
  f.m_objectTree->DeleteAll();
  f.m_tablesRoot = f.m_objectTree->InsertFirst(ui::kNoItem, u"Tables");
  RecordListing(f).ResetRecordGrid();
  f.m_scannedTableDefPages.reset();
  f.m_tableEntries.clear();
  f.m_queriesTablePage = 0;

  f.LogLine(settings.m_recoveryMode == 1 ? u"Standard Mode selected to scan the corrupt file."
                                         : u"Advanced Mode selected to scan the corrupt file.");
  if (const std::u16string_view version = FileVersionName(settings.m_formatGeneration); !version.empty()) {
    f.LogLine(u"File version \"" + std::u16string(version) + u"\" is selected.");
  }
  if (settings.m_showSystemTables == 1) f.LogLine(u"User has selected \"Show system Tables\" option.");
  if (settings.m_showDeletedRecords == 1) f.LogLine(u"User has selected \"Deleted records\" option.");

  TableDiscovery tables(f);
  if (settings.m_recoveryMode == 2) {
    tables.ListTablesFromDefinitionPages();
  } else {
    tables.SearchCatalogTable();
    tables.ListTablesFromCatalog();
  }
  f.LogLine(u"Listing Queries...");
  SavedQueryListing(f).ListQueries();
  QueryRowLoader(f).LoadQueryRows();
  f.LogLine(u"Listing relationships...");
  RelationshipListing(f).ListRelationships();

  f.ShowStatusText(settings.m_sourcePath);
  f.SendProgressRange(0, 100);
  f.SendProgressPos(100);
  const bool stopped = f.StopRequested();
  f.SetProcessRunning(0);
  f.m_progress->Show(false);
  const char16_t* end = stopped ? kStoppedLine : kCompletedLine;
  f.LogLine(end);
  f.m_objectTree->Expand(f.m_tablesRoot);
  f.MessageBox(end);
}
