// The splash window: its shape from the picture, its timings and its placement.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "app/CMainFrame.h"
#include "app/CSplashScreenEx.h"
#include "support/Layers.h"

namespace {

// The key colour the splash picture is cut by; LoadPicture receives the same colour as its red,
// green and blue arguments 255, 0, 255.
constexpr QRgb kKey = qRgb(255, 0, 255);

// A picture from rows of text, top row first: 'k' is the key colour, 'a' a key-coloured pixel
// that is fully transparent, 'o' another colour, 't' another colour fully transparent.
QImage Picture(const std::vector<std::string>& rows) {
  // The width comes from the first row, so rows must not be empty and every row must be as long as
  // the first.
  QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Any letter other than k, a and t, 'o' included, falls to the default and gives an opaque
      // non-key colour.
      switch (rows[y][x]) {
        case 'k': image.setPixel(x, y, kKey); break;
        // qRgb sets alpha to 0xff, so the mask keeps the key's red, green and blue and clears only
        // the alpha: 0xffff00ff becomes 0x00ff00ff.
        case 'a': image.setPixel(x, y, kKey & 0x00ffffffu); break;
        case 't': image.setPixel(x, y, qRgba(10, 20, 30, 0)); break;
        default: image.setPixel(x, y, qRgb(30, 90, 160)); break;
      }
    }
  }
  return image;
}

// One table case: the picture as text rows, and the one-pixel-high rectangles expected from them.
struct RegionCase {
  const char* name;
  std::vector<std::string> rows;
  // Within a row the runs go left to right, and a run never merges with the same run in the next
  // row, so a full 3 x 2 picture gives two rectangles.
  std::vector<QRect> rectangles;  // in the order they are built: rows from the bottom up
};

TEST(SplashRegion, RectanglesFollowTheRunsOfNonKeyPixels) {
  // In the hole case the bottom row gives (0,2,5,1), the middle row "okkoo" gives (0,1,1,1) and
  // (3,1,2,1), and the top row gives (0,0,5,1).
  const RegionCase cases[] = {
      {"full picture: one rectangle per row, together the whole picture",
       {"ooo", "ooo"},
       {QRect(0, 1, 3, 1), QRect(0, 0, 3, 1)}},
      {"all key colour: nothing", {"kkkk", "kkkk", "kkkk"}, {}},
      {"a hole splits the row's run",
       {"ooooo", "okkoo", "ooooo"},
       {QRect(0, 2, 5, 1), QRect(0, 1, 1, 1), QRect(3, 1, 2, 1), QRect(0, 0, 5, 1)}},
      {"a run ending at the right edge ends at the picture's edge", {"kkooo"}, {QRect(2, 0, 3, 1)}},
      {"a run starting at the left edge", {"ookkk"}, {QRect(0, 0, 2, 1)}},
      {"one pixel in the last column is a 1 x 1 rectangle in its row only", {"kkkko", "kkkkk"}, {QRect(4, 0, 1, 1)}},
      {"runs never continue into the next row", {"kkkoo", "ookkk"}, {QRect(0, 1, 2, 1), QRect(3, 0, 2, 1)}},
      {"only the colour counts, not the alpha", {"aotk"}, {QRect(1, 0, 2, 1)}},
      {"several runs in one row, left to right",
       {"okokoko"},
       {QRect(0, 0, 1, 1), QRect(2, 0, 1, 1), QRect(4, 0, 1, 1), QRect(6, 0, 1, 1)}},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage picture = Picture(c.rows);
    EXPECT_EQ(CSplashScreenEx::RegionRectangles(picture, kKey), c.rectangles);
    // The union of the rectangles merges the stacked rows, so the second check compares covered
    // pixels, not the order in which rectangles are built.
    QRegion expected;
    for (const QRect& r : c.rectangles) expected += r;
    EXPECT_EQ(CSplashScreenEx::BuildWindowRegion(picture, kKey), expected);
  }
}

TEST(SplashRegion, FullPictureIsItsWholeRectangleAndKeyPictureIsEmpty) {
  EXPECT_EQ(CSplashScreenEx::BuildWindowRegion(Picture({"oooo", "oooo", "oooo"}), kKey), QRegion(0, 0, 4, 3));
  EXPECT_TRUE(CSplashScreenEx::BuildWindowRegion(Picture({"kk", "kk"}), kKey).isEmpty());
  // A null image has no pixels, so its region is empty like an all-key one.
  EXPECT_TRUE(CSplashScreenEx::BuildWindowRegion(QImage(), kKey).isEmpty());
}

