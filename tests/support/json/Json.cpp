#include "support/json/Json.h"

#include <charconv>
#include <fstream>
#include <sstream>

JsonError::JsonError(const std::string& what, std::size_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)), m_offset(offset) {}

JsonValue JsonValue::MakeBool(bool value) {
  JsonValue v;
  v.m_kind = Kind::Bool;
  v.m_bool = value;
  return v;
}

JsonValue JsonValue::MakeNumber(double value, std::string text) {
  JsonValue v;
  v.m_kind = Kind::Number;
  v.m_number = value;
  v.m_text = std::move(text);
  return v;
}

JsonValue JsonValue::MakeString(std::string utf8, std::u16string utf16) {
  JsonValue v;
  v.m_kind = Kind::String;
  v.m_text = std::move(utf8);
  v.m_utf16 = std::move(utf16);
  return v;
}

JsonValue JsonValue::MakeArray(JsonArray items) {
  JsonValue v;
  v.m_kind = Kind::Array;
  v.m_array = std::move(items);
  return v;
}

JsonValue JsonValue::MakeObject(JsonObject members) {
  JsonValue v;
  v.m_kind = Kind::Object;
  v.m_object = std::move(members);
  return v;
}

void JsonValue::expect(Kind kind) const {
  if (m_kind != kind) throw std::logic_error("JSON value is of another kind");
}

bool JsonValue::asBool() const {
  expect(Kind::Bool);
  return m_bool;
}

double JsonValue::asNumber() const {
  expect(Kind::Number);
  return m_number;
}

const std::string& JsonValue::numberText() const {
  expect(Kind::Number);
  return m_text;
}

const std::string& JsonValue::asString() const {
  expect(Kind::String);
  return m_text;
}

const std::u16string& JsonValue::asU16String() const {
  expect(Kind::String);
  return m_utf16;
}

const JsonArray& JsonValue::asArray() const {
  expect(Kind::Array);
  return m_array;
}

const JsonObject& JsonValue::asObject() const {
  expect(Kind::Object);
  return m_object;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  if (m_kind != Kind::Object) return nullptr;
  for (const auto& [name, value] : m_object) {
    if (name == key) return &value;
  }
  return nullptr;
}

namespace {

constexpr int kMaxDepth = 256;
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  JsonValue parseDocument() {
    JsonValue value = parseValue(0);
    skipSpace();
    if (m_pos != m_text.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw JsonError(what, m_pos); }

  bool atEnd() const { return m_pos >= m_text.size(); }
  char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++m_pos;
  }

  void expectChar(char c) {
    if (!consume(c)) fail(std::string("expected '") + c + "'");
  }

