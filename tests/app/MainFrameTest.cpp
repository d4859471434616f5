// The main window as the user sees it, on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "QtTestApp.h"
#include "app/CMainFrame.h"
#include "support/Layers.h"
#include "support/ui/Latch.h"

namespace {

// Each test gets a new window built over a new state; the window is shown and its pending events
// are handled before the test body runs.
class MainFrameTest : public ::testing::Test {
 protected:
  // The comma expression calls TestApplication() before CMainFrame's constructor runs, so the
  // application exists before any widget is made. Only state is passed to the frame.
  MainFrameTest() : frame((TestApplication(), state)) {
    frame.show();
    // Handling the show and layout events here means that geometry checks in the tests see widgets
    // that are already laid out.
    QCoreApplication::processEvents();
  }

  // state must stay declared before frame. Members are built in declaration order, so the frame
  // receives a state that is already built. Members are destroyed in reverse order, so the frame
  // goes first.
  RecoveryAppState state;
  CMainFrame frame;
};

// The ribbon must have one tab and six command buttons, each with its label, tool tip, 32x32 icon
// and text under the icon, and they must stand in order.
TEST_F(MainFrameTest, RibbonHasOneCategoryWithOnePanelOfSixCommands) {
  Ribbon* ribbon = frame.GetRibbon();
  ASSERT_EQ(ribbon->count(), 1);
  EXPECT_EQ(ribbon->tabText(0), QStringLiteral("Kestrune"));
  EXPECT_EQ(ribbon->ApplicationButton()->toolTip(), QStringLiteral("Kestrune"));
  EXPECT_TRUE(ribbon->Panel()->findChild<QLabel*>()->text() == QStringLiteral("Kestrune"));

  struct Expected {
    int id;
    const char* label;
    const char* toolTip;
  };
  // The ids are listed in the order CommandIds must return them. Each tool tip ends with the
  // command's shortcut in parentheses.
  const Expected expected[] = {
      {313, "Open", "Select file to recover. (Ctrl+O)"},
      {314, "Stop", "Stop the process. (Esc)"},
      {315, "Save", "Save recovered data. (Ctrl+S)"},
      {317, "Log", "Save log file for the recovery process. (Ctrl+L)"},
      {322, "Help", "Help (F1)"},
      {323, "About", "About"},
  };
  // Asserting the count first keeps the indexed loop below within CommandIds.
  ASSERT_EQ(ribbon->CommandIds().size(), 6);
  for (int i = 0; i < 6; ++i) {
    // Any failure inside the loop is labelled with the label of the command being checked.
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(ribbon->CommandIds()[i], expected[i].id);
    QToolButton* button = ribbon->Button(expected[i].id);
    // A missing button stops the test here, before the dereferences below.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromLatin1(expected[i].label));
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(expected[i].toolTip));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->iconSize(), QSize(32, 32));
    EXPECT_FALSE(button->icon().isNull());
    // Buttons report visible only because the fixture showed the frame.
    EXPECT_TRUE(button->isVisible());
  }
  // The buttons stand left to right in their order.
  for (int i = 1; i < 6; ++i) {
    // The x positions must rise strictly; for example, Open's x must be less than Stop's.
    EXPECT_LT(ribbon->Button(expected[i - 1].id)->x(), ribbon->Button(expected[i].id)->x());
  }
}

// The window title and the status pane both carry the versioned name, while the caption bar
// carries only the name.
TEST_F(MainFrameTest, WindowShowsTitleCaptionAndStatusBar) {
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("Kestrune v20.0"));
  EXPECT_EQ(frame.GetCaptionBar()->text(), QStringLiteral("Kestrune"));
  EXPECT_TRUE(frame.GetCaptionBar()->alignment() & Qt::AlignLeft);
  EXPECT_EQ(frame.GetStatusPane()->text(), QStringLiteral("Kestrune v20.0"));
  EXPECT_TRUE(frame.statusBar()->isAncestorOf(frame.GetStatusPane()));
  EXPECT_TRUE(frame.statusBar()->isAncestorOf(frame.GetProgress()));
  // The progress bar stays hidden until running work shows it; the Stop test below shows it and
  // hides it again.
  EXPECT_TRUE(frame.GetProgress()->isHidden());
  // The caption bar lies under the ribbon, across the window.
  EXPECT_TRUE(frame.menuWidget()->isAncestorOf(frame.GetCaptionBar()));
  EXPECT_GT(frame.GetCaptionBar()->y(), frame.GetRibbon()->y());
}

