#pragma once
// The rows of a repaired database's tables, each row kept as a hash of all its values (the
// storage class and the exact bytes of each, in column order), counted: two tables' rows are
// set against each other without holding their values.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace damagebench {

struct TableRows {
  std::uint64_t count = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> rows;  // a row's hash -> how often it occurs

  // How many of these rows occur, value for value, among others (each row of others used once).
  std::uint64_t FoundIn(const TableRows& others) const;
};

class RepairedDatabase {
 public:
  explicit RepairedDatabase(const std::string& path);
  ~RepairedDatabase();
  RepairedDatabase(const RepairedDatabase&) = delete;
  RepairedDatabase& operator=(const RepairedDatabase&) = delete;

  bool IsOpen() const { return m_db != nullptr; }
  // Every row of the table; nothing when it cannot be read.
  std::optional<TableRows> Rows(const std::string& table) const;

 private:
  sqlite3* m_db = nullptr;
};

}  // namespace damagebench