TEST(SplashRegion, TheProgramsPictureIsShapedByItsKeyColour) {
  TestApplication();
  // Made with new and watched by a QPointer, which becomes null once the object is destroyed.
  CSplashScreenEx* splash = new CSplashScreenEx();
  QPointer<CSplashScreenEx> alive(splash);
  // The timeout of 2000 ms and the style value 15 are the same ones the main window's splash
  // carries.
  ASSERT_TRUE(splash->CreateSplash(nullptr, QString(), 2000, 15));
  ASSERT_TRUE(splash->LoadPicture(QStringLiteral(":/pictures/splash.svg"), 255, 0, 255));
  EXPECT_EQ(splash->PictureSize(), QSize(480, 269));
  const QImage& picture = splash->Picture();
  const QRegion region = splash->Region();
  // The corners and the sky above the card are cut away; the card and the disc stay.
  EXPECT_EQ(picture.pixel(0, 0) & 0xffffffu, kKey & 0xffffffu);
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(479, 268)));
  EXPECT_FALSE(region.contains(QPoint(300, 10)));
  EXPECT_TRUE(region.contains(QPoint(240, 150)));
  EXPECT_TRUE(region.contains(QPoint(96, 30)));  // the disc breaks out above the card
  EXPECT_EQ(region, CSplashScreenEx::BuildWindowRegion(picture, kKey));
  EXPECT_EQ(splash->mask(), region);
  // Every pixel is either the key colour or opaque and outside it: no pink fringe.
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y) & 0xffffffu;
      ASSERT_EQ(region.contains(QPoint(x, y)), pixel != (kKey & 0xffffffu)) << x << "," << y;
    }
  }
  delete splash;
}

TEST(SplashScreen, FadesInStaysAndFadesOutCentredAndTopMost) {
  TestApplication();
  QWidget owner;
  auto* splash = new CSplashScreenEx();
  QPointer<CSplashScreenEx> alive(splash);
  ASSERT_TRUE(splash->CreateSplash(&owner, QString(), 2000, 15));
  ASSERT_TRUE(splash->LoadPicture(QStringLiteral(":/pictures/splash.svg"), 255, 0, 255));

  EXPECT_EQ(splash->StyleBits(), 15u);
  EXPECT_EQ(splash->Timeout(), 2000);
  EXPECT_EQ(CSplashScreenEx::kFadeInMs, 500);
  EXPECT_EQ(CSplashScreenEx::kFadeOutMs, 200);
  // Above every window, no taskbar entry, no frame, owned by its owner.
  const Qt::WindowFlags flags = splash->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(splash->isWindow());
  EXPECT_EQ(splash->parentWidget(), &owner);
  // Centred on the primary screen's work area, with integer halves.
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // Integer halves truncate: on a 1920 x 1080 work area at (0,0), x is (1920 - 480) / 2 = 720 and
  // y is (1080 - 269) / 2 = 405.
  const QPoint centred(work.x() + (work.width() - 480) / 2, work.y() + (work.height() - 269) / 2);
  EXPECT_EQ(splash->Position(), centred);
  EXPECT_FALSE(splash->isVisible());

  splash->ShowSplash();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->geometry(), QRect(centred, QSize(480, 269)));
  // Fading in over 500 ms; the 2000 ms start when it has ended.
  ASSERT_NE(splash->Fade(), nullptr);
  EXPECT_EQ(splash->Fade()->duration(), 500);
  EXPECT_EQ(splash->Fade()->endValue().toDouble(), 1.0);
  // While the fade-in runs the display timer is idle; once the fade has ended Fade() is null and
  // the timer has started.
  EXPECT_FALSE(splash->DisplayTimer().isActive());
  ASSERT_TRUE(PumpQtUntil([&] { return splash->DisplayTimer().isActive(); }));
  EXPECT_EQ(splash->DisplayTimer().interval(), 2000);
  EXPECT_EQ(splash->Fade(), nullptr);

  // Hiding (what the timer does) fades out over 200 ms, then the splash destroys itself.
  splash->HideSplash();
  EXPECT_FALSE(splash->DisplayTimer().isActive());
  ASSERT_NE(splash->Fade(), nullptr);
  EXPECT_EQ(splash->Fade()->duration(), 200);
  EXPECT_EQ(splash->Fade()->endValue().toDouble(), 0.0);
  // alive turning null shows that the splash deleted itself after the fade-out.
  ASSERT_TRUE(PumpQtUntil([&] { return alive.isNull(); }));
}

