/*
 * Parses JSON text into Json values by recursive descent and answers lookups on them. JsonParser
 * walks a string_view with a single index, m_i; Document accepts one value with only white space
 * after it. The parser writes a Json's kind, text, number, keys and items directly, and an object
 * keeps its keys and items in parallel vectors in source order. Indexing with a missing position
 * or key returns a shared static null.
 */
#include "support/json/Json.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/Utf.h"
#include "support/Layers.h"

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : m_s(text) {}

  std::optional<Json> Document() {
    Json v;
    if (!Value(v, 0)) return std::nullopt;
    Space();
    if (m_i != m_s.size()) return std::nullopt;
    return v;
  }

 private:
  void Space() {
    while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\n' || m_s[m_i] == '\r' || m_s[m_i] == '\t')) ++m_i;
  }
  bool Literal(std::string_view word) {
    // substr stops at the end of the text, so a short remainder such as "nul" fails the
    // comparison.
    if (m_s.substr(m_i, word.size()) != word) return false;
    m_i += word.size();
    return true;
  }
  // A code point is encoded as UTF-16 first, then converted to UTF-8.
  static void AppendUtf8(std::string& out, unsigned cp) {
    std::u16string one;
    base::AppendUtf16(one, cp);
    out += Utf16ToUtf8(one);
  }
  // m_i advances even when a digit is bad. The caller then either fails or restores the index
  // itself.
  bool Hex4(unsigned& out) {
    if (m_i + 4 > m_s.size()) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = m_s[m_i++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        out |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        out |= static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  // Unescaped bytes are copied as they are, so UTF-8 in the text passes through unchanged.
  bool String(std::string& out) {
    if (m_i >= m_s.size() || m_s[m_i] != '"') return false;
    ++m_i;
    while (m_i < m_s.size()) {
      const char c = m_s[m_i++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (m_i >= m_s.size()) return false;
      const char e = m_s[m_i++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && m_s.substr(m_i, 2) == "\\u") {
            const std::size_t save = m_i;
            m_i += 2;
            unsigned low;
            if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // An unpaired high surrogate is appended alone, and the escape after it is read
              // again as a separate escape.
              m_i = save;
            }
          }
          AppendUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Value(Json& v, int depth) {
    // Nesting is capped at 200 levels, so deep input fails instead of recursing further.
    if (depth > 200) return false;
    Space();
    if (m_i >= m_s.size()) return false;
    const char c = m_s[m_i];
    // null leaves v as it was constructed.
    if (c == 'n') return Literal("null");
    if (c == 't' || c == 'f') {
      v.m_kind = Json::Kind::Bool;
      v.m_bool = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == '"') {
      v.m_kind = Json::Kind::String;
      return String(v.m_text);
    }
    if (c == '[' || c == '{') {
      const bool object = c == '{';
      v.m_kind = object ? Json::Kind::Object : Json::Kind::Array;
      ++m_i;
      Space();
      // An empty container closes at once. "[1,]" fails because, after the comma, Value sees ']'.
      if (m_i < m_s.size() && m_s[m_i] == (object ? '}' : ']')) {
        ++m_i;
        return true;
      }
      for (;;) {
        if (object) {
          Space();
          std::string key;
          if (!String(key)) return false;
          Space();
          if (m_i >= m_s.size() || m_s[m_i++] != ':') return false;
          // Duplicate keys are all kept; Find returns the first one.
          v.m_keys.push_back(std::move(key));
        }
        Json item;
        if (!Value(item, depth + 1)) return false;
        v.m_items.push_back(std::move(item));
        Space();
        if (m_i >= m_s.size()) return false;
        const char sep = m_s[m_i++];
        if (sep == ',') continue;
        return sep == (object ? '}' : ']');
      }
    }
    // Any run of number characters is taken, and strtod must consume the whole run. So "1-2" and a
    // lone "-" fail, while text such as "01" is accepted as strtod reads it.
    const std::size_t start = m_i;
    while (m_i < m_s.size() && (std::string_view("+-.0123456789eE").find(m_s[m_i]) != std::string_view::npos)) ++m_i;
    if (m_i == start) return false;
    v.m_kind = Json::Kind::Number;
    v.m_text = std::string(m_s.substr(start, m_i - start));
    char* end = nullptr;
    v.m_number = std::strtod(v.m_text.c_str(), &end);
    // The text is kept as well, so integers beyond double precision keep all their digits.
    return end && *end == '\0';
  }

  std::string_view m_s;
  std::size_t m_i = 0;
};

std::optional<Json> Json::Parse(std::string_view text) { return JsonParser(text).Document(); }

std::optional<Json> Json::ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An unreadable file gives nullopt before parsing starts.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Parse(text);
}

std::u16string Json::AsU16() const { return Utf8ToUtf16(m_text); }

const Json& Json::operator[](std::size_t i) const {
  static const Json null;
  // A position beyond the end gives the static null.
  return i < m_items.size() ? m_items[i] : null;
}

const Json* Json::Find(std::string_view key) const {
  // A value that is not an object never finds a key.
  if (m_kind != Kind::Object) return nullptr;
  for (std::size_t i = 0; i < m_keys.size(); ++i) {
    if (m_keys[i] == key) return &m_items[i];
  }
  return nullptr;
}

const Json& Json::operator[](std::string_view key) const {
  static const Json null;
  const Json* v = Find(key);
  return v ? *v : null;
}
