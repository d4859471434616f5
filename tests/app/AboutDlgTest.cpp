// The About dialog on the offscreen platform: what it shows, its links, its keys and dragging.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "QtTestApp.h"
#include "app/CBrantelAboutDlg.h"
#include "app/CMainFrame.h"
#include "support/Layers.h"

namespace {

// Each test starts with the application up, no addresses recorded as opened and no "Links"
// settings group, so a link override or click from one test cannot reach the next;
// LinksOpenTheirAddressesWhichAreSettings writes such an override.
class AboutDlgTest : public ::testing::Test {
 protected:
  AboutDlgTest() {
    TestApplication();
    OpenedAddresses().clear();
    QSettings settings;
    settings.remove(QStringLiteral("Links"));
  }
};

// With the fixture's empty "Links" group, the link texts checked here are the dialog's defaults.
TEST_F(AboutDlgTest, ShowsTitleLinksCopyrightAndPictureWithoutCaptionBar) {
  CBrantelAboutDlg about(nullptr);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Kestrune v20.0"));
  EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(about.TitleText()->text(), QStringLiteral("Kestrune v20.0"));
  EXPECT_EQ(about.CopyrightText()->text(), QString::fromUtf8(CBrantelAboutDlg::kCopyright));
  // The width check shows the layout gave each label at least its preferred width.
  for (QLabel* text : {about.TitleText(), about.CopyrightText()}) {
    EXPECT_EQ(text->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(text->font().pixelSize(), 15);
    EXPECT_EQ(text->font().weight(), QFont::DemiBold);
    EXPECT_FALSE(text->font().italic());
    EXPECT_FALSE(text->font().underline());
    // Never cut.
    EXPECT_GE(text->width(), text->sizeHint().width());
  }
  // ASSERT, so the position check below never runs on an empty picture.
  ASSERT_FALSE(about.Picture()->pixmap().isNull());
  EXPECT_EQ(about.Picture()->pos(), QPoint(0, 0));

  struct Link {
    UrlLinkButton* button;
    const char* text;
    const char* toolTip;
  };
  const Link links[] = {
      {about.WebLink(), "https://www.kestrune.example/", "Company website"},
      {about.SupportLink(), "support@kestrune.example", "Support email address"},
      {about.SalesLink(), "sales@kestrune.example", "Sales email address"},
  };
  for (const Link& link : links) {
    SCOPED_TRACE(link.text);
    EXPECT_EQ(link.button->text(), QString::fromLatin1(link.text));
    EXPECT_EQ(link.button->toolTip(), QString::fromLatin1(link.toolTip));
    // Each link button is sized exactly to its text, neither wider nor cut.
    EXPECT_EQ(link.button->width(), link.button->sizeHint().width());
  }
  EXPECT_TRUE(about.OkButton()->isDefault());
  EXPECT_EQ(about.OkButton()->text(), QStringLiteral("OK"));
}

TEST_F(AboutDlgTest, LinksOpenTheirAddressesWhichAreSettings) {
  // Stored before the dialog is built, so construction reads it; both the shown text and the
  // opened address follow it.
  QSettings().setValue(QStringLiteral("Links/SalesMail"), QStringLiteral("orders@shop.example"));
  CBrantelAboutDlg about(nullptr);
  about.show();
  EXPECT_EQ(about.SalesLink()->text(), QStringLiteral("orders@shop.example"));
  QTest::mouseClick(about.WebLink(), Qt::LeftButton);
  QTest::mouseClick(about.SupportLink(), Qt::LeftButton);
  QTest::mouseClick(about.SalesLink(), Qt::LeftButton);
  // The web link opens its address as it stands, while the two mail links gain a mailto scheme;
  // entries come in click order.
  EXPECT_EQ(OpenedAddresses(), (std::vector<QUrl>{QUrl(QStringLiteral("https://www.kestrune.example/")),
                                                  QUrl(QStringLiteral("mailto:support@kestrune.example")),
                                                  QUrl(QStringLiteral("mailto:orders@shop.example"))}));
  EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutDlgTest, EnterPressesOkAndEscCancels) {
  // Enter on a focused link presses OK, not the link.
  {
    CBrantelAboutDlg about(nullptr);
    // exec() blocks in its own loop, so the keys are queued on a zero timer that fires once that
    // loop runs; the fallback reject ends the loop if Return failed, so a failure shows as a wrong
    // result rather than a hang.
    QTimer::singleShot(0, [&] {
      about.WebLink()->setFocus();
      QTest::keyClick(about.WebLink(), Qt::Key_Return);
      if (about.isVisible()) about.reject();
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_TRUE(OpenedAddresses().empty());
  }
  {
    CBrantelAboutDlg about(nullptr);
    QTimer::singleShot(0, [&] {
      QTest::keyClick(&about, Qt::Key_Escape);
      // The fallback accept would give Accepted, which the expectation below refuses.
      if (about.isVisible()) about.accept();
    });
    EXPECT_EQ(about.exec(), QDialog::Rejected);
  }
  // Tab goes down the links to OK.
  CBrantelAboutDlg about(nullptr);
  EXPECT_EQ(about.WebLink()->nextInFocusChain()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  std::vector<QWidget*> tabbing;
  QWidget* widget = about.WebLink();
  // Walks the focus chain once round from the web link, keeping the widgets Tab can reach; the cap
  // of 8 ends the walk if the chain never comes back to its start.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) tabbing.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != about.WebLink() && tabbing.size() < 8);
  ASSERT_EQ(tabbing.size(), 4u);
  EXPECT_EQ(tabbing.back(), about.OkButton());
}

// Drags the window by a point of widget: press there, move by offset, release.
void Drag(QWidget* widget, QPoint point, QPoint offset) {
  // The press point is fixed in global coordinates; every later point is computed from it, because
  // the widget itself moves with the window during the drag.
  const QPoint from = widget->mapToGlobal(point);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  // Four moves share the offset, ending on the full offset: for (40, 25) the first step is at (10,
  // 6) and the fourth at (40, 25).
  for (int step = 1; step <= 4; ++step) {
    const QPoint to = from + offset * step / 4;
    QMouseEvent move(QEvent::MouseMove, QPointF(widget->mapFromGlobal(to)), QPointF(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }
  const QPoint to = from + offset;
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(widget->mapFromGlobal(to)), QPointF(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Offsets add up: (40, 25), then (-30, 10) gives (10, 35), then (5, 5) gives (15, 40); the press
// on OK leaves that position unchanged.
TEST_F(AboutDlgTest, DraggingTheBackgroundOrThePictureMovesItButNotAButton) {
  CBrantelAboutDlg about(nullptr);
  about.move(100, 100);
  about.show();
  // Lets the show and move settle before the start position is read.
  QCoreApplication::processEvents();
  const QPoint start = about.pos();

  // The background left of the OK button.
  Drag(&about, QPoint(10, about.height() - 10), QPoint(40, 25));
  EXPECT_EQ(about.pos(), start + QPoint(40, 25));
  // The picture and the title text pass the press on to the dialog.
  Drag(about.Picture(), QPoint(20, 20), QPoint(-30, 10));
  EXPECT_EQ(about.pos(), start + QPoint(10, 35));
  Drag(about.TitleText(), QPoint(5, 5), QPoint(5, 5));
  EXPECT_EQ(about.pos(), start + QPoint(15, 40));
  // A button keeps its press.
  Drag(about.OkButton(), QPoint(5, 5), QPoint(50, 50));
  EXPECT_EQ(about.pos(), start + QPoint(15, 40));
  EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutDlgTest, TheAboutCommandRunsItModally) {
  RecoveryAppState state;
  CMainFrame frame(state);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* about = ModalWindowAs<CBrantelAboutDlg>();
    // With no modal window, seen stays false and the test fails instead of dereferencing null.
    if (!about) return;
    seen = about->TitleText()->text() == QStringLiteral("Kestrune v20.0");
    about->OkButton()->click();
  });
  // The click returns only once the dialog is closed, so seen is set by then.
  frame.GetRibbon()->Button(ui::ID_ABOUT)->click();
  EXPECT_TRUE(seen);
}

}  // namespace
