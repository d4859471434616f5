// Draws the program's windows offscreen and saves them as PNG pictures into a folder:
//   kestrune_screenshot FOLDER
// scan.png, main-window.png and query-sql.png (the main window at 1280 x 800 after a scan of the
// fixture nwind.mdb, then with the rows of its table Orders in the grid, then with the statement
// of its saved query "Ten Most Expensive Products"), save-end.png (the end of a save of every
// object, its message box over the window), settings-dialog.png (the file settings dialog as
// Open shows it) and about-dialog.png (the About dialog). Message boxes answer themselves
// (KESTRUNE_TEST_PROMPTS), but for the save's last one, which is drawn.
//
// The fixture is read from a copy in the Documents folder of a home, as a user keeps the file:
// /home/user/Documents when that can be made, else this user's own; the save goes into the same
// folder. What the run made there is removed at its end.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CBrantelAboutDlg.h"
#include "app/CBrantelFileSettingsDlg.h"
#include "app/CMainFrame.h"
#include "support/Layers.h"
#include "support/ui/FakeFileSettingsDialog.h"

namespace {

// A Documents folder of a home, made for the run where it is missing; what the run made in it
// goes with the object (folders only when they are empty then).
class HomeDocuments {
 public:
  HomeDocuments() {
    for (const QString& candidate :
         {QStringLiteral("/home/user/Documents"), QDir::homePath() + QStringLiteral("/Documents")}) {
      std::vector<QString> made;
      for (QString folder = candidate; !QDir(folder).exists(); folder = QFileInfo(folder).path())
        made.push_back(folder);
      if (!QDir().mkpath(candidate)) continue;
      m_folder = candidate;
      m_made = made;  // deepest first
      return;
    }
  }
  ~HomeDocuments() {
    for (const QString& path : m_paths) {
      if (QFileInfo(path).isDir()) {
        QDir(path).removeRecursively();
      } else {
        QFile::remove(path);
      }
    }
    for (const QString& folder : m_made) QDir().rmdir(folder);
  }
  const QString& Folder() const { return m_folder; }
  // Path of name in the folder, removed at the end.
  QString Keep(const QString& name) {
    m_paths.push_back(QDir(m_folder).filePath(name));
    return m_paths.back();
  }

 private:
  QString m_folder;
  std::vector<QString> m_made;
  std::vector<QString> m_paths;
};

// The window after a real scan of a fixture file: Open, the settings dialog's choices, the scan
// worker until it has ended.
bool ScanFixture(CMainFrame& frame, const QString& path) {
  FakeFileSettingsDialog dialog;
  DialogChoice choice;
  choice.path = path.toStdU16String();
  dialog.QueueRun({choice});
  frame.SetFileSettingsDialog(&dialog);
  RecoveryFrame& recovery = frame.Recovery();
  recovery.OnCommand(ui::ID_OPEN_FILE);
  while (recovery.WorkerExists()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  frame.SetFileSettingsDialog(nullptr);
  if (recovery.TableEntries().empty()) {
    std::fprintf(stderr, "the scan of %s listed no table\n", qPrintable(path));
    return false;
  }
  return true;
}

// The first item under parent with the text; kNoItem when there is none.
ui::ItemHandle FindChild(ui::ObjectTree& tree, ui::ItemHandle parent, const std::u16string& text) {
  for (ui::ItemHandle item = tree.FirstChild(parent); item != ui::kNoItem; item = tree.NextSibling(item)) {
    if (tree.ItemText(item) == text) return item;
  }
  return ui::kNoItem;
}

// A click on a table's label, as the user makes it, and its listing until the worker has ended.
bool PreviewTable(CMainFrame& frame, const std::u16string& name) {
  ui::ObjectTree& tree = frame.Tree();
  const ui::ItemHandle table = FindChild(tree, FindChild(tree, ui::kNoItem, u"Tables"), name);
  if (table == ui::kNoItem) return false;
  tree.Select(table);
  RecoveryFrame& recovery = frame.Recovery();
  recovery.OnTreeLabelClicked(ui::kHitOnItemLabel, table);
  while (recovery.WorkerExists()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return frame.Grid().RowCount() > 0;
}

bool Save(const QPixmap& shot, const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  if (shot.isNull() || !shot.save(path, "PNG")) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// The main window as it is now, after its pending changes have been drawn.
bool Grab(CMainFrame& frame, const QString& folder, const char* name) {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  frame.GridControl().Drain();
  QCoreApplication::processEvents();
  const QPixmap shot = frame.grab();
  if (shot.size() != QSize(1280, 800)) {
    std::fprintf(stderr, "the main window is not 1280 x 800\n");
    return false;
  }
  return Save(shot, folder, name);
}

// A click on a saved query's label.
bool PreviewQuery(CMainFrame& frame, const std::u16string& name) {
  ui::ObjectTree& tree = frame.Tree();
  const ui::ItemHandle query = FindChild(tree, FindChild(tree, ui::kNoItem, u"QUERIES"), name);
  if (query == ui::kNoItem) return false;
  tree.Expand(FindChild(tree, ui::kNoItem, u"QUERIES"));
  tree.Select(query);
  frame.Recovery().OnTreeLabelClicked(ui::kHitOnItemLabel, query);
  return !frame.SqlText().Text().empty();
}

// The save of every object into the Documents folder: its folder chooser answered, its last
// message box drawn over the window (the box of a real run shows where the window is).
bool SaveEndShot(CMainFrame& frame, HomeDocuments& home, const QString& folder) {
  for (ui::ItemHandle root = frame.Tree().FirstChild(ui::kNoItem); root != ui::kNoItem;
       root = frame.Tree().NextSibling(root)) {
    frame.Tree().SetChecked(root, true);
  }
  home.Keep(QStringLiteral("NWIND.MDB"));  // the repaired database's folder
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  qunsetenv("KESTRUNE_TEST_PROMPTS");
  bool saved = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      if (!name || !buttons || buttons->buttons().isEmpty()) return;
      name->setText(home.Folder());
      for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      frame.GridControl().Drain();
      QPixmap shot = frame.grab();
      const QPixmap message = box->grab();
      QPainter painter(&shot);
      const QPoint at((shot.width() - message.width()) / 2, (shot.height() - message.height()) / 2);
      painter.fillRect(QRect(at, message.size()).adjusted(-1, -1, 1, 1), QColor(0x80, 0x80, 0x80));
      painter.drawPixmap(at, message);
      painter.end();
      saved = Save(shot, folder, "save-end.png");
      if (!box->buttons().isEmpty()) box->buttons().front()->click();
    }
  });
  answer.start(50);
  RecoveryFrame& recovery = frame.Recovery();
  recovery.OnCommand(ui::ID_SAVE_DATA);
  while (recovery.WorkerExists() || !saved) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!recovery.WorkerExists() && !saved && !QApplication::activeModalWidget()) break;
  }
  qputenv("KESTRUNE_TEST_PROMPTS", "yes");
  if (!saved) std::fprintf(stderr, "the save's end was not drawn\n");
  return saved;
}

