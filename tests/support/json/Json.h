#pragma once
// A small JSON reader for the tests' expected-data files: null, booleans, numbers
// (as double and as their text), strings (UTF-8), arrays, and objects in their
// stored key order.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Json {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  static std::optional<Json> Parse(std::string_view text);
  static std::optional<Json> ParseFile(const std::string& path);

  Kind kind() const { return m_kind; }
  bool IsNull() const { return m_kind == Kind::Null; }
  bool IsNumber() const { return m_kind == Kind::Number; }
  bool IsString() const { return m_kind == Kind::String; }
  bool IsArray() const { return m_kind == Kind::Array; }
  bool IsObject() const { return m_kind == Kind::Object; }

  bool AsBool() const { return m_bool; }
  double AsDouble() const { return m_number; }
  long long AsInt() const { return static_cast<long long>(m_number); }
  // A number's text as written in the file (exact for integers beyond 2^53).
  const std::string& NumberText() const { return m_text; }
  // A string's value in UTF-8, or as UTF-16.
  const std::string& AsString() const { return m_text; }
  std::u16string AsU16() const;

  // Array elements, or the values of an object.
  const std::vector<Json>& Items() const { return m_items; }
  const std::vector<std::string>& Keys() const { return m_keys; }
  std::size_t size() const { return m_items.size(); }
  const Json& operator[](std::size_t i) const;

  // The value of an object's key; nullptr when absent or not an object.
  const Json* Find(std::string_view key) const;
  // The value of an object's key, or a null value.
  const Json& operator[](std::string_view key) const;

 private:
  friend class JsonParser;
  Kind m_kind = Kind::Null;
  bool m_bool = false;
  double m_number = 0;
  std::string m_text;
  std::vector<std::string> m_keys;
  std::vector<Json> m_items;
};
