// Adds rows of 8 mixed columns through the engine (AddNew, SetFieldValue as the
// writer hands values over: numbers and dates typed, texts and binary values as
// text; Update) and the same rows through sqlite3 directly (one prepared
// statement, one transaction, values already typed), and prints both times.
// Each runs twice, in alternating order, and the faster run counts. The last
// line is "ratio: X", engine time over sqlite3 time.
//
//   dao_insert_bench [rows] [folder]      (1000000 rows, the temporary folder)

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dao/Dao.h"
#include "support/Layers.h"

namespace {

const char16_t kCreateTable[] =
    u"Create TABLE  [Items]([ID] Long,[Name] text,[Price] Currency,[Weight] double,[Ordered] date,"
    u"[Paid] YesNO,[Note] Memo,[Code] binary)";
const char16_t* const kFields[] = {u"ID", u"Name", u"Price", u"Weight", u"Ordered", u"Paid", u"Note", u"Code"};
// The table as the engine stores it, for the baseline.
const char kSqliteTable[] =
    "CREATE TABLE \"Items\" (\"ID\" Long INTEGER, \"Name\" text TEXT, \"Price\" Currency BLOB,"
    " \"Weight\" double REAL, \"Ordered\" date TEXT, \"Paid\" YesNO INTEGER NOT NULL DEFAULT 0,"
    " \"Note\" Memo TEXT, \"Code\" binary BLOB)";

// One row as the writer hands it over (typed values and texts) and as it is
// stored.
struct Row {
  std::u16string text[8];  // the texts of Name, Note and Code
  DaoTypedValue typed[8];  // Price, Weight, Ordered, Paid; ID is made per row
  std::u16string name, date, note;
  double price = 0;  // every price of the pool is one a double holds exactly with four decimals
  double weight = 0;
  int paid = 0;
  std::vector<std::uint8_t> code;
};

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// A pool of varied rows, reused in turn.
std::vector<Row> MakeRows(std::size_t count) {
  std::vector<Row> rows(count);
  char buffer[256];
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (std::size_t i = 0; i < count; ++i) {
    Row& r = rows[i];
    std::snprintf(buffer, sizeof buffer, "Customer %u of the northern region", next() % 100000);
    r.name = Ascii(buffer);
    const long long cents = static_cast<long long>(next() % 100000000) - 5000000;
    std::snprintf(buffer, sizeof buffer, "%s%lld.%04lld", cents < 0 ? "-" : "", std::llabs(cents) / 10000,
                  std::llabs(cents) % 10000);
    r.typed[2].kind = DaoTypedValue::Kind::Scaled;
    r.typed[2].negative = cents < 0;
    r.typed[2].magnitude = static_cast<unsigned long long>(std::llabs(cents));
    r.typed[2].scale = 4;
    r.price = std::strtod(buffer, nullptr);
    r.weight = static_cast<double>(next() % 1000000) / 7.0;
    std::snprintf(buffer, sizeof buffer, "%lf", r.weight);
    std::sscanf(buffer, "%lf", &r.weight);
    r.typed[3].kind = DaoTypedValue::Kind::Real;
    r.typed[3].real = r.weight;
    const unsigned month = 1 + next() % 12, day = 1 + next() % 28, year = 1990 + next() % 35;
    const unsigned h = next() % 24, m = next() % 60, s = next() % 60;
    std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04u %02u:%02u:%02u", month, day, year, h, m, s);
    DaoTypedValue& ordered = r.typed[4];
    ordered.kind = DaoTypedValue::Kind::Date;
    ordered.year = static_cast<int>(year);
    ordered.month = static_cast<int>(month);
    ordered.day = static_cast<int>(day);
    ordered.hour = static_cast<int>(h);
    ordered.minute = static_cast<int>(m);
    ordered.second = static_cast<int>(s);
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, h, m, s);
    r.date = Ascii(buffer);
    r.paid = (next() & 1) ? -1 : 0;
    r.typed[5].integer = r.paid;
    r.note = u"Delivered to the back door; call ahead. Order note " + Ascii(std::to_string(next()).c_str());
    r.code.resize(4 + next() % 12);
    std::u16string hex = u"0x";
    for (auto& b : r.code) {
      b = static_cast<std::uint8_t>(next() >> 11);
      std::snprintf(buffer, sizeof buffer, "%02X", b);
      hex += Ascii(buffer);
    }
    r.text[7] = hex;
    r.text[1] = r.name;
    r.text[6] = r.note;
  }
  return rows;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ThroughEngine(const std::string& path, const std::vector<Row>& rows, long count) {
  const auto start = std::chrono::steady_clock::now();
  AfxDaoInit();
  CDaoDatabase db;
  db.Create(std::u16string(path.begin(), path.end()), dbLangGeneral, dbVersion40);
  db.Execute(kCreateTable, dbFailOnError);
  CDaoRecordset rs(&db);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, u"SELECT * FROM [Items]", 0);
  DaoTypedValue id;
  for (long i = 0; i < count; ++i) {
    const Row& r = rows[static_cast<std::size_t>(i) % rows.size()];
    id.integer = i;
    rs.AddNew();
    rs.SetFieldValue(kFields[0], id);
    rs.SetFieldValue(kFields[1], r.text[1]);
    for (const int c : {2, 3, 4}) rs.SetFieldValue(kFields[c], r.typed[c]);
    // The writer leaves a No out; the engine stores 0 for it.
    if (r.paid != 0) rs.SetFieldValue(kFields[5], r.typed[5]);
    rs.SetFieldValue(kFields[6], r.text[6]);
    rs.SetFieldValue(kFields[7], r.text[7]);
    rs.Update();
  }
  rs.Close();
  db.Close();
  db.Publish();
  AfxDaoTerm();
  return Seconds(start);
}