// The main window at each step of a recovery: after the scan, with a table's rows, with a saved
// query's statement, at the end of a save.
bool MainWindowShots(const QString& folder) {
  HomeDocuments home;
  if (home.Folder().isEmpty()) {
    std::fprintf(stderr, "no Documents folder could be made\n");
    return false;
  }
  const QString fixture = home.Keep(QStringLiteral("nwind.mdb"));
  if (!QFile::copy(QDir(QStringLiteral(KESTRUNE_FIXTURES_DIR)).absoluteFilePath(QStringLiteral("jet3/nwind.mdb")),
                   fixture)) {
    std::fprintf(stderr, "the fixture could not be copied to %s\n", qPrintable(fixture));
    return false;
  }
  RecoveryAppState state;
  CMainFrame frame(state);
  frame.resize(1280, 800);
  frame.show();
  if (!ScanFixture(frame, fixture) || !Grab(frame, folder, "scan.png")) return false;
  if (!PreviewTable(frame, u"Orders")) {
    std::fprintf(stderr, "the table Orders listed no rows\n");
    return false;
  }
  if (!Grab(frame, folder, "main-window.png")) return false;
  if (!PreviewQuery(frame, u"Ten Most Expensive Products")) {
    std::fprintf(stderr, "the query showed no statement\n");
    return false;
  }
  if (!Grab(frame, folder, "query-sql.png")) return false;
  return SaveEndShot(frame, home, folder);
}

bool SettingsDialogShot(const QString& folder) {
  CBrantelFileSettingsDlg dialog;
  QPixmap shot;
  QTimer::singleShot(0, [&] {
    dialog.PathEdit()->setText(QStringLiteral("/home/user/Documents/nwind.mdb"));
    QCoreApplication::processEvents();
    shot = dialog.Window()->grab();
    dialog.Window()->reject();
  });
  dialog.RunModal([](FileSettingsDialog&) {});
  return Save(shot, folder, "settings-dialog.png");
}

bool AboutDialogShot(const QString& folder) {
  CBrantelAboutDlg dialog(nullptr);
  dialog.show();
  QCoreApplication::processEvents();
  return Save(dialog.grab(), folder, "about-dialog.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KESTRUNE_TEST_PROMPTS")) qputenv("KESTRUNE_TEST_PROMPTS", "yes");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool saved = MainWindowShots(folder) && SettingsDialogShot(folder) && AboutDialogShot(folder);
  return saved ? 0 : 1;
}
