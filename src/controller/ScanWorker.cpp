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

// The names of a list, quoted, the first few of them.
std::u16string NameList(const std::vector<std::u16string>& names) {
  constexpr std::size_t kNamed = 10;
  std::u16string text;
  for (std::size_t k = 0; k < names.size() && k < kNamed; ++k) {
    if (k > 0) text += u", ";
    text += u"\"" + names[k] + u"\"";
  }
  if (names.size() > kNamed) text += u", ...";
  return text;
}

// The version line of the options: the version chosen, or, where Auto Detect found the header
// damaged, that the pages told it.
std::u16string VersionLine(const RecoverySettings& settings) {
  const std::u16string version(reader::FileVersionName(settings.m_formatGeneration));
  if (version.empty()) return {};
  if (!settings.m_versionFromPages) return u"File version \"" + version + u"\" is selected.";
  if (settings.m_bytesBeforeFirstPage > 0) {
    return u"The file does not start with its header (" + base::GroupedNumberText(settings.m_bytesBeforeFirstPage) +
           u" bytes lie before its first page); the version was read from its pages: " + version + u".";
  }
  return u"The file's header is damaged; the version was read from its pages: " + version + u".";
}

// Why the file is no longer the one the census read, or was cut short while the scan read it;
// empty while it is the same.
std::u16string ScanChange(const reader::MdbParent& reader) {
  if (reader.SourceLength() != reader.FileLength()) return reader.SourceChange();
  if (!reader.SourceChange().empty()) return u"the damaged file was changed by another program while it was scanned.";
  if (reader.ShortReads() > 0) {
    return base::GroupedNumberText(reader.ShortReads()) +
           u" page reads of the damaged file came back short: the file was cut short while it was scanned.";
  }
  return {};
}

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
  if (const std::u16string version = VersionLine(settings); !version.empty()) f.LogLine(version);
  if (settings.m_showSystemTables == 1) f.LogLine(u"User has selected \"Show system Tables\" option.");
  if (settings.m_showDeletedRecords == 1) f.LogLine(u"User has selected \"Deleted records\" option.");

  FrameCatalogLink link(f);
  catalog::CatalogOptions options;
  options.advancedMode = settings.m_recoveryMode == 2;
  options.showSystemTables = settings.m_showSystemTables != 0;
  catalog::CatalogScan scan = ReadCatalog(*reader, link, options);
  f.Objects().Draw(scan.catalog);
  const std::size_t definitions = scan.definitions;
  const std::vector<std::u16string> unnamed = scan.unnamedDefinitions;
  f.TakeScan(std::move(scan.census), std::move(scan.catalog));
  if (reader->ReadUpToLimit()) {
    f.LogLine(u"The file is larger than the largest file its format can address (" +
              base::GroupedNumberText(reader->AddressableLength()) + u" bytes): it is read up to there.");
  }

  f.ShowStatusText(settings.m_sourcePath);
  f.SendProgressRange(0, 100);
  f.SendProgressPos(100);
  const bool stopped = f.StopRequested();

  // What the file says it held that did not come back, each named with why.
  if (scan.cutShort) {
    // Page numbers are written as the other lines name pages ("Table 1234", "page 1234").
    f.LogLine(u"The file ends at page " + base::NumberText(scan.cutShort->lastPage) + u"; it names pages up to " +
              base::NumberText(scan.cutShort->highestNamed) + u": it was cut short.");
  }
  for (const std::u16string& line : scan.systemTableDamage) f.LogLine(line);
  const std::vector<catalog::CatalogLoss>& losses = f.CurrentCatalog().losses;
  std::vector<std::u16string> lostTables;
  std::vector<std::u16string> lostQueries;
  for (const catalog::CatalogLoss& loss : losses) {
    if (loss.kind == catalog::CatalogLoss::Kind::Table) {
      f.LogLine(u"Table \"" + loss.name + u"\" could not be read: " + loss.why + u"; its rows are lost.");
      lostTables.push_back(loss.name);
    } else {
      f.LogLine(u"Saved query \"" + loss.name + u"\" could not be read: " + loss.why + u".");
      lostQueries.push_back(loss.name);
    }
  }

  // What the scan found, what it could not read, and where a table it could not name may still
  // be found.
  const std::size_t tablesFound = f.TableEntries().size();
  f.LogLine(u"Found " + Counted(tablesFound, u"table", u"tables") + u", " +
            Counted(ChildCount(f.Tree(), f.QueriesRoot()), u"saved query", u"saved queries") + u" and " +
            Counted(f.RelationshipItems().size(), u"relationship", u"relationships") + u".");
  if (!lostTables.empty()) {
    f.LogLine(Counted(lostTables.size(), u"more table that the catalog names", u"more tables that the catalog names") +
              u" could not be read: " + NameList(lostTables) + u".");
  }
  if (!lostQueries.empty()) {
    f.LogLine(base::GroupedNumberText(lostQueries.size()) + u" of the saved queries could not be read: " +
              NameList(lostQueries) + u".");
  }
  // A catalog that was read, names every definition of the file and names no table that is lost
  // lists every table the database holds.
  const bool holdsNoUserTable = tablesFound == 0 && !options.advancedMode && scan.catalogRead && unnamed.empty() &&
                                lostTables.empty() && !stopped;
  if (tablesFound == 0 && (definitions == 0 || options.advancedMode)) {
    f.LogLine(u"No table definition was found in the file.");
  } else if (holdsNoUserTable) {
    f.LogLine(u"The database holds no user table.");
  } else if (!unnamed.empty()) {
    // Their catalog rows are lost: they are listed by their definitions' pages, as Advanced Mode
    // lists every table.
    f.LogLine((scan.catalogRead ? Counted(unnamed.size(), u"table definition", u"table definitions") +
                                      u" in the file " + (unnamed.size() == 1 ? u"is" : u"are") +
                                      u" named by no catalog row; listed as "
                                : u"No table was found through the file's catalog; every table definition in the "
                                  u"file is listed: ") +
              NameList(unnamed) + u".");
  }

  // The file changed or was cut while it was read: what is listed may be cut short or mixed.
  const std::u16string change = ScanChange(*reader);
  f.SetProcessRunning(0);
  f.Progress().Show(false);
  std::u16string end;
  if (!change.empty()) {
    end = u"Scanning process incomplete: " + change + u" What is listed may be incomplete; open the file again.";
  } else if (stopped) {
    end = kStoppedLine;
  } else if (tablesFound == 0 && !holdsNoUserTable) {
    end = kNoTableEndLine;
  } else {
    end = kCompletedLine;
  }
  f.LogLine(end);
  f.Tree().Expand(tablesRoot);
  f.MessageBox(end, ui::MessageButtons::Ok, change.empty() ? ui::MessageIcon::Information : ui::MessageIcon::Warning);
}

}  // namespace controller
