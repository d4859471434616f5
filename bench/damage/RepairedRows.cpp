/*
 * Reads every row of a table from a repaired SQLite database, opened read-only, and reduces each
 * row to a 64-bit hash. The hashes are counted in a multiset, so FoundIn can compare two tables
 * without holding their values. Rows feeds each value's storage class and bytes into RowHash, in
 * column order.
 */
#include "RepairedRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace damagebench {

namespace {

class RowHash {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // This is FNV-1a over 64 bits: each byte is xored in and the hash is multiplied by the FNV
    // prime; the starting value of m_hash is the FNV offset basis.
    for (std::size_t i = 0; i < size; ++i) m_hash = (m_hash ^ bytes[i]) * 0x100000001B3ull;
  }
  template <class T>
  void AddValue(T value) {
    // Hashes the value's bytes as they lie in memory, so hashes depend on the machine's byte order
    // and type sizes.
    Add(&value, sizeof value);
  }
  std::uint64_t Value() const { return m_hash; }

 private:
  std::uint64_t m_hash = 0xCBF29CE484222325ull;
};

std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  // Embedded quotes are doubled, so the name a"b becomes "a""b", a quoted SQL identifier.
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::uint64_t TableRows::FoundIn(const TableRows& others) const {
  std::uint64_t found = 0;
  for (const auto& [hash, n] : rows) {
    const auto it = others.rows.find(hash);
    // This is a multiset intersection: a row that occurs 3 times here and twice in others counts
    // 2.
    if (it != others.rows.end()) found += std::min(n, it->second);
  }
  return found;
}

RepairedDatabase::RepairedDatabase(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 may return a handle even when it fails; that handle is closed, and IsOpen
    // then reports false.
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

RepairedDatabase::~RepairedDatabase() { sqlite3_close(m_db); }

std::optional<TableRows> RepairedDatabase::Rows(const std::string& table) const {
  if (!m_db) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "SELECT * FROM " + QuotedName(table);
  if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::nullopt;
  }
  TableRows rows;
  const int columns = sqlite3_column_count(statement);
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    RowHash hash;
    hash.AddValue(columns);
    for (int c = 0; c < columns; ++c) {
      const int type = sqlite3_column_type(statement, c);
      hash.AddValue(type);
      switch (type) {
        case SQLITE_INTEGER: hash.AddValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, c))); break;
        case SQLITE_FLOAT: {
          const double value = sqlite3_column_double(statement, c);
          std::uint64_t bits;
          // The exact bit pattern is hashed, so 0.0 and -0.0 give different hashes.
          std::memcpy(&bits, &value, sizeof bits);
          hash.AddValue(bits);
          break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(statement, c))
                                                 : sqlite3_column_blob(statement, c);
          const int size = sqlite3_column_bytes(statement, c);
          // The length goes in before the bytes, so adjacent values cannot run together: "ab","c"
          // and "a","bc" hash differently.
          hash.AddValue(size);
          if (data && size > 0) hash.Add(data, static_cast<std::size_t>(size));
          break;
        }
        // A NULL contributes only its type.
        default: break;
      }
    }
    ++rows.rows[hash.Value()];
    ++rows.count;
  }
  sqlite3_finalize(statement);
  // An error partway through discards the rows read so far, so no partial count is ever returned.
  if (step != SQLITE_DONE) return std::nullopt;
  return rows;
}

}  // namespace damagebench
