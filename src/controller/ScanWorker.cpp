#include "controller/ScanWorker.h"

#include "base/NumberText.h"
#include "catalog/CatalogLink.h"
#include "catalog/CatalogScan.h"
#include "controller/RecordListing.h"
#include "controller/RecoveryFrame.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"

namespace controller {

namespace {

constexpr char16_t kCompletedLine[] = u"Scanning process completed for the selected file.";
constexpr char16_t kStoppedLine[] = u"Scanning process was stopped before it completed.";
constexpr char16_t kOpenFailedLine[] = u"The selected file could not be opened for recovery.";
constexpr char16_t kNoTableEndLine[] = u"Scanning process ended: no table was found in the selected file.";

std::u16string Counted(std::size_t n, const char16_t* one, const char16_t* many) {
  return base::GroupedNumberText(n) + u" " + (n == 1 ? one : many);
}

std::size_t ChildCount(const ui::ObjectTree& tree, ui::ItemHandle parent) {
  if (parent == ui::kNoItem) return 0;
  std::size_t n = 0;
  for (ui::ItemHandle item = tree.FirstChild(parent); item != ui::kNoItem; item = tree.NextSibling(item)) ++n;
  return n;
}

// The catalog reports through the frame: its stop request, the progress control and the log.
class FrameCatalogLink : public catalog::CatalogLink {
 public:
  explicit FrameCatalogLink(RecoveryFrame& frame) : m_frame(frame) {}
  bool StopRequested() const override { return m_frame.StopRequested(); }
  void SetProgressPos(std::uint32_t pos) override { m_frame.Progress().SetPos(pos); }
  void SetProgressRange(std::uint32_t low, std::uint32_t high) override { m_frame.Progress().SetRange(low, high); }
  void LogLine(const std::u16string& line) override { m_frame.LogLine(line); }

 private:
  RecoveryFrame& m_frame;
};

}  // namespace

void ScanWorker::ReportOpenFailure() {
  m_frame.Objects().Clear();
  m_frame.ForgetScan();
  m_frame.SetProcessRunning(0);
  m_frame.Progress().Show(false);
  m_frame.LogLine(kOpenFailedLine);
  m_frame.MessageBox(kOpenFailedLine);
}

void ScanWorker::Run() {
  RecoveryFrame& f = m_frame;
  const RecoverySettings settings = f.App();
  reader::MdbParent* reader = f.Reader();
  // The settings dialog hands the new reader the file it opened; a reader without one opens it.
  if (reader == nullptr || (!reader->HasSource() && !reader->OpenSourceFile(settings.m_sourcePath))) {
    ReportOpenFailure();
    return;
  }
  reader->SetProgressSink(&f);
  reader->SetFrame(&f);
  reader->SetDeletedRowsWanted(settings.m_showDeletedRecords == 1);

  const ui::ItemHandle tablesRoot = f.Objects().Reset();
  RecordListing(f).ResetRecordGrid();
  f.ForgetScan();

  f.LogLine(settings.m_recoveryMode == 1 ? u"Standard Mode selected to scan the corrupt file."
                                         : u"Advanced Mode selected to scan the corrupt file.");
  if (const std::u16string_view version = reader::FileVersionName(settings.m_formatGeneration); !version.empty()) {
    f.LogLine(u"File version \"" + std::u16string(version) + u"\" is selected.");
  }
  if (settings.m_showSystemTables == 1) f.LogLine(u"User has selected \"Show system Tables\" option.");
  if (settings.m_showDeletedRecords == 1) f.LogLine(u"User has selected \"Deleted records\" option.");

  FrameCatalogLink link(f);
  catalog::CatalogOptions options;
  options.advancedMode = settings.m_recoveryMode == 2;
  options.showSystemTables = settings.m_showSystemTables != 0;
  catalog::CatalogScan scan = ReadCatalog(*reader, link, options);
  f.Objects().Draw(scan.catalog);
  const std::size_t definitions = scan.definitions;
  const std::size_t unnamed = scan.unnamedDefinitions;
  f.TakeScan(std::move(scan.census), std::move(scan.catalog));
  if (reader->ReadUpToLimit()) {
    f.LogLine(u"The file is larger than the largest file its format can address (" +
              base::GroupedNumberText(reader->AddressableLength()) + u" bytes): it is read up to there.");
  }

  f.ShowStatusText(settings.m_sourcePath);
  f.SendProgressRange(0, 100);
  f.SendProgressPos(100);
  const bool stopped = f.StopRequested();
  // What the scan found, and where a table it could not name may still be found.
  const std::size_t tablesFound = f.TableEntries().size();
  f.LogLine(u"Found " + Counted(tablesFound, u"table", u"tables") + u", " +
            Counted(ChildCount(f.Tree(), f.QueriesRoot()), u"saved query", u"saved queries") + u" and " +
            Counted(f.RelationshipItems().size(), u"relationship", u"relationships") + u".");
  if (tablesFound == 0 && (definitions == 0 || options.advancedMode)) {
    f.LogLine(u"No table definition was found in the file.");
  } else if (tablesFound == 0) {
    f.LogLine(
        u"No table was found through the file's catalog; Advanced Mode lists every table definition in the file (" +
        base::GroupedNumberText(definitions) + u" found).");
  } else if (unnamed > 0) {
    f.LogLine(Counted(unnamed, u"table definition", u"table definitions") + u" in the file " +
              (unnamed == 1 ? u"is" : u"are") + u" named by no catalog row; Advanced Mode lists " +
              (unnamed == 1 ? u"it." : u"them."));
  }
  f.SetProcessRunning(0);
  f.Progress().Show(false);
  const char16_t* end = stopped ? kStoppedLine : tablesFound == 0 ? kNoTableEndLine : kCompletedLine;
  f.LogLine(end);
  f.Tree().Expand(tablesRoot);
  f.MessageBox(end);
}

}  // namespace controller