TEST_F(MainFrameTest, PanesStandWhereTheyBelong) {
  QDockWidget* folder = frame.GetFileViewPane();
  EXPECT_EQ(frame.dockWidgetArea(folder), Qt::LeftDockWidgetArea);
  EXPECT_EQ(folder->windowTitle(), QStringLiteral("Folder List"));
  // A null title bar widget makes Qt draw the dock's default title bar, which shows the window
  // title.
  EXPECT_EQ(folder->titleBarWidget(), nullptr);  // its own title bar, with the title
  // With no features, the dock cannot be closed, moved or floated.
  EXPECT_EQ(folder->features(), QDockWidget::NoDockWidgetFeatures);
  EXPECT_TRUE(folder->isAncestorOf(frame.GetObjectTree()));

  QDockWidget* log = frame.GetOutputPane();
  EXPECT_EQ(frame.dockWidgetArea(log), Qt::BottomDockWidgetArea);
  // A custom title bar widget replaces the default one. It must exist, which is why this is an
  // assertion, and it stays empty.
  ASSERT_NE(log->titleBarWidget(), nullptr);  // an empty title bar: no title shown
  // The check passes if the empty bar either asks for no height or was given none.
  EXPECT_EQ(log->titleBarWidget()->sizeHint().height() <= 0 || log->titleBarWidget()->height() == 0, true);
  EXPECT_EQ(log->features(), QDockWidget::NoDockWidgetFeatures);
  EXPECT_TRUE(log->isAncestorOf(frame.GetLogList()));

  // The view in the middle, its content window filling it: grid hidden, SQL box shown, both
  // filling the content window.
  ContentPanel* panel = frame.GetContentPanel();
  EXPECT_EQ(frame.centralWidget(), frame.GetView());
  EXPECT_EQ(frame.GetView()->GetContentWindow(), panel);
  // The panel's geometry equals the view's rect, so the panel fills the view starting at its
  // origin.
  EXPECT_EQ(panel->geometry(), frame.GetView()->rect());
  EXPECT_TRUE(panel->RecordGrid()->isHidden());
  EXPECT_FALSE(panel->SqlText()->isHidden());
  EXPECT_TRUE(panel->SqlText()->isReadOnly());
  // The grid and the SQL box share the panel's whole rect. Which one shows is chosen by hiding one
  // of them, not by the layout.
  EXPECT_EQ(panel->SqlText()->geometry(), panel->rect());
  EXPECT_EQ(panel->RecordGrid()->geometry(), panel->rect());
  // The panel's top-left corner, mapped into frame coordinates, lies to the right of the folder
  // dock's right edge.
  EXPECT_LT(folder->geometry().right(), panel->mapTo(&frame, QPoint(0, 0)).x());
  // The panel's bottom row, mapped into frame coordinates, lies above the top of the log dock.
  EXPECT_GT(log->geometry().top(), panel->mapTo(&frame, QPoint(0, panel->height() - 1)).y());
  // The grid starts with one empty column 1500 wide, with a bold heading font.
  EXPECT_EQ(panel->RecordGrid()->model()->columnCount(), 1);
  // The first section is 1500 pixels wide before any real column is inserted.
  EXPECT_EQ(panel->RecordGrid()->horizontalHeader()->sectionSize(0), 1500);
  EXPECT_TRUE(panel->RecordGrid()->horizontalHeader()->font().bold());
}

TEST_F(MainFrameTest, NoWidgetOpensAContextMenu) {
  // Widgets made after the window too.
  frame.Recovery().Grid().InsertColumn(0, u"Name", 200);
  frame.Recovery().Log().Append(u"line");
  QList<QWidget*> widgets = frame.findChildren<QWidget*>();
  widgets.append(&frame);
  int menus = 0;
  for (QWidget* widget : widgets) {
    // A menu would run its own loop; the timer closes it and counts it.
    QTimer::singleShot(0, [&menus] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        ++menus;
        popup->close();
      }
    });
    // The event is a mouse context menu event at local point (2, 2), with its global position
    // mapped from that point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
    QCoreApplication::processEvents();
    // The class name is printed on failure to show which widget opened a popup.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << widget->metaObject()->className();
  }
  EXPECT_EQ(menus, 0);
  // No QMenu child may remain either, which also catches menus that were made but never run.
  EXPECT_EQ(frame.findChildren<QMenu*>().size(), 0);
}

