#include "support/json/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(JsonTest, ReadsEveryKindAndKeepsNumberText) {
  const JsonValue doc = ParseJson(R"( {"t": true, "f": false, "n": null,
      "x": -12.50e1, "big": 2147483648, "zero": 0, "s": "", "a": [1, [], {}]} )");
  ASSERT_TRUE(doc.isObject());
  EXPECT_TRUE(doc.find("t")->asBool());
  EXPECT_FALSE(doc.find("f")->asBool());
  EXPECT_TRUE(doc.find("n")->isNull());
  EXPECT_DOUBLE_EQ(doc.find("x")->asNumber(), -125.0);
  EXPECT_EQ(doc.find("x")->numberText(), "-12.50e1");
  EXPECT_EQ(doc.find("big")->numberText(), "2147483648");
  EXPECT_DOUBLE_EQ(doc.find("big")->asNumber(), 2147483648.0);
  EXPECT_EQ(doc.find("zero")->numberText(), "0");
  EXPECT_EQ(doc.find("s")->asString(), "");
  const JsonArray& a = doc.find("a")->asArray();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[1].isArray() && a[1].asArray().empty());
  EXPECT_TRUE(a[2].isObject() && a[2].asObject().empty());
  EXPECT_EQ(doc.find("missing"), nullptr);
  EXPECT_EQ(a[0].find("x"), nullptr);  // not an object
}

TEST(JsonTest, ObjectKeepsMemberOrderAndFindsTheFirstOfARepeatedKey) {
  const JsonValue doc = ParseJson(R"({"z": 1, "a": 2, "m": 3, "a": 4})");
  const JsonObject& members = doc.asObject();
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].first, "z");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[2].first, "m");
  EXPECT_EQ(members[3].first, "a");
  EXPECT_EQ(doc.find("a")->numberText(), "2");
}

TEST(JsonTest, DecodesStringsToUtf8AndUtf16) {
  // Escapes, a surrogate pair, raw two- and four-byte UTF-8.
  const JsonValue v = ParseJson("\"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00 \xC3\xA9 \xF0\x9F\x98\x80\"");
  EXPECT_EQ(v.asString(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80 \xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(v.asU16String(), u"a\"\\/\b\f\n\r\t\u00e9\U0001F600 \u00e9 \U0001F600");
}

TEST(JsonTest, LoneSurrogateEscapeStaysInUtf16AndIsReplacedInUtf8) {
  const JsonValue v = ParseJson(R"("x\ud800\u0041")");
  EXPECT_EQ(v.asU16String(), std::u16string({u'x', char16_t(0xD800), u'A'}));
  EXPECT_EQ(v.asString(), "x\xEF\xBF\xBD" "A");
}

TEST(JsonTest, RejectsMalformedText) {
  const std::string deep(300, '[');
  const char* const cases[] = {
      "",          "  ",         "[1,]",       "{\"a\" 1}",  "{\"a\":1,}", "{1:2}",
      "01",        "1.",         "-",          "1e",         "+1",         ".5",
      "\"abc",     "\"\\x\"",    "\"\\u12\"",  "[1] 2",      "tru",        "nul",
      "\"\x01\"",  "\"\xC3\"",   "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF5\x80\x80\x80\"",
  };
  for (const char* text : cases) {
    EXPECT_THROW(ParseJson(text), JsonError) << "input: " << text;
  }
  EXPECT_THROW(ParseJson(deep), JsonError);
}

TEST(JsonTest, AccessorOfAnotherKindThrows) {
  const JsonValue v = ParseJson("[\"s\"]");
  EXPECT_THROW(v.asObject(), std::logic_error);
  EXPECT_THROW(v.asArray()[0].asNumber(), std::logic_error);
  EXPECT_THROW(v.asArray()[0].numberText(), std::logic_error);
}

TEST(JsonTest, ReadsAFixtureFile) {
  const std::filesystem::path file =
      std::filesystem::path(KESTRUNE_FIXTURES_DIR) / "expected" / "queryTestV1997.mdb.json";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures not found at " << KESTRUNE_FIXTURES_DIR;
  const JsonValue doc = ReadJsonFile(file);
  EXPECT_EQ(doc.find("format")->asString(), "JET3");
  EXPECT_FALSE(doc.find("tables")->asArray().empty());
  EXPECT_THROW(ReadJsonFile(file.parent_path() / "no-such-file.json"), std::runtime_error);
}
