#pragma once
// What the engine's tests share: a temporary folder and the names in it, a database
// made through the engine in it, and plain sqlite3 reading a finished file back.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dao/Dao.h"
#include "support/FolderNames.h"

namespace daotest {

// A fresh folder, removed with its content when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-dao-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The engine error number thrown by f, 0 when it throws none, -1 for an
// exception of another type.
inline long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CDaoException& e) {
    return e.ErrorCode();
  } catch (...) {
    return -1;
  }
  return 0;
}

// One value read back with plain sqlite3.
struct Cell {
  int type = SQLITE_NULL;
  std::int64_t integer = 0;
  double real = 0;
  std::u16string text;
  std::vector<std::uint8_t> blob;
};

// The file of a database the engine created for path: path itself once
// Publish gave it its name, else its temporary name beside it.
inline std::string EngineFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored) ? path : path + ".incomplete";
}

// A database file, opened read-only with plain sqlite3 (under its temporary name
// while it has not been published).
class SqliteFile {
 public:
  explicit SqliteFile(const std::string& path) {
    if (sqlite3_open_v2(EngineFile(path).c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(m_db);
    }
  }
  ~SqliteFile() { sqlite3_close(m_db); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Every row of a query; text parameters bound to ?1, ?2, ...
  std::vector<std::vector<Cell>> Rows(const std::string& sql, const std::vector<std::u16string>& params = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
      return {};
    }
    return RowsOf(stmt, params);
  }
  std::vector<std::vector<Cell>> Rows(const std::u16string& sql, const std::vector<std::u16string>& params = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(m_db, sql.data(), static_cast<int>(sql.size() * sizeof(char16_t)), &stmt, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(m_db);
      return {};
    }
    return RowsOf(stmt, params);
  }

  // The single value of a query (a NULL cell when there is no row).
  Cell Value(const std::string& sql, const std::vector<std::u16string>& params = {}) {
    auto rows = Rows(sql, params);
    return rows.empty() || rows[0].empty() ? Cell{} : rows[0][0];
  }

  std::int64_t Count(const std::string& sql, const std::vector<std::u16string>& params = {}) {
    return Value(sql, params).integer;
  }

 private:
  std::vector<std::vector<Cell>> RowsOf(sqlite3_stmt* stmt, const std::vector<std::u16string>& params) {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite drops a leading U+FEFF of bound UTF-16 (and byte-swaps after a
      // leading U+FFFE): one U+FEFF in front keeps the text as it is.
      std::u16string param = params[i];
      if (!param.empty() && (param[0] == 0xFEFF || param[0] == 0xFFFE)) param.insert(0, 1, char16_t{0xFEFF});
      sqlite3_bind_text16(stmt, static_cast<int>(i) + 1, param.data(),
                          static_cast<int>(param.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<Cell> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        Cell cell;
        cell.type = sqlite3_column_type(stmt, c);
        if (cell.type == SQLITE_INTEGER) cell.integer = sqlite3_column_int64(stmt, c);
        if (cell.type == SQLITE_FLOAT) cell.real = sqlite3_column_double(stmt, c);
        if (cell.type == SQLITE_TEXT) {
          const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, c));
          cell.text.assign(text, text + sqlite3_column_bytes16(stmt, c) / sizeof(char16_t));
        }
        if (cell.type == SQLITE_BLOB) {
          const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
          cell.blob.assign(bytes, bytes + sqlite3_column_bytes(stmt, c));
        }
        row.push_back(std::move(cell));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  sqlite3* m_db = nullptr;
};

// A database made through the engine in a temporary folder; File() closes it
// and opens the finished file with plain sqlite3.
class DaoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxDaoInit();
    m_path = m_dir.File("Rep_TEST.MDB");
    m_db.Create(U16(m_path), dbLangGeneral, dbVersion40);
  }
  void TearDown() override { AfxDaoTerm(); }

  SqliteFile& File() {
    m_db.Close();
    if (!m_file) m_file = std::make_unique<SqliteFile>(m_path);
    return *m_file;
  }

  TempDir m_dir;
  std::string m_path;
  CDaoDatabase m_db;
  std::unique_ptr<SqliteFile> m_file;
};

}  // namespace daotest