TEST_F(MainFrameTest, StopIsEnabledExactlyWhileWorkRuns) {
  // Stop starts disabled because no work runs yet.
  QToolButton* stop = frame.GetRibbon()->Button(ui::ID_STOP_PROCESS);
  EXPECT_FALSE(stop->isEnabled());
  RecoveryFrame& recovery = frame.Recovery();
  Latch release;
  // The running flag is set before the worker starts, as the work that Stop can stop expects.
  recovery.SetProcessRunning(1);
  // The body runs apart from the test, which goes on while the body blocks on the latch. Its
  // progress and status updates reach the widgets only once events are pumped.
  ASSERT_TRUE(recovery.StartWorker([&] {
    recovery.Progress().Show(true);
    recovery.SendProgressRange(0, 100);
    recovery.SendProgressPos(40);
    recovery.ShowStatusText(u"C:\\data\\Orders.mdb");
    // This holds the work open until the test has checked the widgets while the work runs.
    release.Wait();
    recovery.SetProcessRunning(0);
    recovery.Progress().Show(false);
  }));
  EXPECT_TRUE(stop->isEnabled());
  // PumpQtUntil handles events until the condition holds, because the worker's values arrive only
  // through the event loop.
  ASSERT_TRUE(PumpQtUntil([&] { return !frame.GetProgress()->isHidden() && frame.GetProgress()->value() == 40; }));
  EXPECT_EQ(frame.GetProgress()->maximum(), 100);
  ASSERT_TRUE(PumpQtUntil([&] { return frame.GetCaptionBar()->text() == QStringLiteral("C:\\data\\Orders.mdb"); }));
  // Stop is still enabled while the worker waits on the latch.
  EXPECT_TRUE(stop->isEnabled());
  // Opening the latch lets the worker clear the flag, hide the progress bar and end.
  release.Open();
  ASSERT_TRUE(PumpQtUntil([&] { return !recovery.WorkerExists(); }));
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_TRUE(frame.GetProgress()->isHidden());
}

// A range of 4,000,000,000 is more than the int range that QProgressBar holds, so the wrapper must
// scale it.
TEST_F(MainFrameTest, ProgressBeyondTheWidgetsRangeIsShownScaled) {
  ui::ProgressBar& progress = frame.Progress();
  progress.SetRange(0, 4000000000u);
  progress.SetPos(2000000000u);
  // A position of 2,000,000,000 out of 4,000,000,000 must show value/maximum as 0.5, within 0.001.
  EXPECT_NEAR(static_cast<double>(frame.GetProgress()->value()) / frame.GetProgress()->maximum(), 0.5, 0.001);
  progress.SetPos(4000000000u);
  // A position at the top of the range must map to the widget's maximum exactly, with no rounding
  // shortfall.
  EXPECT_EQ(frame.GetProgress()->value(), frame.GetProgress()->maximum());
}

TEST_F(MainFrameTest, LabelClickPreviewsOnceAndCheckBoxClickNot) {
  RecoveryFrame& recovery = frame.Recovery();
  // A parent of kNoItem makes this a top-level item.
  ui::ItemHandle root = frame.Tree().InsertFirst(ui::kNoItem, u"Tables");
  ui::ItemHandle table = frame.Tree().InsertFirst(root, u"Orders");
  frame.Tree().Expand(root);
  // Expanding the parent and handling the events gives the child a visible rect to click on.
  QCoreApplication::processEvents();
  ObjectTreeWidget* tree = frame.GetObjectTree();
  QTreeWidgetItem* item = frame.TreeControl().ItemFor(table);

  // A click on the check box leaves the item Checked and current, but does not preview it:
  // ClickedItem stays kNoItem.
  ClickAt(tree->viewport(), tree->CheckBoxRect(item).center(), Qt::LeftButton);
  EXPECT_EQ(recovery.ClickedItem(), ui::kNoItem);
  EXPECT_EQ(item->checkState(0), Qt::Checked);
  EXPECT_EQ(frame.GetObjectTree()->currentItem(), item);

  // A click on the label records the clicked item, puts its text in the caption, shows the grid
  // and hides the SQL box.
  ClickAt(tree->viewport(), tree->LabelRect(item).center(), Qt::LeftButton);
  EXPECT_EQ(recovery.ClickedItem(), table);
  EXPECT_EQ(frame.GetCaptionBar()->text(), QStringLiteral("Orders"));
  EXPECT_FALSE(frame.GetContentPanel()->RecordGrid()->isHidden());
  EXPECT_TRUE(frame.GetContentPanel()->SqlText()->isHidden());

  // The image left of the label and the empty part of the row right of it are not the label.
  recovery.SetClickedItem(ui::kNoItem);
  const QRect label = tree->LabelRect(item);
  // This click is 40 pixels right of the label's right edge, in the empty part of the row.
  ClickAt(tree->viewport(), QPoint(label.right() + 40, label.center().y()), Qt::LeftButton);
  // This click is 8 pixels left of the label's left edge, on the item's image.
  ClickAt(tree->viewport(), QPoint(label.left() - 8, label.center().y()), Qt::LeftButton);
  EXPECT_EQ(recovery.ClickedItem(), ui::kNoItem);
  // These clicks do not preview the item, but it stays current.
  EXPECT_EQ(frame.GetObjectTree()->currentItem(), item);
}

