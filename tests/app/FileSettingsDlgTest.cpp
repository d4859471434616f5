// The file settings dialog on the offscreen platform: its defaults, or the choices it is given,
// on every run, its lists, its keys, its info buttons, the browse button, and how OK, Cancel
// and the window's close end a run.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "app/CBrantelFileSettingsDlg.h"
#include "app/FileFilters.h"
#include "support/Layers.h"

namespace {

using Dlg = CBrantelFileSettingsDlg;

// What an OK handler saw, one entry per call.
struct Seen {
  // One entry per OK handler call: the path text, the two lists' positions and the two check
  // states as read at that moment.
  std::u16string path;
  int mode;
  int version;
  bool deleted;
  bool system;
};

// One dialog object serves every run of a test, so a test can show what a run keeps or loses from
// the one before.
class FileSettingsDlgTest : public ::testing::Test {
 protected:
  FileSettingsDlgTest() { TestApplication(); }

  // Runs the dialog; script runs once its window is up and must end the run. The handler
  // records what it reads and then does what onOk says.
  FileSettingsDialog::Result Run(const std::function<void()>& script,
                                 const std::function<void(FileSettingsDialog&)>& onOk = {}) {
    // RunModal blocks in its own loop, so the script is queued on a zero timer; an ASSERT here
    // only leaves the lambda, and the reject below still ends the run.
    QTimer::singleShot(0, [&] {
      ASSERT_NE(dialog.Window(), nullptr);
      script();
      // A script that failed half-way leaves the window open; close it.
      if (dialog.Window() && dialog.Window()->isVisible()) dialog.Window()->reject();
    });
    // The handler runs on each OK and does not end the run by itself; only onOk calling EndOk
    // does, otherwise Cancel or the close has to.
    return dialog.RunModal([&](FileSettingsDialog& d) {
      seen.push_back({d.PathText(), d.RecoveryModeSelection(), d.FileVersionSelection(), d.ShowDeletedRecordsChecked(),
                      d.ShowSystemTablesChecked()});
      if (onOk) onOk(d);
    });
  }

  static std::vector<QString> Entries(QComboBox* combo) {
    std::vector<QString> entries;
    for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i));
    return entries;
  }

  Dlg dialog;
  std::vector<Seen> seen;
};

// The first run changes every control and accepts, so the second run's checks prove a run drops
// the last run's state and starts from the defaults.
TEST_F(FileSettingsDlgTest, EveryRunStartsFromTheDefaults) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto result = Run(
        [&] {
          QDialog* window = dialog.Window();
          EXPECT_EQ(window->windowTitle(), QStringLiteral("Select File Path"));
          EXPECT_TRUE(window->isModal());
          EXPECT_TRUE(dialog.PathEdit()->text().isEmpty());
          EXPECT_EQ(dialog.ModeCombo()->currentIndex(), 0);
          EXPECT_EQ(dialog.ModeCombo()->currentText(), QStringLiteral("Standard Mode"));
          EXPECT_EQ(dialog.VersionCombo()->currentIndex(), 0);
          EXPECT_EQ(dialog.VersionCombo()->currentText(), QStringLiteral("Auto Detect"));
          EXPECT_FALSE(dialog.ShowSystemTablesCheck()->isChecked());
          EXPECT_TRUE(dialog.ShowDeletedRecordsCheck()->isChecked());
          EXPECT_EQ(dialog.ShowSystemTablesCheck()->text(), QStringLiteral("Show System Tables"));
          EXPECT_EQ(dialog.ShowDeletedRecordsCheck()->text(), QStringLiteral("Show Deleted Records"));
          EXPECT_EQ(dialog.BrowseButton()->text(), QStringLiteral("..."));
          EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
          EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancel"));
          EXPECT_TRUE(dialog.OkButton()->isDefault());
          // The focus starts on the first control, the path.
          EXPECT_EQ(window->focusWidget(), dialog.PathEdit());
          // The three labels, in the order findChildren reports them.
          std::vector<QString> texts;
          for (QLabel* label : window->findChildren<QLabel*>()) texts.push_back(label->text());
          EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Select file for recovery:"),
                                                 QStringLiteral("Select file version:"),
                                                 QStringLiteral("Select Recovery Mode:")}));
          ASSERT_EQ(window->findChildren<QGroupBox*>().size(), 1);
          EXPECT_EQ(window->findChildren<QGroupBox*>().front()->title(), QStringLiteral("File settings"));

          // Change everything, then accept.
          dialog.PathEdit()->setText(QStringLiteral("/data/shop.mdb"));
          dialog.ModeCombo()->setCurrentIndex(1);
          dialog.VersionCombo()->setCurrentIndex(2);
          dialog.ShowSystemTablesCheck()->setChecked(true);
          dialog.ShowDeletedRecordsCheck()->setChecked(false);
          QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        },
        [](FileSettingsDialog& d) { d.EndOk(); });
    EXPECT_EQ(result, FileSettingsDialog::Result::Ok);
    EXPECT_EQ(dialog.Window(), nullptr);
  }
  ASSERT_EQ(seen.size(), 2u);
  // seen[1] is the second run's entry, which starts from the same defaults as the first.
  EXPECT_EQ(seen[1].path, u"/data/shop.mdb");
  EXPECT_EQ(seen[1].mode, 1);
  EXPECT_EQ(seen[1].version, 2);
  EXPECT_FALSE(seen[1].deleted);
  EXPECT_TRUE(seen[1].system);
}

