/*
 * Checks that the parser reads every kind of value, keeps member order and number text, decodes
 * escapes including a surrogate pair, and refuses malformed text.
 */
#include <gtest/gtest.h>

#include "support/Layers.h"
#include "support/json/Json.h"

TEST(Json, ReadsEveryKindOfValue) {
  auto doc = Json::Parse(R"( {"b": true, "n": -12.5e1, "big": 9007199254740993, "s": "a\"\u00e9\ud83d\ude00",
                              "a": [null, false, [], {}], "z": 0} )");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Keys(), (std::vector<std::string>{"b", "n", "big", "s", "a", "z"}));
  EXPECT_TRUE((*doc)["b"].AsBool());
  EXPECT_DOUBLE_EQ((*doc)["n"].AsDouble(), -125.0);
  // 2^53 + 1 has no exact double, so only the kept text holds its exact digits.
  EXPECT_EQ((*doc)["big"].NumberText(), "9007199254740993");
  EXPECT_EQ((*doc)["s"].AsU16(), u"a\"\u00e9\U0001F600");
  EXPECT_EQ((*doc)["a"].size(), 4u);
  EXPECT_TRUE((*doc)["a"][0].IsNull());
  EXPECT_TRUE((*doc)["a"][2].IsArray());
  EXPECT_TRUE((*doc)["missing"].IsNull());
  EXPECT_EQ(doc->Find("missing"), nullptr);
}

TEST(Json, RefusesMalformedText) {
  // The cases are empty text, an unclosed object, a trailing comma, a missing colon, an
  // unterminated string, a second value, a cut literal and a missing member value.
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"open", "[1] 2", "nul", "{\"a\":}"}) {
    EXPECT_FALSE(Json::Parse(bad)) << bad;
  }
}