// A table drawn in one call shows checked with its index lines; the user unchecking one line
// shows the table and the root partly checked and keeps the table out of the save request;
// a click on the table's box checks it all again.
TEST_F(MainFrameTest, ATableDrawnInOneCallShowsTheSmartChecks) {
  CatalogTree& objects = frame.Recovery().Objects();
  Catalog catalog;
  // Each table is a pair of its definition page and its name: Orders is on page 4 and Customers on
  // page 5.
  catalog.tables = {{4, u"Orders"}, {5, u"Customers"}};
  IndexInfo primary;
  primary.tableDefPage = 4;
  primary.name = u"PrimaryKey";
  primary.columnList = u"ID ";
  primary.isPrimary = primary.isUnique = true;
  // Indexes are keyed by the table's definition page, so page 4 gives Orders its primary key
  // index.
  catalog.indexes[4] = {primary};
  // Reset returns the root under which Draw places the catalog.
  const ui::ItemHandle root = objects.Reset();
  objects.Draw(catalog);
  frame.Tree().Expand(root);
  QCoreApplication::processEvents();

  QTreeWidgetItem* rootItem = frame.TreeControl().ItemFor(root);
  ASSERT_EQ(rootItem->childCount(), 2);
  // Orders is child 1 and Customers child 0, because the tree shows the catalog in reverse order.
  QTreeWidgetItem* orders = rootItem->child(1);
  ASSERT_EQ(orders->text(0), QStringLiteral("Orders"));
  // Three levels below Orders lies the index property line that is checked next.
  QTreeWidgetItem* line = orders->child(0)->child(0)->child(0);
  ASSERT_EQ(line->text(0), QStringLiteral("IsUnique : TRUE"));
  EXPECT_EQ(rootItem->checkState(0), Qt::Checked);
  EXPECT_EQ(line->checkState(0), Qt::Checked);

  ObjectTreeWidget* tree = frame.GetObjectTree();
  // Every ancestor is expanded so that the line has an on-screen rect to click on.
  for (QTreeWidgetItem* up = line->parent(); up; up = up->parent()) up->setExpanded(true);
  tree->scrollToItem(line);
  QCoreApplication::processEvents();
  // Unchecking one line leaves its table and the root partly checked.
  ClickAt(tree->viewport(), tree->CheckBoxRect(line).center(), Qt::LeftButton);
  EXPECT_EQ(line->checkState(0), Qt::Unchecked);
  EXPECT_EQ(orders->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(rootItem->checkState(0), Qt::PartiallyChecked);
  // A partly checked table is left out, so only Customers is requested.
  SaveRequest request = objects.CheckedObjects(catalog);
  ASSERT_EQ(request.tables.size(), 1u);
  EXPECT_EQ(request.tables[0].name, u"Customers");

  tree->scrollToItem(orders);
  QCoreApplication::processEvents();
  // A click on a partly checked box checks its whole subtree and clears the partial state up to
  // the root.
  ClickAt(tree->viewport(), tree->CheckBoxRect(orders).center(), Qt::LeftButton);
  EXPECT_EQ(line->checkState(0), Qt::Checked);
  EXPECT_EQ(rootItem->checkState(0), Qt::Checked);
  request = objects.CheckedObjects(catalog);
  ASSERT_EQ(request.tables.size(), 2u);
  EXPECT_EQ(request.tables[1].name, u"Orders");  // the tree shows the catalog's order reversed
  objects.Clear();
}

TEST_F(MainFrameTest, LogLinesAppearInOrder) {
  RecoveryFrame& recovery = frame.Recovery();
  recovery.SetProcessRunning(1);
  ASSERT_TRUE(recovery.StartWorker([&] {
    // The 50 lines cycle through letters A to Z; i = 27 gives 'A' + 27 % 26, which is "line B".
    for (int i = 0; i < 50; ++i) recovery.LogLine(u"line " + std::u16string(1, u'A' + i % 26));
    // This line is added through Log directly, after all the LogLine calls, and must still come
    // last.
    recovery.Log().Append(u"last");
  }));
  ASSERT_TRUE(PumpQtUntil([&] { return !recovery.WorkerExists(); }));
  QListWidget* list = frame.GetLogList();
  // The list holds 50 worker lines plus the last line, which makes 51.
  ASSERT_EQ(list->count(), 51);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("line A"));
  EXPECT_EQ(list->item(27)->text(), QStringLiteral("line B"));
  EXPECT_EQ(list->item(50)->text(), QStringLiteral("last"));
}