TEST_F(FileSettingsDlgTest, ARunStartsFromTheChoicesGiven) {
  // The Open command gives the loaded file's path and choices; every run starts from them.
  FileSettingsDialog::Choices given;
  // A non-ASCII character checks the path's round trip through QString.
  given.path = u"/data/shop \u00E4.mdb";
  given.mode = FileSettingsDialog::kAdvancedMode;
  given.version = FileSettingsDialog::kAccess97;
  given.showDeletedRecords = false;
  given.showSystemTables = true;
  dialog.SetInitialChoices(given);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Run([&] {
      EXPECT_EQ(dialog.PathEdit()->text().toStdU16String(), given.path);
      EXPECT_EQ(dialog.ModeCombo()->currentText(), QStringLiteral("Advanced Mode"));
      EXPECT_EQ(dialog.VersionCombo()->currentText(), QStringLiteral("Access 97"));
      EXPECT_FALSE(dialog.ShowDeletedRecordsCheck()->isChecked());
      EXPECT_TRUE(dialog.ShowSystemTablesCheck()->isChecked());
      // A change the user then cancels is not kept.
      dialog.ModeCombo()->setCurrentIndex(FileSettingsDialog::kStandardMode);
      dialog.PathEdit()->setText(QStringLiteral("/elsewhere.mdb"));
      QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
  }
  // Choices out of the lists' range start from the lists' defaults.
  given.mode = 7;
  given.version = -1;
  dialog.SetInitialChoices(given);
  Run([&] {
    EXPECT_EQ(dialog.ModeCombo()->currentIndex(), FileSettingsDialog::kStandardMode);
    EXPECT_EQ(dialog.VersionCombo()->currentIndex(), FileSettingsDialog::kAutoDetect);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  });
}

TEST_F(FileSettingsDlgTest, ListsKeepTheirOrderAndTheTabOrderFollowsTheLayout) {
  Run([&] {
    EXPECT_EQ(Entries(dialog.ModeCombo()),
              (std::vector<QString>{QStringLiteral("Standard Mode"), QStringLiteral("Advanced Mode")}));
    EXPECT_EQ(Entries(dialog.VersionCombo()),
              (std::vector<QString>{QStringLiteral("Auto Detect"), QStringLiteral("Access 97"),
                                    QStringLiteral("Access(2000-2010)")}));
    // The positions are what the OK handler reads.
    dialog.VersionCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.FileVersionSelection(), FileSettingsDialog::kAccess97);
    dialog.ModeCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.RecoveryModeSelection(), FileSettingsDialog::kAdvancedMode);

    // Top to bottom, left to right, starting at the path.
    EXPECT_TRUE(dialog.PathEdit()->hasFocus() || QApplication::focusWidget() == nullptr);
    const std::vector<QWidget*> order = {dialog.PathEdit(),
                                         dialog.BrowseButton(),
                                         dialog.ModeCombo(),
                                         dialog.InfoButton(Dlg::IDC_MODE_INFO),
                                         dialog.VersionCombo(),
                                         dialog.InfoButton(Dlg::IDC_VERSION_INFO),
                                         dialog.ShowSystemTablesCheck(),
                                         dialog.InfoButton(Dlg::IDC_SYSTEM_TABLES_INFO),
                                         dialog.ShowDeletedRecordsCheck(),
                                         dialog.InfoButton(Dlg::IDC_DELETED_RECORDS_INFO),
                                         dialog.OkButton(),
                                         dialog.CancelButton()};
    std::vector<QWidget*> tabbing;
    QWidget* widget = dialog.PathEdit();
    do {
      if (widget->focusPolicy() & Qt::TabFocus) tabbing.push_back(widget);
      widget = widget->nextInFocusChain();
    } while (widget != dialog.PathEdit() && tabbing.size() <= order.size());
    EXPECT_EQ(tabbing, order);
    dialog.CancelButton()->click();
  });
}

