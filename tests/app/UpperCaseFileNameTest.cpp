// The save's Qt-free upper-casing of a file name against the window's: every
// character of the Basic Multilingual Plane and beyond upper-cases alike.

#include <gtest/gtest.h>

#include <QString>

#include "app/CHarrowgateApp.h"
#include "base/Utf.h"
#include "support/Layers.h"
#include "writer/SaveFolder.h"

TEST(UpperCaseFileName, TheSaveAndTheWindowUpperCaseEveryCharacterAlike) {
  int different = 0;
  for (char32_t c = 1; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::u16string path = u"/x/";
    base::AppendUtf16(path, c);
    if (UpperCaseFileName(path) != CHarrowgateApp::UpperCaseFileName(path) && ++different <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(different, 0);
}