TEST(SplashScreen, EndsByItselfWhenItsTimeIsUp) {
  TestApplication();
  auto* splash = new CSplashScreenEx();
  QPointer<CSplashScreenEx> alive(splash);
  // A 1 ms timeout with both fade bits and no centring bit, so the splash hides by itself almost
  // at once and keeps its place at (0,0).
  splash->CreateSplash(nullptr, QStringLiteral("Loading"), 1, CSplashScreenEx::kFadeIn | CSplashScreenEx::kFadeOut);
  ASSERT_TRUE(splash->LoadPicture(QStringLiteral(":/pictures/splash.svg"), 255, 0, 255));
  // Not centred: it stays where it was put.
  EXPECT_EQ(splash->Position(), QPoint(0, 0));
  bool faded = false;
  splash->ShowSplash();
  ASSERT_TRUE(PumpQtUntil([&] {
    // The fade-out is recorded while the splash still exists, because by the time the loop stops
    // the splash is gone.
    if (alive && alive->Fade() && alive->Fade()->endValue().toDouble() == 0.0) faded = true;
    return alive.isNull();
  }));
  EXPECT_TRUE(faded);
}

TEST(SplashScreen, WithoutFadingItShowsAndHidesAtOnce) {
  TestApplication();
  auto* splash = new CSplashScreenEx();
  QPointer<CSplashScreenEx> alive(splash);
  // Only the centring bit is set, so showing and hiding take effect at once with no Fade object.
  splash->CreateSplash(nullptr, QString(), 2000, CSplashScreenEx::kCenter);
  ASSERT_TRUE(splash->LoadPicture(QStringLiteral(":/pictures/splash.svg"), 255, 0, 255));
  splash->ShowSplash();
  EXPECT_EQ(splash->Fade(), nullptr);
  EXPECT_TRUE(splash->DisplayTimer().isActive());
  splash->HideSplash();
  EXPECT_FALSE(splash->isVisible());
  ASSERT_TRUE(PumpQtUntil([&] { return alive.isNull(); }));
}

TEST(SplashScreen, NoKeyColourMeansNoShapeAndAMissingPictureFails) {
  TestApplication();
  CSplashScreenEx splash;
  splash.CreateSplash(nullptr, QString(), 2000, 15);
  // A red value of -1 means no key colour: the picture loads but the region and the mask stay
  // empty.
  ASSERT_TRUE(splash.LoadPicture(QStringLiteral(":/pictures/splash.svg"), -1, 0, 255));
  EXPECT_TRUE(splash.Region().isEmpty());
  EXPECT_TRUE(splash.mask().isEmpty());
  // 0xffff is -1 as a 16-bit value.
  CSplashScreenEx other;
  other.CreateSplash(nullptr, QString(), 2000, 15);
  ASSERT_TRUE(other.LoadPicture(QStringLiteral(":/pictures/splash.svg"), 255, 0xffff, 255));
  EXPECT_TRUE(other.Region().isEmpty());

  CSplashScreenEx missing;
  missing.CreateSplash(nullptr, QString(), 2000, 15);
  // A resource that does not exist makes LoadPicture fail and leaves the picture size at 0 x 0.
  EXPECT_FALSE(missing.LoadPicture(QStringLiteral(":/pictures/none.svg"), 255, 0, 255));
  EXPECT_EQ(missing.PictureSize(), QSize(0, 0));
}

TEST(SplashScreen, TheMainWindowShowsOneThatGoesWithIt) {
  TestApplication();
  QPointer<CSplashScreenEx> splash;
  {
    RecoveryAppState state;
    CMainFrame frame(state);
    // Constructing the frame alone creates exactly one splash, as a child of the frame.
    const QList<CSplashScreenEx*> splashes = frame.findChildren<CSplashScreenEx*>();
    ASSERT_EQ(splashes.size(), 1);
    splash = splashes.front();
    EXPECT_EQ(splash->Timeout(), 2000);
    EXPECT_EQ(splash->StyleBits(), 15u);
    EXPECT_EQ(splash->PictureSize(), QSize(480, 269));
    EXPECT_FALSE(splash->Region().isEmpty());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->Text().isEmpty());
  }
  // Destroying the frame at the end of the block also destroyed its child splash.
  EXPECT_TRUE(splash.isNull());
}

}  // namespace
