// The SQL view's font is fixed-pitch whatever the machine's "monospace" is. Here fontconfig is
// told that "monospace" is DejaVu Sans, a proportional font (as some machines' monospace font
// does not count as fixed-pitch either): the view still gets a fixed-pitch font. This program
// holds one test only: fontconfig reads its configuration once per process, before the first
// window.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <fstream>

#include "QtTestApp.h"
#include "app/ContentPanel.h"
#include "support/Layers.h"

namespace {

TEST(SqlViewFont, FixedPitchWhereTheSystemsMonospaceIsNot) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr) << "fontconfig must be configured before the application starts";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString config = folder.filePath(QStringLiteral("fonts.conf"));
  {
    std::ofstream out(config.toStdString());
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           "  <match target=\"pattern\">\n"
           "    <test name=\"family\"><string>monospace</string></test>\n"
           "    <edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>DejaVu Sans</string></edit>\n"
           "  </match>\n"
           "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
           "</fontconfig>\n";
  }
  qputenv("FONTCONFIG_FILE", config.toLocal8Bit());
  TestApplication();

  // What the system calls its fixed font is proportional here.
  ASSERT_FALSE(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).fixedPitch())
      << QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family().toStdString();
  ContentPanel panel;
  const QFontInfo shown(panel.SqlText()->font());
  EXPECT_TRUE(shown.fixedPitch()) << shown.family().toStdString();
  EXPECT_EQ(shown.family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(shown.pixelSize(), 14);
}

}  // namespace
