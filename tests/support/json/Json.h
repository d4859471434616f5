#pragma once
// A small JSON reader for tests: enough to read the expected-value files of the
// fixtures. Numbers keep their original text next to their double value (so a
// test can hand the text to the code under test as a cell would show it);
// strings are kept as UTF-8 and as UTF-16; object members keep their order.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<std::string, JsonValue>;
using JsonObject = std::vector<JsonMember>;

// Thrown for malformed text; offset is the byte position where reading failed.
class JsonError : public std::runtime_error {
 public:
  JsonError(const std::string& what, std::size_t offset);
  std::size_t offset() const { return m_offset; }

 private:
  std::size_t m_offset;
};

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  JsonValue() = default;  // null
  static JsonValue MakeBool(bool value);
  static JsonValue MakeNumber(double value, std::string text);
  static JsonValue MakeString(std::string utf8, std::u16string utf16);
  static JsonValue MakeArray(JsonArray items);
  static JsonValue MakeObject(JsonObject members);

  Kind kind() const { return m_kind; }
  bool isNull() const { return m_kind == Kind::Null; }
  bool isBool() const { return m_kind == Kind::Bool; }
  bool isNumber() const { return m_kind == Kind::Number; }
  bool isString() const { return m_kind == Kind::String; }
  bool isArray() const { return m_kind == Kind::Array; }
  bool isObject() const { return m_kind == Kind::Object; }

  // Accessors throw std::logic_error when the value is of another kind.
  bool asBool() const;
  double asNumber() const;
  const std::string& numberText() const;  // the number as written in the file
  const std::string& asString() const;    // UTF-8
  const std::u16string& asU16String() const;
  const JsonArray& asArray() const;
  const JsonObject& asObject() const;

  // The first member named key, or null when this is no object or has no such member.
  const JsonValue* find(std::string_view key) const;

 private:
  void expect(Kind kind) const;

  Kind m_kind = Kind::Null;
  bool m_bool = false;
  double m_number = 0.0;
  std::string m_text;  // number text or UTF-8 string
  std::u16string m_utf16;
  JsonArray m_array;
  JsonObject m_object;
};

// Parses one JSON value (RFC 8259) with nothing but white space after it.
JsonValue ParseJson(std::string_view text);
// Reads and parses a file; throws std::runtime_error when it cannot be read.
JsonValue ReadJsonFile(const std::filesystem::path& path);