TEST_F(MainFrameTest, MessageBoxesCarryTextCaptionButtonsAndIcon) {
  QString seenText, seenTitle;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  bool hadYesAndNo = false;
  // The timer fires inside the message box's modal loop, after MessageBox below has opened it.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    seenTitle = box->windowTitle();
    seenIcon = box->icon();
    hadYesAndNo = box->button(QMessageBox::Yes) && box->button(QMessageBox::No);
    // Clicking Yes ends the modal loop, so MessageBox returns Yes.
    box->button(QMessageBox::Yes)->click();
  });
  const ui::MessageAnswer answer = frame.Recovery().MessageBox(u"Are you sure to stop the running process?",
                                                               ui::MessageButtons::YesNo, ui::MessageIcon::Information);
  EXPECT_EQ(answer, ui::MessageAnswer::Yes);
  EXPECT_EQ(seenText, QStringLiteral("Are you sure to stop the running process?"));
  // The box's title is the window title, not the caption bar's text.
  EXPECT_EQ(seenTitle, QStringLiteral("Kestrune v20.0"));
  EXPECT_EQ(seenIcon, QMessageBox::Information);
  EXPECT_TRUE(hadYesAndNo);
}

TEST_F(MainFrameTest, HelpOpensTheHelpPageThatComesWithTheProgram) {
  // Removing the Links group makes the help command use the page that comes with the program.
  QSettings().remove(QStringLiteral("Links"));
  // Clearing the record means only this click's address is counted.
  OpenedAddresses().clear();
  frame.GetRibbon()->Button(ui::ID_HELP_PAGE)->click();
  ASSERT_EQ(OpenedAddresses().size(), 1u);
  const QUrl page = OpenedAddresses().front();
  // A local file, written from the program's own page: nothing comes from the network.
  ASSERT_TRUE(page.isLocalFile());
  QFile opened(page.toLocalFile());
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  QFile resource(QStringLiteral(":/help/kestrune-help.html"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  // The opened file must hold the same bytes as the resource page, so the page was written out
  // from the resource.
  EXPECT_EQ(opened.readAll(), resource.readAll());

  // The page is a setting.
  QSettings().setValue(QStringLiteral("Links/HelpPage"), QStringLiteral("https://help.shop.example/kestrune"));
  // Calling OnHelpPage directly follows the same path as clicking the ribbon button.
  frame.OnHelpPage();
  ASSERT_EQ(OpenedAddresses().size(), 2u);
  EXPECT_EQ(OpenedAddresses().back(), QUrl(QStringLiteral("https://help.shop.example/kestrune")));
  // The group is removed again so that other tests see the default settings.
  QSettings().remove(QStringLiteral("Links"));
}

TEST_F(MainFrameTest, TheHelpPageSaysWhatTheProgramWritesItsKeysAndHowAutoDetectReads) {
  QFile resource(QStringLiteral(":/help/kestrune-help.html"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(resource.readAll());
  // Each of the program's keys names its command, as the ribbon's tool tips do.
  for (const auto& [command, key] : {std::pair{"Open", "Ctrl+O"}, std::pair{"Stop", "Esc"}, std::pair{"Save", "Ctrl+S"},
                                     std::pair{"Log", "Ctrl+L"}, std::pair{"Help", "F1"}}) {
    // For Open, this looks for "<dt>Open (Ctrl+O)</dt>".
    EXPECT_TRUE(page.contains(QStringLiteral("<dt>%1 (%2)</dt>").arg(QLatin1String(command), QLatin1String(key))))
        << command;
  }
  for (const char* words :
       {"SQLite database file named <code>Rep_NAME.sqlite</code>", "<code>Rep_ORDERS.sqlite</code>",
        "it tells the version from the pages themselves", "junk lies in front of the file's first page"}) {
    EXPECT_TRUE(page.contains(QLatin1String(words))) << words;
  }
}

TEST_F(MainFrameTest, HelpSaysWhenItsPageCannotBeOpenedAndWhereThePageIs) {
  QSettings().remove(QStringLiteral("Links"));
  // The handler reports that no browser opened the address; the earlier handler is kept so it can
  // be restored.
  const AddressHandler previous = SetAddressHandler([](const QUrl&) { return false; });  // no browser
  QString seen;
  QTimer::singleShot(0, [&] {
    // The box is answered only if it is the modal window; seen stays empty otherwise, which fails
    // the check below.
    if (auto* box = ModalWindowAs<QMessageBox>()) {
      seen = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  frame.OnHelpPage();
  SetAddressHandler(previous);
  EXPECT_TRUE(seen.startsWith(QStringLiteral("The help page could not be opened"))) << seen.toStdString();
  // The place named is the page's own file, which can be opened by hand.
  const int at = seen.indexOf(QStringLiteral("The page is at "));
  ASSERT_GE(at, 0);
  // Adding 15 skips the 15 characters of "The page is at ", and chopped(1) drops the message's
  // last character, leaving just the path.
  const QString path = seen.mid(at + 15).chopped(1);
  EXPECT_TRUE(path.endsWith(QStringLiteral("kestrune-help.html"))) << path.toStdString();
  // The path named in the message must point to a file that exists.
  EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

TEST_F(MainFrameTest, ClosingOpensAProductPageOnlyWhenOneIsSetAndClosesEvenWithoutABrowser) {
  QSettings().remove(QStringLiteral("Links"));
  std::vector<QUrl> asked;
  // Each requested address is recorded, and every open reports failure.
  const AddressHandler previous = SetAddressHandler([&](const QUrl& url) {
    asked.push_back(url);
    return false;  // no browser
  });
  int closings = 0;
  // The counter rises only for closes that go through.
  frame.SetOnClosing([&] { ++closings; });
  // The timer answers the close question inside its modal loop, and close() returns once the
  // question is answered.
  const auto closeAnswering = [this](QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [answer] {
      if (auto* box = ModalWindowAs<QMessageBox>()) box->button(answer)->click();
    });
    frame.close();
  };

  // Answered No: nothing is opened and the window stays.
  closeAnswering(QMessageBox::No);
  // Answering No keeps the window open.
  EXPECT_EQ(closings, 0);
  EXPECT_TRUE(asked.empty());

  // Answered Yes with the settings as they come: the last line is logged, no page is asked for
  // (not even the help page), and the program ends.
  closeAnswering(QMessageBox::Yes);
  EXPECT_EQ(closings, 1);
  // With no product page set, no address is requested at all.
  EXPECT_TRUE(asked.empty());
  QListWidget* log = frame.GetLogList();
  ASSERT_GT(log->count(), 0);
  // The last log line records the close.
  EXPECT_EQ(log->item(log->count() - 1)->text(), QStringLiteral("Application has been closed."));

  // A product page that is the help page opens nothing either; another one opens.
  QSettings().setValue(QStringLiteral("Links/ProductPage"), QStringLiteral("qrc:/help/kestrune-help.html"));
  // A product page equal to the bundled help resource counts as the help page, so nothing is
  // opened.
  closeAnswering(QMessageBox::Yes);
  EXPECT_TRUE(asked.empty());
  QSettings().setValue(QStringLiteral("Links/ProductPage"), QStringLiteral("https://www.kestrune.example/product"));
  closeAnswering(QMessageBox::Yes);
  // Three closes were answered Yes, so closings reaches 3; only the last one requested a page.
  EXPECT_EQ(closings, 3);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front(), QUrl(QStringLiteral("https://www.kestrune.example/product")));
  SetAddressHandler(previous);
  // The Links group is removed so that other tests see the defaults.
  QSettings().remove(QStringLiteral("Links"));
}

TEST_F(MainFrameTest, TheCaptionStripStaysOneLineWhateverTheText) {
  // The strip's starting height is the reference for every text set below.
  const int height = frame.GetCaptionBar()->height();
  // A relationship's text ends with a line break; a name from the file may hold some.
  frame.Caption().SetText(u"Orders.CustomerID -> Customers.CustomerID\r\n");
  QCoreApplication::processEvents();
  // A trailing CR LF is dropped rather than shown.
  EXPECT_EQ(frame.GetCaptionBar()->text(), QStringLiteral("Orders.CustomerID -> Customers.CustomerID"));
  frame.Caption().SetText(u"Evil\r\nname");
  QCoreApplication::processEvents();
  // An inner CR LF is shown as the four visible characters \r\n, so the strip stays one line high.
  EXPECT_EQ(frame.GetCaptionBar()->text(), QStringLiteral("Evil\\r\\nname"));
  EXPECT_EQ(frame.GetCaptionBar()->height(), height);
  // A very long text does not widen the window.
  const int width = frame.width();
  // 5000 characters must not make the frame any wider.
  frame.Caption().SetText(std::u16string(5000, u'x'));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.width(), width);
}

TEST_F(MainFrameTest, NamesShowTheSameWayInTheTreeTheCaptionTheHeadingsAndTheLog) {
  // Names from a damaged file with control characters, each shown the same way in the four
  // places, with characters the default fonts draw; what the controls hold stays the name.
  struct Case {
    std::u16string name;
    QString shown;
  };
  const Case cases[] = {
      {u"Ship\r\nName", QStringLiteral("Ship\\r\\nName")},
      {u"Tab\there", QStringLiteral("Tab\\there")},
      {std::u16string(u"Nul") + u'\0' + u"\x7F\x1B", QStringLiteral("Nul\\x00\\x7F\\x1B")},
      {u"Plain \u00C4rger", QString::fromUtf8("Plain \u00C4rger")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    // The tree and the grid are emptied for each case so that only this case's name is checked.
    frame.Tree().DeleteAll();
    const ui::ItemHandle item = frame.Tree().InsertFirst(ui::kNoItem, c.name);
    frame.Caption().SetText(c.name);
    ui::RecordGrid& grid = frame.Grid();
    while (grid.ColumnCount() > 0) grid.DeleteColumn(0);
    // With kFitHeading, the column is sized to fit its heading.
    grid.InsertColumn(0, c.name, ui::RecordGrid::kFitHeading);
    frame.Recovery().SetPendingLogLine(c.name);
    // OnAppendLogLine appends the pending line set just before it.
    frame.Recovery().OnAppendLogLine(0, 0);
    // The heading as the grid holds it (the grid takes its queued changes first).
    EXPECT_EQ(grid.ColumnHeading(0), c.name);
    QCoreApplication::processEvents();

    EXPECT_EQ(frame.TreeControl().ItemFor(item)->text(0), c.shown);
    EXPECT_EQ(frame.GetCaptionBar()->text(), c.shown);
    const QTableView* view = frame.GetContentPanel()->RecordGrid();
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), c.shown);
    // The fitted section must be at least as wide as the shown text, escapes included.
    EXPECT_GE(view->horizontalHeader()->sectionSize(0),
              view->horizontalHeader()->fontMetrics().horizontalAdvance(c.shown));
    EXPECT_EQ(frame.GetLogList()->item(frame.GetLogList()->count() - 1)->text(), c.shown);
    // Every character shown is one the window's fonts have.
    for (const QFont& font : {frame.GetObjectTree()->font(), frame.GetCaptionBar()->font(),
                              view->horizontalHeader()->font(), frame.GetLogList()->font()}) {
      const QFontMetrics metrics(font);
      // Every character shown must exist in each of the four fonts.
      for (const QChar character : c.shown)
        EXPECT_TRUE(metrics.inFont(character)) << static_cast<int>(character.unicode());
    }
    // The item's text and the caption's text are the name itself.
    EXPECT_EQ(frame.Tree().ItemText(item), c.name);
    EXPECT_EQ(frame.Caption().Text(), c.name);
  }
}

TEST_F(MainFrameTest, TheSqlViewWrapsInAFixedWidthFontAndCanBeSelected) {
  QPlainTextEdit* sql = frame.GetContentPanel()->SqlText();
  EXPECT_EQ(sql->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // QFontInfo checks the font that was actually matched, not just the one that was asked for.
  EXPECT_TRUE(QFontInfo(sql->font()).fixedPitch());
  EXPECT_TRUE(sql->isReadOnly());
  EXPECT_TRUE(sql->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  EXPECT_TRUE(sql->textInteractionFlags() & Qt::TextSelectableByMouse);
  // A long statement lies within the view's width: no horizontal scroll bar is needed.
  frame.SqlText().Show(true);
  // A word of 1000 letters has no space to break at, so the horizontal scroll maximum stays 0 only
  // if the view wraps inside the word.
  frame.SqlText().SetText(u" SELECT " + std::u16string(1000, u'a') + u" FROM t;");
  QCoreApplication::processEvents();
  EXPECT_EQ(sql->horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainFrameTest, DeletedRowsStandApartAndTheirMarkColumnHasAHeadingOfItsWidth) {
  ui::RecordGrid& grid = frame.Grid();
  while (grid.ColumnCount() > 0) grid.DeleteColumn(0);
  grid.InsertColumn(0, u"Id", 200);
  // This column is fitted to its heading, which the checks below bound between the text's width
  // and 250 pixels.
  grid.InsertColumn(1, u"Deleted Record", ui::RecordGrid::kFitHeading);
  grid.InsertRow(0, u"1");
  grid.InsertRow(1, u"2");
  grid.SetCell(1, 1, u"Deleted Record");
  // Marking row 1 deleted makes it stand apart from row 0.
  grid.MarkRowDeleted(1);
  grid.Show(true);
  QCoreApplication::processEvents();
  QTableView* view = frame.GetContentPanel()->RecordGrid();
  const QAbstractItemModel* model = view->model();
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Deleted Record"));
  const int width = view->horizontalHeader()->sectionSize(1);
  EXPECT_GE(width, view->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Deleted Record")));
  EXPECT_LT(width, 250);
  EXPECT_FALSE(model->index(0, 0).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_TRUE(model->index(1, 0).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_TRUE(model->index(1, 0).data(Qt::ForegroundRole).isValid());
  // Deleted rows are italic and carry a foreground role; normal rows carry neither.
  EXPECT_FALSE(model->index(0, 0).data(Qt::ForegroundRole).isValid());

  // A row appended whole carries its mark with it.
  grid.AppendRow(std::vector<std::u16string>{u"3", u"Deleted Record"}, true);
  // A row given only one cell still appends; its first cell is checked below.
  grid.AppendRow(std::vector<std::u16string>{u"4"}, false);
  EXPECT_EQ(grid.CellText(2, 1), u"Deleted Record");
  QCoreApplication::processEvents();
  EXPECT_TRUE(model->index(2, 0).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_FALSE(model->index(3, 0).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(model->index(3, 0).data().toString(), QStringLiteral("4"));

  // A row appended by its place carries the mark the place gives, and shows the texts its
  // source makes when the view asks for them.
  struct SlotTexts : ui::RowTextSource {
    std::vector<std::u16string> RowCells(const ui::RowPlace& place) override {
      // The first cell is the slot as a digit, so slot 5 gives "5" (only slots 0 to 9 give one
      // digit). The second cell is "Deleted Record" for deleted places and empty for the others.
      return {std::u16string(1, static_cast<char16_t>(u'0' + place.slot)), place.deleted ? u"Deleted Record" : u""};
    }
  };
  grid.SetRowTextSource(std::make_shared<SlotTexts>());
  // This place has slot 5 and is marked deleted.
  grid.AppendPlacedRow(ui::RowPlace{7, 5, true});
  grid.AppendPlacedRow(ui::RowPlace{7, 6, false});
  // Row texts come from the source only when the view asks for them, which happens once events are
  // handled.
  QCoreApplication::processEvents();
  EXPECT_TRUE(model->index(4, 0).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(model->index(4, 0).data().toString(), QStringLiteral("5"));
  EXPECT_EQ(model->index(4, 1).data().toString(), QStringLiteral("Deleted Record"));
  EXPECT_FALSE(model->index(5, 0).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(model->index(5, 0).data().toString(), QStringLiteral("6"));
  EXPECT_EQ(model->index(5, 1).data().toString(), QString());
}

TEST_F(MainFrameTest, EscAsksToStopWhileWorkRunsAndDoesNothingOtherwise) {
  // The window must be active for the Escape key to reach the button's shortcut.
  QApplication::setActiveWindow(&frame);
  int asked = 0;
  // The question comes a moment after the key (the button's shortcut clicks it then): it is
  // answered No whenever it is there.
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++asked;
      box->button(QMessageBox::No)->click();
    }
  });
  // The timer checks every 20 ms for a question and answers No whenever it finds one.
  answerer.start(20);
  const auto pressEscape = [&] {
    QTest::keyClick(&frame, Qt::Key_Escape);
    // The wait gives the shortcut's delayed click and the question time to appear.
    QTest::qWait(400);
  };
  pressEscape();
  EXPECT_EQ(asked, 0);
  // The running flag alone (as the Log command holds it) is no work Stop could stop.
  frame.Recovery().SetProcessRunning(1);
  pressEscape();
  EXPECT_EQ(asked, 0);
  // Work on the worker: it waits until the test lets it end.
  Latch release;
  // The worker blocks until the latch opens, so real work is running when Escape is pressed.
  ASSERT_TRUE(frame.Recovery().StartWorker([&] { release.Wait(); }));
  pressEscape();
  // Only this press asks the question.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(frame.Recovery().IsProcessRunning(), 1);  // answered No
  release.Open();
  EXPECT_TRUE(PumpQtUntil([&] { return !frame.Recovery().WorkerExists(); }));
  // The flag reads 0 once the worker has gone, even though the worker body never cleared it.
  EXPECT_EQ(frame.Recovery().IsProcessRunning(), 0);
}

TEST(ApplicationLook, FirstStartStoresTheDefaultAndAStoredLookIsKept) {
  // This makes sure the application exists before any frame is built.
  TestApplication();
  // Removing the key makes the next frame take the first-start path.
  QSettings().remove(QString::fromLatin1(CMainFrame::kApplicationLookKey));
  {
    RecoveryAppState state;
    CMainFrame frame(state);
    // With no stored key, the frame uses 215.
    EXPECT_EQ(frame.ApplicationLook(), 215);
  }
  // Once the frame is gone, the default it used has been stored.
  EXPECT_EQ(QSettings().value(QString::fromLatin1(CMainFrame::kApplicationLookKey)).toInt(), 215);
  QSettings().setValue(QString::fromLatin1(CMainFrame::kApplicationLookKey), 210);
  {
    RecoveryAppState state;
    CMainFrame frame(state);
    // A stored value is read back as it is.
    EXPECT_EQ(frame.ApplicationLook(), 210);
    // With look 210, the application style is Fusion.
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  }
  // The stored value is kept unchanged.
  EXPECT_EQ(QSettings().value(QString::fromLatin1(CMainFrame::kApplicationLookKey)).toInt(), 210);
}

}  // namespace
