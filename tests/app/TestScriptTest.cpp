// The test script hook in this process: its steps reach the real widgets of the main window,
// the file settings dialog and Qt's file choosers as a user's clicks and keys would.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "app/CBrantelFileSettingsDlg.h"
#include "app/CMainFrame.h"
#include "app/TestScript.h"
#include "support/Layers.h"

namespace {

class TestScriptTest : public ::testing::Test {
 protected:
  // The comma operator calls TestApplication() before the frame is built from state. Members are
  // built in declaration order, so folder, state and dialog exist before the frame and outlive it.
  TestScriptTest() : frame((TestApplication(), state)) {
    frame.SetFileSettingsDialog(&dialog);
    frame.show();
    QCoreApplication::processEvents();
  }
  // The destructor clears the script variable and installs an address handler that records each
  // URL and reports success. A later test in this process starts from that state.
  ~TestScriptTest() override {
    qunsetenv("KESTRUNE_TEST_SCRIPT");
    SetAddressHandler([](const QUrl& url) {
      OpenedAddresses().push_back(url);
      return true;
    });
  }

  // Steps are written one per line. The file is closed, which flushes it, and the variable is set
  // before StartTestScript is called.
  void Start(const std::vector<std::string>& steps) {
    const std::string path = Path("script.txt");
    std::ofstream out(path, std::ios::binary);
    for (const std::string& step : steps) out << step << '\n';
    out.close();
    qputenv("KESTRUNE_TEST_SCRIPT", QByteArray::fromStdString(path));
    StartTestScript(frame);
  }
  std::string Path(const std::string& name) const {
    return folder.filePath(QString::fromStdString(name)).toStdString();
  }
  QString Caption() const { return frame.GetCaptionBar()->text(); }
  // Rows are read top to bottom, so the order of the vector is the order of the log.
  std::vector<QString> LogLines() const {
    std::vector<QString> lines;
    for (int row = 0; row < frame.GetLogList()->count(); ++row) lines.push_back(frame.GetLogList()->item(row)->text());
    return lines;
  }

