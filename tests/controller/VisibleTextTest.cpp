// How the window shows a name read from a damaged file: the one mapping the tree, the caption,
// the grid's headings and the log share.
#include <gtest/gtest.h>

#include <string>

#include "controller/VisibleText.h"
#include "support/Layers.h"

namespace {

struct Case {
  const char* what;
  std::u16string text;
  std::u16string shown;
};

TEST(VisibleText, ControlCharactersBecomeEscapesEveryFontDraws) {
  const Case cases[] = {
      {"plain text, a backslash included", u"Orders\\2024 \u00E9\u4E2D", u"Orders\\2024 \u00E9\u4E2D"},
      {"tab, line feed, carriage return", u"a\tb\nc\rd", u"a\\tb\\nc\\rd"},
      {"a line break in front and at the end", u"\r\nShip\r\n", u"\\r\\nShip\\r\\n"},
      {"NUL, escape and the last C0 character", std::u16string(u"x") + u'\0' + u"\x1B\x1F", u"x\\x00\\x1B\\x1F"},
      {"DEL and the C1 controls", u"\x7F\x80\x85\x9F\xA0", u"\\x7F\\x80\\x85\\x9F\xA0"},
      {"line and paragraph separators", u"a\u2028b\u2029", u"a\\u2028b\\u2029"},
      {"a whole surrogate pair stays", u"\U0001F600", u"\U0001F600"},
      {"lone surrogates", std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), u"a\uFFFDb\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string shown = VisibleText(c.text);
    EXPECT_EQ(shown, c.shown);
    // Nothing that ends or hides a line is left, and only ASCII stands for what was escaped.
    for (const char16_t unit : shown) {
      EXPECT_FALSE(unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029);
    }
  }
}

TEST(VisibleText, AnItemsLineShowsNoLineEndAtItsEnd) {
  // A relationship's item text ends with a line end; one inside a name still shows.
  EXPECT_EQ(VisibleLine(u"RELATION : R ||TABLES : A->B ||FIELDS : x->y \n"),
            u"RELATION : R ||TABLES : A->B ||FIELDS : x->y ");
  EXPECT_EQ(VisibleLine(u"Ship\r\nName\r\n"), u"Ship\\r\\nName");
  EXPECT_EQ(VisibleLine(u"\r\n"), u"");
  EXPECT_EQ(VisibleLine(u"Tab\tat the end\t"), u"Tab\\tat the end\\t");
}

TEST(VisibleText, WholeUtf16ReplacesOnlyLoneSurrogates) {
  EXPECT_EQ(WholeUtf16(std::u16string(u"a\r\n") + char16_t(0xDBFF) + u"\U0001F600"), u"a\r\n\uFFFD\U0001F600");
}

}  // namespace