TEST_F(FileSettingsDlgTest, EnterPressesOkAndEscCancels) {
  // Enter from the path edit, or from another focused button, presses OK (the default button).
  for (const bool fromBrowse : {false, true}) {
    seen.clear();
    Run([&] {
      dialog.PathEdit()->setFocus();
      QTest::keyClicks(dialog.PathEdit(), QStringLiteral("/x.mdb"));
      // The cast gives both branches one type, as the conditional operator needs.
      QWidget* target = fromBrowse ? static_cast<QWidget*>(dialog.BrowseButton()) : dialog.PathEdit();
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Return);
      // With no onOk the handler leaves the run open, so Cancel ends it; one seen entry then means
      // Enter pressed OK exactly once.
      if (dialog.Window()) dialog.CancelButton()->click();
    });
    ASSERT_EQ(seen.size(), 1u) << fromBrowse;
    EXPECT_EQ(seen[0].path, u"/x.mdb");
  }
  // Esc cancels without running the OK handler.
  seen.clear();
  const auto result = Run([&] {
    dialog.PathEdit()->setFocus();
    QTest::keyClicks(dialog.PathEdit(), QStringLiteral("/y.mdb"));
    QTest::keyClick(dialog.PathEdit(), Qt::Key_Escape);
  });
  EXPECT_EQ(result, FileSettingsDialog::Result::Cancel);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FileSettingsDlgTest, InfoButtonsShowTheirHelpTexts) {
  struct Case {
    int id;
    const char* text;
  };
  const Case cases[] = {
      {Dlg::IDC_MODE_INFO,
       "Select Standard Mode to get data from MS Access file in case of minor corruption or Select Advanced mode if "
       "standard mode is not showing corrupt data."},
      {Dlg::IDC_VERSION_INFO,
       "Select \"Auto-Detect\" option if you do not know the version of selected MS Access file,select \"Access 97\" "
       "to treat selected MS Access file as Access 97(JET3) database or select \"Access(2000-2010) to treat selected "
       "MS Access file as Access(2000-2010)(JET4) database. "},
      {Dlg::IDC_SYSTEM_TABLES_INFO, "Select this option to show system tables data during recovery process."},
      {Dlg::IDC_DELETED_RECORDS_INFO, "Select this option to show Deleted records during recovery process."},
  };
  Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      // A missing button ASSERTs out of the script; Run's fallback reject then closes the window.
      QToolButton* button = dialog.InfoButton(c.id);
      ASSERT_NE(button, nullptr);
      EXPECT_FALSE(button->icon().isNull());
      EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.text));
      // Hovering shows the text.
      QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
      QApplication::sendEvent(button, &hover);
      EXPECT_TRUE(QToolTip::isVisible());
      EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.text));
      // Hidden so the next case's check cannot pass on the previous tooltip.
      QToolTip::hideText();
      // A click leaves the same text, and the dialog open.
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.text));
      EXPECT_TRUE(dialog.Window()->isVisible());
    }
    dialog.CancelButton()->click();
  });
  // The version text's five quotes, the last one never closed, and its blank at the end.
  const QString version = Dlg::HelpText(Dlg::IDC_VERSION_INFO);
  EXPECT_EQ(version.count(QLatin1Char('"')), 5);
  EXPECT_TRUE(version.endsWith(QStringLiteral(". ")));
  EXPECT_TRUE(version.contains(QStringLiteral("file,select")));
}