bool Check(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
  std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
  return false;
}

double ThroughSqlite(const std::string& path, const std::vector<Row>& rows, long count) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Check(sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr), db);
  Check(sqlite3_exec(db, kSqliteTable, nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Items VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), db);
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  auto text = [&](int slot, const std::u16string& s) {
    sqlite3_bind_text64(insert, slot, reinterpret_cast<const char*>(s.data()), s.size() * 2, SQLITE_STATIC,
                        SQLITE_UTF16LE);
  };
  for (long i = 0; i < count; ++i) {
    const Row& r = rows[static_cast<std::size_t>(i) % rows.size()];
    sqlite3_bind_int64(insert, 1, i);
    text(2, r.name);
    sqlite3_bind_double(insert, 3, r.price);
    sqlite3_bind_double(insert, 4, r.weight);
    text(5, r.date);
    sqlite3_bind_int(insert, 6, r.paid);
    text(7, r.note);
    sqlite3_bind_blob64(insert, 8, r.code.data(), r.code.size(), SQLITE_STATIC);
    if (!Check(sqlite3_step(insert), db)) break;
    sqlite3_reset(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return Seconds(start);
}

// A digest of the rows of a file, to show both hold the same.
std::string Digest(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*), sum(ID), sum(length(Name)), group_concat(Price, '') IS NOT NULL,"
                     " sum(Weight), max(Ordered), sum(Paid), sum(length(Note)), sum(length(Code)),"
                     " printf('%.4f', sum(Price)), sum(typeof(Price) = 'real'), sum(typeof(Code) = 'blob')"
                     " FROM Items",
                     -1, &stmt, nullptr);
  std::string digest;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const unsigned char* text = sqlite3_column_text(stmt, c);
      digest += text ? reinterpret_cast<const char*>(text) : "null";
      digest += ' ';
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return digest;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string folder = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "kestrune-bench-XXXXXX").string();
  if (argc <= 2 && !mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string enginePath = folder + "/engine.db";
  const std::string sqlitePath = folder + "/sqlite.db";
  const std::vector<Row> rows = MakeRows(4096);
  // Two rounds in alternating order; the faster of each counts.
  double engine = 1e300, direct = 1e300;
  bool same = true;
  for (int round = 0; round < 2; ++round) {
    for (int which = 0; which < 2; ++which) {
      if ((which == 0) == (round == 0)) {
        std::filesystem::remove(enginePath);
        try {
          engine = std::min(engine, ThroughEngine(enginePath, rows, count));
        } catch (const CDaoException& e) {
          std::fprintf(stderr, "%s\n", e.what());
          return 1;
        }
      } else {
        std::filesystem::remove(sqlitePath);
        direct = std::min(direct, ThroughSqlite(sqlitePath, rows, count));
      }
    }
    same = same && Digest(enginePath) == Digest(sqlitePath);
  }

  std::printf("rows: %ld of 8 columns (Long, text, Currency, double, date, YesNO, Memo, binary)\n", count);
  std::printf("engine, AddNew / SetFieldValue / Update: %.3f s (best of 2)\n", engine);
  std::printf("sqlite3, one prepared statement in one transaction: %.3f s (best of 2)\n", direct);
  std::printf("same rows in both files: %s\n", same ? "yes" : "NO");
  if (argc <= 2) std::filesystem::remove_all(folder);
  std::printf("ratio: %.2f\n", direct > 0 ? engine / direct : 0.0);
  return same ? 0 : 1;
}