  void expectWord(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) fail("unknown literal");
    m_pos += word.size();
  }

  JsonValue parseValue(int depth) {
    if (depth > kMaxDepth) fail("nesting too deep");
    skipSpace();
    if (atEnd()) fail("unexpected end");
    switch (peek()) {
      case '{': return parseObject(depth);
      case '[': return parseArray(depth);
      case '"': {
        std::string utf8;
        std::u16string utf16;
        parseString(utf8, utf16);
        return JsonValue::MakeString(std::move(utf8), std::move(utf16));
      }
      case 't': expectWord("true"); return JsonValue::MakeBool(true);
      case 'f': expectWord("false"); return JsonValue::MakeBool(false);
      case 'n': expectWord("null"); return JsonValue();
      default: return parseNumber();
    }
  }

  bool consume(char c) {
    if (atEnd() || peek() != c) return false;
    ++m_pos;
    return true;
  }

  // Items separated by ',' between open and close; readItem reads one item.
  template <class ReadItem>
  void parseSequence(char open, char close, ReadItem readItem) {
    expectChar(open);
    skipSpace();
    if (consume(close)) return;
    do {
      skipSpace();
      readItem();
      skipSpace();
    } while (consume(','));
    expectChar(close);
  }

  JsonValue parseObject(int depth) {
    JsonObject members;
    parseSequence('{', '}', [&] {
      std::string key;
      std::u16string ignored;
      parseString(key, ignored);
      skipSpace();
      expectChar(':');
      members.emplace_back(std::move(key), parseValue(depth + 1));
    });
    return JsonValue::MakeObject(std::move(members));
  }

  JsonValue parseArray(int depth) {
    JsonArray items;
    parseSequence('[', ']', [&] { items.push_back(parseValue(depth + 1)); });
    return JsonValue::MakeArray(std::move(items));
  }

  JsonValue parseNumber() {
    const std::size_t start = m_pos;
    auto digits = [&] {
      const std::size_t from = m_pos;
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++m_pos;
      return m_pos - from;
    };
    consume('-');
    if (!consume('0') && digits() == 0) fail("invalid value");
    if (consume('.') && digits() == 0) fail("digits expected after '.'");
    if (consume('e') || consume('E')) {
      if (!consume('+')) consume('-');
      if (digits() == 0) fail("digits expected in exponent");
    }
    std::string text(m_text.substr(start, m_pos - start));
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
      fail("invalid number");
    }
    return JsonValue::MakeNumber(value, std::move(text));
  }

  unsigned hex4() {
    if (m_pos + 4 > m_text.size()) fail("short \\u escape");
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_pos++];
      unit <<= 4;
      if (c >= '0' && c <= '9') unit |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') unit |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') unit |= static_cast<unsigned>(c - 'A' + 10);
      else fail("invalid \\u escape");
    }
    return unit;
  }

  // One code point of raw UTF-8; malformed sequences are an error.
  char32_t utf8CodePoint() {
    const auto lead = static_cast<unsigned char>(m_text[m_pos]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      ++m_pos;
      return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      fail("invalid UTF-8");
    }
    if (m_pos + extra >= m_text.size()) fail("truncated UTF-8");
    for (int i = 1; i <= extra; ++i) {
      const auto c = static_cast<unsigned char>(m_text[m_pos + i]);
      if ((c & 0xC0) != 0x80) fail("invalid UTF-8");
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp)) fail("invalid UTF-8");
    m_pos += extra + 1;
    return cp;
  }

  void parseString(std::string& utf8, std::u16string& utf16) {
    expectChar('"');
    for (;;) {
      if (atEnd()) fail("unterminated string");
      const char c = peek();
      if (c == '"') {
        ++m_pos;
        return;
      }
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        const char32_t cp = utf8CodePoint();
        AppendUtf8(utf8, cp);
        AppendUtf16(utf16, cp);
        continue;
      }
      ++m_pos;
      if (atEnd()) fail("unterminated escape");
      const char e = m_text[m_pos++];
      char32_t cp = 0;
      switch (e) {
        case '"': cp = '"'; break;
        case '\\': cp = '\\'; break;
        case '/': cp = '/'; break;
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'u': {
          const unsigned unit = hex4();
          if (IsHighSurrogate(unit) && m_text.substr(m_pos, 2) == "\\u") {
            const std::size_t back = m_pos;
            m_pos += 2;
            const unsigned low = hex4();
            if (IsLowSurrogate(low)) {
              cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
              break;
            }
            m_pos = back;  // not a pair: the next escape stands on its own
          }
          if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // A lone surrogate: kept as the unit in UTF-16, U+FFFD in UTF-8.
            utf16 += static_cast<char16_t>(unit);
            AppendUtf8(utf8, kReplacement);
            continue;
          }
          cp = unit;
          break;
        }
        default: --m_pos; fail("invalid escape");
      }
      AppendUtf8(utf8, cp);
      AppendUtf16(utf16, cp);
    }
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

}  // namespace

JsonValue ParseJson(std::string_view text) { return Parser(text).parseDocument(); }

JsonValue ReadJsonFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return ParseJson(buffer.str());
}