// The names in the browse dialog's file list once it has read the folder.
QStringList ListedNames(QFileDialog* browser) {
  // Relies on the widget-based file dialog's inner list named "listView"; if it is missing, or has
  // no model, the result is empty.
  auto* list = browser->findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  if (!list || !list->model()) return names;
  const QModelIndex root = list->rootIndex();
  for (int row = 0; row < list->model()->rowCount(root); ++row) {
    names << list->model()->index(row, 0, root).data().toString();
  }
  // Sorting makes the check independent of read order; the sort is case-sensitive, so upper-case
  // names come first.
  names.sort();
  return names;
}

TEST_F(FileSettingsDlgTest, BrowseFindsAccessFilesInAnyCaseAndFillsThePath) {
  QTemporaryDir folder;
  // Matches in lower, upper and mixed case, a text file, an extension followed by more, a longer
  // extension and a bare name with no dot; only the first three may be listed.
  for (const char* name : {"a.mdb", "B.MDB", "c.AccDb", "d.txt", "e.mdb.bak", "f.accdbx", "mdb"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList listed;
  QStringList filters;
  QString shownFilter;
  Run([&] {
    dialog.PathEdit()->setText(QStringLiteral("/before.mdb"));
    // First the browser is cancelled: the path stays.
    QTimer::singleShot(0, [&] {
      if (auto* browser = ModalWindowAs<QFileDialog>()) browser->reject();
    });
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.PathEdit()->text(), QStringLiteral("/before.mdb"));

    // Then a file is chosen.
    QTimer::singleShot(0, [&] {
      auto* browser = ModalWindowAs<QFileDialog>();
      if (!browser) return;
      EXPECT_EQ(browser->parentWidget(), dialog.Window());
      EXPECT_EQ(browser->fileMode(), QFileDialog::ExistingFile);
      EXPECT_EQ(browser->acceptMode(), QFileDialog::AcceptOpen);
      filters = browser->nameFilters();
      if (auto* types = browser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        shownFilter = types->currentText();
      browser->setDirectory(folder.path());
      // The folder is read in the background; events are pumped until at least three names are
      // listed or the given limit passes.
      PumpQtUntil([&] { return ListedNames(browser).size() >= 3; }, 20000);
      listed = ListedNames(browser);
      if (auto* name = browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(QStringLiteral("B.MDB"));
      }
      // Accepts as the dialog's own button would, taking the typed name in the chosen folder.
      static_cast<QDialog*>(browser)->accept();  // as the dialog's own button does
    });
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.PathEdit()->text(), folder.filePath(QStringLiteral("B.MDB")));
    // Browsing fills the path but never calls the OK handler.
    EXPECT_TRUE(seen.empty());
    dialog.CancelButton()->click();
  });
  EXPECT_EQ(filters.size(), 1);
  EXPECT_EQ(shownFilter, QStringLiteral("Ms Access Files (*.mdb;*.accdb)"));
  EXPECT_EQ(listed, (QStringList{QStringLiteral("B.MDB"), QStringLiteral("a.mdb"), QStringLiteral("c.AccDb")}));
}

// Each letter becomes a bracket of its two cases, blanks around a pattern are dropped, and digits
// and a bare star stay as they are.
TEST(FileFilters, PatternsMatchInAnyCase) {
  EXPECT_EQ(AnyCasePatterns(QStringLiteral("*.mdb;*.accdb")),
            (QStringList{QStringLiteral("*.[mM][dD][bB]"), QStringLiteral("*.[aA][cC][cC][dD][bB]")}));
  EXPECT_EQ(AnyCasePatterns(QStringLiteral(" *.txt ")), QStringList{QStringLiteral("*.[tT][xX][tT]")});
  EXPECT_EQ(AnyCasePatterns(QStringLiteral("*.7z; *")), (QStringList{QStringLiteral("*.7[zZ]"), QStringLiteral("*")}));
}

TEST_F(FileSettingsDlgTest, OkReachesTheHandlerAndCancelAndCloseEndTheRun) {
  // OK calls the handler each time; the dialog stays open until the handler ends it, and a
  // message the handler shows is owned by the dialog.
  QWidget* messageOwner = nullptr;
  QString messageText, messageTitle;
  int calls = 0;
  auto result = Run(
      [&] {
        dialog.PathEdit()->setText(QStringLiteral("/missing.mdb"));
        // The handler's message box is modal and runs inside the OK click, so its reply is queued
        // on a timer beforehand.
        QTimer::singleShot(0, [&] {
          auto* box = ModalWindowAs<QMessageBox>();
          if (!box) return;
          messageOwner = box->parentWidget();
          messageText = box->text();
          messageTitle = box->windowTitle();
          box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        // After the first OK the handler only showed a message, so the window is still open for a
        // second try.
        EXPECT_TRUE(dialog.Window()->isVisible());
        dialog.PathEdit()->setText(QStringLiteral("/found.mdb"));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
      },
      [&](FileSettingsDialog& d) {
        if (++calls == 1) {
          d.ShowMessage(u"Please select valid file path to continue the recovery process.");
        } else {
          d.EndOk();
        }
      });
  EXPECT_EQ(result, FileSettingsDialog::Result::Ok);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, u"/missing.mdb");
  EXPECT_EQ(seen[1].path, u"/found.mdb");
  // The box is owned by the dialog window and captioned with the product title.
  EXPECT_NE(messageOwner, nullptr);
  EXPECT_EQ(messageText, QStringLiteral("Please select valid file path to continue the recovery process."));
  EXPECT_EQ(messageTitle, QStringLiteral("Kestrune v20.0"));

  // Cancel ends the run with Cancel; the handler is not called.
  seen.clear();
  result = Run([&] { QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton); });
  EXPECT_EQ(result, FileSettingsDialog::Result::Cancel);
  EXPECT_TRUE(seen.empty());

  // So does the window's close.
  bool closed = false;
  // close() is true when the close event was accepted, which this run ends with Cancel.
  result = Run([&] { closed = dialog.Window()->close(); });
  EXPECT_TRUE(closed);
  EXPECT_EQ(result, FileSettingsDialog::Result::Cancel);
  EXPECT_TRUE(seen.empty());

  // A handler that does not end the run leaves it to Cancel.
  result = Run(
      [&] {
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.Window()->isVisible());
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
      },
      [](FileSettingsDialog&) {});
  EXPECT_EQ(result, FileSettingsDialog::Result::Cancel);
  // Each of the two OK clicks called the handler, though neither ended the run.
  EXPECT_EQ(seen.size(), 2u);
}

// Outside a run the getters answer empty text, position -1 and unchecked, and EndOk does nothing.
TEST_F(FileSettingsDlgTest, ChoicesAreEmptyOutsideARun) {
  EXPECT_EQ(dialog.Window(), nullptr);
  EXPECT_EQ(dialog.PathText(), u"");
  EXPECT_EQ(dialog.RecoveryModeSelection(), -1);
  EXPECT_EQ(dialog.FileVersionSelection(), -1);
  EXPECT_FALSE(dialog.ShowDeletedRecordsChecked());
  EXPECT_FALSE(dialog.ShowSystemTablesChecked());
  dialog.EndOk();  // nothing to end
}

}  // namespace