  QTemporaryDir folder;
  RecoveryAppState state;
  CBrantelFileSettingsDlg dialog;
  CMainFrame frame;
};

// What the dialog's OK handler read.
struct Choices {
  // The result stays Cancel and the numbers stay -1 unless the OK handler runs.
  bool ran = false;
  FileSettingsDialog::Result result = FileSettingsDialog::Result::Cancel;
  QString path;
  int mode = -1;
  int version = -1;
  bool systemTables = false;
  bool deletedRecords = false;
};

// The dialog is queued with a zero-delay timer, so it runs inside the caller's PumpQtUntil loop
// after the script has started. The callback copies the running dialog's fields before EndOk
// closes it. The flag ran is set only once RunModal has returned.
void RunSettingsDialog(CBrantelFileSettingsDlg& dialog, Choices& choices) {
  QTimer::singleShot(0, [&] {
    choices.result = dialog.RunModal([&](FileSettingsDialog& running) {
      choices.path = QString::fromStdU16String(running.PathText());
      choices.mode = running.RecoveryModeSelection();
      choices.version = running.FileVersionSelection();
      choices.systemTables = running.ShowSystemTablesChecked();
      choices.deletedRecords = running.ShowDeletedRecordsChecked();
      running.EndOk();
    });
    choices.ran = true;
  });
}

// The path holds a two-byte and a four-byte UTF-8 sequence. It arrives as 'ü' and as one character
// beyond the BMP, which is a surrogate pair in the QString.
TEST_F(TestScriptTest, TypesIntoTheSettingsDialogAndPressesOk) {
  Start({
      "settings path /data/Lager 2019 \xC3\xBC \xF0\x9F\x98\x80.mdb",
      "settings mode Advanced Mode",
      "settings version Access 97",
      "settings check Show System Tables",
      "settings uncheck Show Deleted Records",
      "settings ok",
  });
  Choices choices;
  RunSettingsDialog(dialog, choices);
  ASSERT_TRUE(PumpQtUntil([&] { return choices.ran; }));
  EXPECT_EQ(choices.result, FileSettingsDialog::Result::Ok);
  EXPECT_EQ(choices.path,
            QStringLiteral("/data/Lager 2019 \u00fc ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(".mdb"));
  EXPECT_EQ(choices.mode, FileSettingsDialog::kAdvancedMode);
  EXPECT_EQ(choices.version, FileSettingsDialog::kAccess97);
  EXPECT_TRUE(choices.systemTables);
  EXPECT_FALSE(choices.deletedRecords);
}

TEST_F(TestScriptTest, AnswersTheBrowseChooserWithATypedPath) {
  const std::string file = Path("Shop.MDB");
  ASSERT_TRUE(QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly));
  // The text typed first is replaced by the file picked in the chooser that Browse opens.
  Start({"settings path typed first", "settings browse", "chooser " + file, "settings ok"});
  Choices choices;
  RunSettingsDialog(dialog, choices);
  ASSERT_TRUE(PumpQtUntil([&] { return choices.ran; }));
  EXPECT_EQ(choices.path, QString::fromStdString(file));
}

TEST_F(TestScriptTest, AnswersTheFolderChooser) {
  const std::string target = Path("Recovered data");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
  Start({"chooser " + target});
  bool ran = false;
  std::u16string chosen;
  QTimer::singleShot(0, [&] {
    // BrowseForFolder is called from the event loop, where the script's chooser step can answer
    // it.
    chosen = frame.Prompt().BrowseForFolder(u"Select folder");
    ran = true;
  });
  ASSERT_TRUE(PumpQtUntil([&] { return ran; }));
  EXPECT_EQ(QString::fromStdU16String(chosen), QString::fromStdString(target));
}

// The first save creates the file and the second replaces it. The third is cancelled after "answer
// no". The file therefore holds the log as it stood at the second save: the line about Umsätze and
// one saved line, while the list shows two. The final tree click marks the script's end.
TEST_F(TestScriptTest, SavesTheLogThroughTheChooserAndAnswersTheReplaceQuestion) {
  RecoveryFrame& recovery = frame.Recovery();
  recovery.Tree().InsertFirst(ui::kNoItem, u"Tables");
  recovery.LogLine(u"Ums\u00e4tze: 830 records");
  const std::string log = Path("run.txt");
  Start({
      "click Log",
      "chooser " + log,
      "wait-log Log for recovery process has been saved.",
      // The file exists now: the chooser asks before replacing it, answered Yes.
      "click Log",
      "chooser " + log,
      "wait-log Log for recovery process has been saved.",
      // Answered No: the chooser stays open until it is cancelled.
      "answer no",
      "click Log",
      "chooser " + log,
      "chooser-cancel",
      "tree-click Tables",
  });
  ASSERT_TRUE(PumpQtUntil([&] { return Caption() == QStringLiteral("Tables"); }));
  const QString saved = QStringLiteral("Log for recovery process has been saved.");
  EXPECT_EQ(LogLines(), (std::vector<QString>{QStringLiteral("Ums\u00e4tze: 830 records"), saved, saved}));
  QFile file(QString::fromStdString(log));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The file is read as UTF-16, two bytes per character. An odd trailing byte would be dropped.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  EXPECT_EQ(text, QStringLiteral("File generated by Varnholt software.\r\n\r\nUms\u00e4tze: 830 records\r\n") + saved +
                      QStringLiteral("\r\n"));
  EXPECT_EQ(state.IsProcessRunning(), 0);
}

// Orders and Customers are checked or unchecked inside the still-closed Tables branch. Clicking
// INDEXES selects the first child of Orders. The screenshot appearing marks the end of the script.
TEST_F(TestScriptTest, ClicksTreeLabelsAndCheckBoxesInsideClosedBranches) {
  ui::ObjectTree& tree = frame.Recovery().Tree();
  const ui::ItemHandle tables = tree.InsertFirst(ui::kNoItem, u"Tables");
  const ui::ItemHandle customers = tree.InsertFirst(tables, u"Customers");
  const ui::ItemHandle orders = tree.InsertFirst(tables, u"Orders");
  tree.InsertFirst(orders, u"INDEXES");
  Start({
      "tree-check Tables > Orders",
      "tree-check Tables > Customers",
      "tree-uncheck Tables > Customers",
      "tree-click Tables > Orders > INDEXES",
      "screenshot " + Path("tree.png"),
  });
  const QString picture = QString::fromStdString(Path("tree.png"));
  ASSERT_TRUE(PumpQtUntil([&] { return QFile::exists(picture); }));
  EXPECT_EQ(Caption(), QStringLiteral("INDEXES"));
  EXPECT_EQ(QImage(picture).size(), frame.size());
  EXPECT_TRUE(tree.IsChecked(orders));
  EXPECT_FALSE(tree.IsChecked(customers));
  EXPECT_EQ(tree.Selected(), tree.FirstChild(orders));
}

}  // namespace
