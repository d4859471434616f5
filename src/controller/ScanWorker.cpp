#include "controller/ScanWorker.h"

#include "controller/QueryRowLoader.h"
#include "controller/RecordListing.h"
#include "controller/RecoveryFrame.h"
#include "controller/RelationshipListing.h"
#include "controller/SavedQueryListing.h"
#include "controller/TableDiscovery.h"
#include "reader/DamageSink.h"
#include "reader/MdbParent.h"

namespace {

constexpr char16_t kCompletedLine[] = u"Scanning process completed for the selected file.";
constexpr char16_t kStoppedLine[] = u"Scanning process was stopped before it completed.";
constexpr char16_t kOpenFailedLine[] = u"The selected file could not be opened for recovery.";
constexpr char16_t kNoTableEndLine[] = u"Scanning process ended: no table was found in the selected file.";

std::u16string Counted(std::size_t n, const char16_t* one, const char16_t* many) {
  return GroupedNumber(static_cast<std::int64_t>(n)) + u" " + (n == 1 ? one : many);
}

std::size_t ChildCount(const ui::ObjectTree& tree, ui::ItemHandle parent) {
  if (parent == ui::kNoItem) return 0;
  std::size_t n = 0;
  for (ui::ItemHandle item = tree.FirstChild(parent); item != ui::kNoItem; item = tree.NextSibling(item)) ++n;
  return n;
}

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
  reader->SetDeletedRowsWanted(settings.m_showDeletedRecords == 1);

  f.ReleaseTreeItemData();
  f.m_objectTree->DeleteAll();
  f.m_tablesRoot = f.m_objectTree->InsertFirst(ui::kNoItem, u"Tables");
  RecordListing(f).ResetRecordGrid();
  f.m_scannedTableDefPages.reset();
  f.m_tableEntries.clear();
  f.m_queriesTablePage = 0;

  f.LogLine(settings.m_recoveryMode == 1 ? u"Standard Mode selected to scan the corrupt file."
                                         : u"Advanced Mode selected to scan the corrupt file.");
  if (settings.m_formatGeneration == 3) f.LogLine(u"File version \"Access 97\" is selected.");
  if (settings.m_formatGeneration == 4) f.LogLine(u"File version \"Access(2000-2010)\" is selected.");
  if (settings.m_showSystemTables == 1) f.LogLine(u"User has selected \"Show system Tables\" option.");
  if (settings.m_showDeletedRecords == 1) f.LogLine(u"User has selected \"Deleted records\" option.");

  TableDiscovery tables(f);
  if (settings.m_recoveryMode == 2) {
    tables.ListTablesFromDefinitionPages();
  } else {
    tables.SearchCatalogTable();
    tables.ListTablesFromCatalog();
  }
  if (reader->ReadUpToLimit()) {
    f.LogLine(u"The file is larger than the largest file its format can address (" +
              GroupedNumber(static_cast<std::int64_t>(reader->AddressableLength())) +
              u" bytes): it is read up to there.");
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
  const std::size_t tablesFound = f.m_tableEntries.size();
  f.LogLine(u"Found " + Counted(tablesFound, u"table", u"tables") + u", " +
            Counted(ChildCount(*f.m_objectTree, f.m_queriesRoot), u"saved query", u"saved queries") + u" and " +
            Counted(f.m_relationshipItems.size(), u"relationship", u"relationships") + u".");
  const std::size_t definitions = tables.DefinitionCount();
  if (tablesFound == 0 && (definitions == 0 || settings.m_recoveryMode == 2)) {
    f.LogLine(u"No table definition was found in the file.");
  } else if (tablesFound == 0) {
    const std::u16string found = GroupedNumber(static_cast<std::int64_t>(definitions));
    f.LogLine(
        u"No table was found through the file's catalog; Advanced Mode lists every table definition in the file (" +
        found + u" found).");
  } else if (const std::size_t unnamed = tables.UnnamedDefinitionCount(); unnamed > 0) {
    f.LogLine(Counted(unnamed, u"table definition", u"table definitions") + u" in the file " +
              (unnamed == 1 ? u"is" : u"are") + u" named by no catalog row; Advanced Mode lists " +
              (unnamed == 1 ? u"it." : u"them."));
  }
  f.SetProcessRunning(0);
  f.m_progress->Show(false);
  const char16_t* end = stopped ? kStoppedLine : tablesFound == 0 ? kNoTableEndLine : kCompletedLine;
  f.LogLine(end);
  f.m_objectTree->Expand(f.m_tablesRoot);
  f.MessageBox(end);
}
