// UTF-8 and UTF-16: round trips, and what becomes of text that is not valid.

#include <gtest/gtest.h>

#include <string>

#include "base/Utf.h"

namespace {

TEST(Utf, ValidTextMakesTheRoundTripUnchanged) {
  // Each sample goes to UTF-8 and back. The samples include the code points where the UTF-8 length
  // changes (U+007F and U+0080, U+07FF and U+0800, U+FFFF), and the first and last code points
  // beyond the first plane, each held in UTF-16 as a surrogate pair.
  const std::u16string samples[] = {u"",
                                    u"plain",
                                    u"Gr\u00fc\u00dfe \u65e5\u672c",
                                    u"\U0001F600 ok",
                                    u"\U00010000\U0010FFFF",
                                    u"\u007F\u0080\u07FF\u0800\uFFFF"};
  for (const auto& s : samples) EXPECT_EQ(base::Utf8ToUtf16(base::Utf16ToUtf8(s)), s);
  // A character beyond the first plane takes four bytes, from one surrogate pair.
  EXPECT_EQ(base::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(base::Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Utf, AnUnpairedSurrogateBecomesTheReplacementCharacter) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  // Each unit that is not part of a high-then-low pair becomes the replacement character's three
  // bytes on its own. So a reversed pair gives two replacements, and a pair split by x gives two
  // with the x kept between them.
  const Case cases[] = {
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},                             // high alone
      {std::u16string(1, char16_t(0xDFFF)), "\xEF\xBF\xBD"},                             // low alone
      {u"a" + std::u16string(1, char16_t(0xDBFF)), "a\xEF\xBF\xBD"},                     // high at the end
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair reversed
      {std::u16string{char16_t(0xD800), u'x', char16_t(0xDC00)}, "\xEF\xBF\xBDx\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // ok starts true here, so only the call can make it false; for the valid text below it starts
    // false, so only the call can make it true.
    bool ok = true;
    EXPECT_EQ(base::Utf16ToUtf8(c.text, &ok), c.utf8);
    EXPECT_FALSE(ok);
  }
  bool ok = false;
  EXPECT_EQ(base::Utf16ToUtf8(u"\U0001F600", &ok), "\xF0\x9F\x98\x80");
  EXPECT_TRUE(ok);
}

TEST(Utf, EachByteThatStartsNoValidSequenceBecomesOneReplacementCharacter) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string text;
  };
  // Bytes are replaced one at a time, not as a whole sequence. An overlong form, a surrogate in
  // UTF-8 and a value past U+10FFFF each give one replacement per byte. A sequence cut short by b
  // loses only its two bytes, and the b is still read as b.
  const Case cases[] = {
      {"a byte no sequence starts with", "\xFF\x61", u"\uFFFDa"},
      {"a continuation byte alone", "\x80", u"\uFFFD"},
      {"an overlong two-byte form", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"an overlong three-byte form", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"a surrogate written as UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a sequence cut short at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"a sequence cut short by another character", "\xE2\x82\x62", u"\uFFFD\uFFFDb"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::Utf8ToUtf16(c.utf8), c.text) << c.what;
}

TEST(Utf, CodePointAtJoinsAPairAndLeavesALoneSurrogateAsItIs) {
  // The units are: 'a' at 0, the pair for U+1F600 at 1 and 2, a low surrogate with no high before
  // it at 3, and a high surrogate at the end at 4.
  const std::u16string text{u'a', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDC00), char16_t(0xD800)};
  const base::CodePoint a = base::CodePointAt(text, 0);
  EXPECT_EQ(a.value, U'a');
  EXPECT_EQ(a.units, 1u);
  const base::CodePoint pair = base::CodePointAt(text, 1);
  EXPECT_EQ(pair.value, U'\U0001F600');
  EXPECT_EQ(pair.units, 2u);
  // A low surrogate that begins the code point is given back as its own value, one unit long, not
  // replaced.
  const base::CodePoint low = base::CodePointAt(text, 3);
  EXPECT_EQ(low.value, 0xDC00u);
  EXPECT_EQ(low.units, 1u);
  const base::CodePoint last = base::CodePointAt(text, 4);  // a high surrogate with nothing after it
  EXPECT_EQ(last.value, 0xD800u);
  EXPECT_EQ(last.units, 1u);
  // Utf8Length is checked at each size boundary: the largest one-byte code point, the smallest
  // two-byte, the largest three-byte and the smallest four-byte.
  EXPECT_EQ(base::Utf8Length(U'\u007F'), 1u);
  EXPECT_EQ(base::Utf8Length(U'\u0080'), 2u);
  EXPECT_EQ(base::Utf8Length(U'\uFFFF'), 3u);
  EXPECT_EQ(base::Utf8Length(U'\U00010000'), 4u);
}

TEST(Utf, MapCodePointsMapsWholeCharactersAndKeepsAnUnpairedSurrogate) {
  // a becomes a character beyond the first plane, and that character becomes b.
  const auto swap = [](char32_t c) -> char32_t { return c == U'a' ? U'\U0001F600' : c == U'\U0001F600' ? U'b' : c; };
  const std::u16string lone{char16_t(0xDC00), u'x', char16_t(0xD800)};
  // Each character is mapped once. a becomes U+1F600 and the U+1F600 already in the text becomes
  // b, but the U+1F600 made from a is not mapped again to b.
  EXPECT_EQ(base::MapCodePoints(u"a\U0001F600c", swap), u"\U0001F600bc");
  // lone holds a low surrogate, x, then a high surrogate; neither surrogate has a partner, and the
  // result equals the input.
  EXPECT_EQ(base::MapCodePoints(lone, swap), lone);
  EXPECT_EQ(base::MapCodePoints(u"", swap), u"");
}

}  // namespace
