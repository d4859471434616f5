#pragma once
// The database engine the writer creates the repaired database through: a small
// engine API of our own (start and end, database, recordset, saved query,
// exception) over SQLite 3. The repaired database is a plain SQLite 3 file that
// any SQLite client opens; what SQLite has no place for is kept in catalog
// tables, listed below. Only this folder includes sqlite3.h.
//
// Everything the engine promises is written down here: the statements it
// understands, its error numbers, how each field type is stored, how text is
// converted, and the catalog tables.
//
// ---------------------------------------------------------------------------
// Objects and calls
//
//   AfxDaoInit() / AfxDaoTerm()   start and end the engine around a run. The
//       calls are counted; AfxDaoTerm neither closes open databases nor shuts
//       SQLite down (other threads may use it), and an extra AfxDaoTerm does
//       nothing. A database works whether or not the engine was started.
//   CDaoDatabase                  Create, Execute, CreateRelation, Close.
//   CDaoRecordset                 Open on "SELECT * FROM [table]", AddNew,
//       SetFieldValue (text or bytes), Update, Close.
//   CDaoQueryDef                  Create(name, SQL), Append, Close.
//
// One thread at a time uses a database and the objects made on it (the SQLite
// connection is opened without a mutex). Closing a database closes its
// recordsets (their pending records are dropped); a recordset or saved query
// whose database was closed or destroyed fails with 3420.
//
// Failures throw CDaoException carrying the engine error number; any other
// exception counts as number 0 (DaoErrorCode). A call that fails changes
// nothing in the database, with one exception: when SQLite itself rolls back
// the row transaction (disk full, I/O error), the rows added since the last
// commit are lost, and the error's description says how many.
//
// ---------------------------------------------------------------------------
// Names and text
//
// Text is UTF-16 (std::u16string). The database is created with the SQLite
// encoding UTF-16le, so every text value is stored code unit for code unit as
// it was given (unpaired surrogates, U+0000 and a leading U+FEFF or U+FFFE
// included); a client reading UTF-8 gets SQLite's own conversion.
//
// Engine names (tables, fields, indexes, saved queries, relations) may hold any
// character. They are compared case-insensitively for all letters (Unicode
// simple case folding, see DaoText.h): "Straße" and "STRASSE" differ,
// "Ärger" and "äRGER" are the same name. An empty name is refused (3125); there
// is no length limit.
//
// Every identifier reaches SQLite double-quoted (a double quote inside is
// doubled), and every value, names in catalog rows included, is bound as a
// parameter. A table, field or index is kept in SQLite under its own name
// (its "stored name") except where SQLite cannot hold that name:
//   - U+0000, unpaired surrogates, U+FFFE and U+FFFF are replaced by U+FFFD;
//   - a table or index name beginning with "sqlite_" (any case) gets a "_" in
//     front;
//   - a name SQLite already uses (SQLite compares names ignoring ASCII case
//     only; tables and indexes share one name space per database, fields one per
//     table, and the catalog tables below are taken) gets "_1", "_2", ... added.
// Each table or field whose stored name differs from its engine name is listed
// in MSysStoredNames. An index is stored as "<table>.<index>" made unique the
// same way, since SQLite index names are per database and engine index names
// per table; MSysIndexes maps them.
//
// ---------------------------------------------------------------------------
// Statements (CDaoDatabase::Execute)
//
// The engine parses each statement itself; none is handed to SQLite as it
// stands. Keywords are matched ignoring ASCII case; blanks, tabs and line
// breaks separate tokens. A name is either bracketed, "[" any characters but
// "]" "]", or bare: a run of characters other than white space and
// ( ) [ ] , ; ' " `.
//
//   CREATE TABLE name ( field type [, field type ...] )
//   CREATE [UNIQUE] INDEX name ON table ( field [, field ...] ) [WITH PRIMARY]
//   ALTER TABLE table ADD PRIMARY KEY ( field [, field ...] )
//
// One statement per call: it may end in ";" followed by nothing but white
// space; anything after that ";" is refused with 3142 and nothing runs. Any
// other statement is refused with 3129, a malformed CREATE TABLE with 3290
// (a name holding "]", an empty field list, a type word not in the table
// below, anything after a field's type word), a malformed CREATE INDEX with
// 3291, a malformed ALTER TABLE with 3293. The dbFailOnError option is how the
// engine always behaves; other option bits are ignored.
//
// CREATE TABLE refuses a name already held by a table or a saved query (3010),
// a field named twice (3191) and more than 255 fields (3190).
// CREATE INDEX needs the table (3371) and its fields (3265); the index name must
// be new in that table (3284); a field listed twice is refused (3191). A UNIQUE
// index over rows holding duplicates is refused (3022).
// WITH PRIMARY makes the index the table's primary key under the index's own
// name: one unique index, recorded as primary (UNIQUE may be given or not).
// ADD PRIMARY KEY does the same under the name "PrimaryKey" (or "PrimaryKey1",
// "PrimaryKey2", ... when the table has an index of that name). A primary key
// is refused for a table that has one (3283), over a field holding a null
// (3058) or over duplicate values (3022). Once a table has a primary key, a
// record whose key fields are not all set is refused at Update (3058).
//
// ---------------------------------------------------------------------------
// Field types
//
// The type word of CREATE TABLE (any ASCII case) is kept as written in the
// declared type, followed by the SQLite type name that gives the affinity that
// stores its values without loss, e.g. "Name" text TEXT, "Price" Currency BLOB.
//
//   word       affinity  stored value
//   YesNO      INTEGER   -1 (yes) or 0 (no); NOT NULL DEFAULT 0, so a field
//                        never set reads 0
//   Byte       INTEGER   0 .. 255
//   Integer    INTEGER   -32768 .. 32767
//   Long       INTEGER   -2147483648 .. 2147483647
//   Currency   BLOB      the exact decimal with four places, -922337203685477.5808
//                        .. 922337203685477.5807, as a REAL when the double
//                        nearest to it prints back with four decimals as the
//                        same text (12.5 for "12.5000"), else as that text
//                        ("123456789012.3457" stays text)
//   Decimal    BLOB      the exact decimal with every digit given: without
//                        decimals an INTEGER where 64 bits hold it; else a REAL
//                        when the double prints back with as many decimals as
//                        the same text; else the text ("-12.50" is -12.5,
//                        "123456789012345678901234567" stays text)
//                        BLOB affinity converts nothing, so the numbers compare,
//                        sort and add up as numbers and the texts keep every
//                        digit (SQLite sorts texts after every number).
//   float      REAL      the single-precision value, exactly (as a double)
//   double     REAL      the double-precision value
//   date       TEXT      "YYYY-MM-DD HH:MM:SS" (24-hour, four-digit year)
//   binary     BLOB      the bytes
//   text       TEXT      the text, any length
//   OleObject  BLOB      the bytes
//   Memo       TEXT      the text, any length
//
// A field never set is NULL (YesNO: 0).
//
// ---------------------------------------------------------------------------
// Text to type (CDaoRecordset::SetFieldValue with text)
//
// Blanks and tabs around a number, yes/no or date are ignored. A text that
// does not have the form is refused with 3421, a number outside its type's
// range with 3349; a refused value leaves the field as it was.
//
//   YesNO              an integer (0 is no, any other is yes) or True / False
//                      (any ASCII case)
//   Byte, Integer,     [+|-]digits, range-checked
//   Long
//   Currency           [+|-]digits[.digits]: at most four decimals that are not
//                      zero; stored with exactly four
//   Decimal            [+|-]digits[.digits] (".5" and "5." too): stored with the
//                      decimals as given, the whole part without leading zeros
//                      ("0" when there is none), "-" only when not zero
//   float, double      a decimal number as strtod reads it in the "C" locale
//                      (digits, point, exponent; no hexadecimal, infinity or
//                      NaN); float is rounded once to the nearest single, so a
//                      text printed with 9 significant digits comes back to the
//                      same single, a double's with 17 to the same double
//   date               "MM/DD/YYYY", "HH:MM:SS" or "MM/DD/YYYY HH:MM:SS": month,
//                      day, hours, minutes and seconds two digits, the year 1 to
//                      4 digits (1 .. 9999), the day valid in its month; a time
//                      alone is on 1899-12-30, the engine's day zero; a date
//                      alone is at 00:00:00
//   binary, OleObject  "0x" followed by two hexadecimal digits per byte (either
//                      case); "0x" alone is zero bytes
//   text, Memo         the text as it is ("00123" stays text)
//
// Bytes (SetFieldValue with bytes) are stored as they are in binary and
// OleObject fields and refused with 3421 by every other type.
//
// A typed value (SetFieldValue with a DaoTypedValue) is stored as its text
// would be, with the same refusals:
//
//   Integer   YesNO, Byte, Integer, Long (range-checked); float, double;
//             Currency and Decimal as a decimal without decimals
//   Real      float (rounded once to the nearest single), double; not a finite
//             number is refused with 3421
//   Scaled    Currency (decimals beyond the fourth must be zero) and Decimal
//             (its decimals as given): the exact decimal's text as above
//   Date      date: a valid date of years 1 .. 9999 and a time of day
//
// Every other pairing is refused with 3421.
//
// ---------------------------------------------------------------------------
// Rows
//
// AddNew starts an empty record (dropping one not stored); Update inserts it.
// Rows are inserted inside a transaction that is committed every
// kDaoRowsPerCommit rows and when the recordset or the database is closed. A
// new table joins that transaction (as a savepoint: a table refused is undone
// alone); every other change to the database (an index, a relation, a saved
// query) commits the rows and is a transaction of its own. When SQLite itself
// has to roll the transaction back (disk full, an input/output error), the
// error says how many rows and changes were lost with it.
//
// ---------------------------------------------------------------------------
// Catalog tables (created with every database; SQLite has no place for these)
//
//   MSysDatabase(Name, Value)
//       "Locale": the locale text given to Create; "Version": "2.0", "3.0" or
//       "4.0"; "Options": the option number given to Create (0 is the engine's
//       default, version 4.0).
//   MSysStoredNames(szObject, szColumn, szStoredName)
//       a table (szColumn NULL) or a field of table szObject whose SQLite name
//       differs from its engine name.
//   MSysQueries(Name, SQL)
//       saved queries, as given.
//   MSysRelationships(szRelationship, szObject, szColumn, szReferencedObject,
//                     szReferencedColumn, grbit, ccolumn, icolumn)
//       one row per field pair of a relation, like the engine's own
//       relationships table: szObject / szColumn the foreign (referencing) side,
//       szReferencedObject / szReferencedColumn the primary (referenced) side,
//       grbit the attributes as given, ccolumn the number of field pairs,
//       icolumn the pair's position (0-based).
//   MSysIndexes(szObject, szIndex, szStoredIndex, szColumn, icolumn, fUnique,
//               fPrimary)
//       one row per field of an index of table szObject, in key order
//       (icolumn 0-based), with the SQLite index name.
//   MSysDeletedRows(TableName, RowId)
//       one row per stored record that was a row marked deleted
//       (CDaoRecordset::MarkDeleted): the table's SQLite name and the record's
//       rowid. The live rows of a table T are
//         SELECT * FROM "T" WHERE rowid NOT IN
//           (SELECT RowId FROM MSysDeletedRows WHERE TableName = 'T');
// Catalog rows hold engine names as they were created.
//
// The file's PRAGMA application_id is kDaoApplicationId and its user_version
// kDaoCatalogVersion.
//
// ---------------------------------------------------------------------------
// Saved queries
//
// The engine does not run saved queries; it keeps them. Create refuses an empty
// name (3125) and checks the SQL: after white space and opening parentheses it
// must begin with SELECT, TRANSFORM, PARAMETERS, INSERT, UPDATE, DELETE,
// CREATE, ALTER or DROP (3129); quotes ('...' and "...", a doubled quote
// standing for one) and brackets must close and parentheses outside them
// balance (3075). A ";" may be followed by more (PARAMETERS declarations end in
// one): the text is kept, never run. Append refuses a name already held by a
// table or a saved query (3010).
//
// ---------------------------------------------------------------------------
// Relations
//
// CreateRelation joins one or more field pairs of two tables: the fields of the
// primary (referenced) table, in key order, each paired with the foreign
// (referencing) table's field at the same place. It needs both tables and every
// field (3265), each field once per side (3191), pairs of equal number, at
// least one (3001), and a name not held by another relation (3012). It is
// recorded in MSysRelationships, one row per pair; SQLite cannot add a foreign
// key to a table that exists, so referential integrity is not enforced whatever
// the attributes say.
//
// ---------------------------------------------------------------------------
// Error numbers (CDaoException::ErrorCode)

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum DaoError : long {
  DaoErrorReserved = 3000,             // SQLite failed for a reason not below
  DaoErrorInvalidArgument = 3001,      // an option the engine does not know
  DaoErrorTableExists = 3010,          // table or saved query of that name
  DaoErrorObjectExists = 3012,         // relation of that name
  DaoErrorUpdateWithoutAddNew = 3020,  // SetFieldValue / Update with no AddNew
  DaoErrorDuplicateValues = 3022,      // unique index or primary key violated
  DaoErrorDiskFull = 3026,
  DaoErrorSystemResources = 3035,  // out of memory
  DaoErrorDiskIo = 3043,
  DaoErrorInvalidPath = 3044,         // the file cannot be made at the path
  DaoErrorFileReplaced = 3045,        // another program replaced, moved or deleted the file written
  DaoErrorRecordTooLarge = 3047,      // a value above SQLite's size limit
  DaoErrorCannotOpenDatabase = 3049,  // the file is not a sound database
  DaoErrorNoPermission = 3051,        // no permission to make or write the file
  DaoErrorNullInPrimaryKey = 3058,
  DaoErrorCanceled = 3059,            // a long statement ended by the interrupt check
  DaoErrorQuerySyntax = 3075,         // saved query: quote, bracket, parenthesis
  DaoErrorInputTableNotFound = 3078,  // recordset on a table that does not exist
  DaoErrorInvalidName = 3125,         // empty name
  DaoErrorInvalidStatement = 3129,    // not a statement the engine knows
  DaoErrorCharactersAfterEnd = 3142,  // a second statement after ";"
  DaoErrorTooManyFields = 3190,       // more than 255 fields
  DaoErrorDuplicateField = 3191,      // a field named twice
  DaoErrorDatabaseExists = 3204,      // a file is already at the path
  DaoErrorInvalidOperation = 3219,    // e.g. Create on a database that is open
  DaoErrorNotSupported = 3251,        // recordset source or type not supported
  DaoErrorLocked = 3260,              // the file is locked by another process
  DaoErrorItemNotFound = 3265,        // field (or relation's table) not found
  DaoErrorPrimaryKeyExists = 3283,
  DaoErrorIndexExists = 3284,  // index name already used in that table
  DaoErrorCreateTableSyntax = 3290,
  DaoErrorCreateIndexSyntax = 3291,
  DaoErrorAlterTableSyntax = 3293,
  DaoErrorNumericOverflow = 3349,  // number outside its type's range
  DaoErrorTableNotFound = 3371,    // CREATE INDEX / ALTER TABLE table missing
  DaoErrorObjectClosed = 3420,     // object not open, or its database closed
  DaoErrorConversion = 3421,       // text or bytes not of the field's type
};

// Options and arguments the writer passes.
inline constexpr int dbFailOnError = 128;
inline constexpr int dbVersion20 = 16;
inline constexpr int dbVersion30 = 32;
inline constexpr int dbVersion40 = 64;
inline constexpr char16_t dbLangGeneral[] = u";LANGID=0x0409;CP=1252;COUNTRY=0";
inline constexpr int AFX_DAO_USE_DEFAULT_TYPE = -1;  // an updatable dynaset
inline constexpr int dbOpenDynaset = 2;

// Rows inserted between two commits.
inline constexpr int kDaoRowsPerCommit = 20000;
// PRAGMA application_id ("KSTR") and user_version of every database made here.
inline constexpr std::int32_t kDaoApplicationId = 0x4B535452;
inline constexpr std::int32_t kDaoCatalogVersion = 2;

struct CDaoErrorInfo {
  long m_lErrorCode = 0;
  std::u16string m_strDescription;
};

class CDaoException : public std::exception {
 public:
  // An exception without error information (number 0).
  CDaoException();
  CDaoException(long code, std::u16string description);

  // The engine error number, 0 when there is no error information.
  long ErrorCode() const { return m_pErrorInfo ? m_pErrorInfo->m_lErrorCode : 0; }
  const char* what() const noexcept override { return m_what.c_str(); }

  std::shared_ptr<const CDaoErrorInfo> m_pErrorInfo;

 private:
  std::string m_what;
};

// The engine error number of any caught exception: a CDaoException's number,
// 0 for every other exception.
long DaoErrorCode(const std::exception& e);

// The form under which the engine compares names (see "Names and text"): two
// names are the same engine name exactly when their keys are equal.
std::u16string DaoNameKey(std::u16string_view name);

void AfxDaoInit();
void AfxDaoTerm();

// For tests of the real program: when set, every Publish first calls it with the
// file's temporary name, as if another program acted on the file at the last
// moment before it is named. Set it before a save starts; null clears it.
void DaoSetPublishHook(std::function<void(const std::u16string& temporaryPath)> hook);
// How many AfxDaoInit calls are not yet ended by AfxDaoTerm.
int DaoEngineUsers();

namespace daoimpl {
class Database;
class Recordset;
}  // namespace daoimpl

class CDaoDatabase {
 public:
  CDaoDatabase();
  ~CDaoDatabase();  // closes the database, ignoring failures
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // Creates a new database for the file path and opens it. It is refused with
  // 3204 when anything is at path. The file is written under a temporary name
  // in the same folder, path + ".incomplete" (or path + ".N.incomplete" when
  // that is taken), made with O_EXCL | O_NOFOLLOW, and gets the name path only
  // through Publish; it is removed again when the creation fails. The temporary
  // files SQLite makes for it (an index's sorting) go to the same folder, never
  // to the system's temporary folder. options: 0, dbVersion20, dbVersion30 or
  // dbVersion40 (else 3001).
  void Create(std::u16string_view path, std::u16string_view locale = dbLangGeneral, int options = 0);
  // After Close: syncs the file and gives it the name Create was given,
  // never replacing anything that appeared there meanwhile (3204; the file then
  // keeps its temporary name). The file synced and named is the one the engine
  // made and wrote: before the sync and again before the naming, the file at
  // the temporary name must be it (the device and inode of a descriptor held
  // since Create); when another program replaced it (a file or a link of its
  // own), moved it away or deleted it, Publish fails with 3045, names nothing
  // and leaves whatever is at either name as it is. 3420 when the database is
  // open or was never made.
  void Publish();
  // The file as it is named now: the temporary name until Publish, then the
  // final one; empty before Create, and once CheckFile or Publish found that
  // the file at the temporary name is no longer the one written.
  std::u16string FilePath() const;
  // Whether the file at the temporary name is still the one the engine wrote
  // (Publish makes the same check): empty when it is, or when that can no
  // longer be told (after Publish); else what another program did to it.
  std::u16string CheckFile();
  // How many records of the table (an engine name) the file holds: those
  // committed. -1 when the file does not hold the table (its creation was never
  // committed, or was lost with a transaction). Also after Close, until the
  // next Create.
  std::int64_t RecordsInFile(std::u16string_view table) const;
  void Execute(std::u16string_view sql, int options = dbFailOnError);
  // A relation over one field pair: table / field the primary (referenced)
  // side, foreignTable / foreignField the referencing side.
  void CreateRelation(std::u16string_view name, std::u16string_view table, std::u16string_view foreignTable,
                      long attributes, std::u16string_view field, std::u16string_view foreignField);
  // A relation over field pairs: fields[k] of table with foreignFields[k] of
  // foreignTable.
  void CreateRelation(std::u16string_view name, std::u16string_view table, std::u16string_view foreignTable,
                      long attributes, const std::vector<std::u16string>& fields,
                      const std::vector<std::u16string>& foreignFields);
  // Commits, closes the recordsets made on it and the file. No effect when not
  // open. Throws when the last commit fails; the database is closed even then.
  void Close();
  bool IsOpen() const;
  // A check polled while a long statement (the building of an index) runs:
  // when it answers true the statement ends with 3059 and what it did is
  // undone (an index is built in a transaction of its own, so nothing else is).
  // Null: no check.
  void SetInterruptCheck(std::function<bool()> check);

 private:
  friend class CDaoRecordset;
  friend class CDaoQueryDef;
  std::shared_ptr<daoimpl::Database> m_impl;
};

// A fixed-size value handed to a field as it is, without a text between
// (CDaoRecordset::SetFieldValue); converted as the same value's text would be.
struct DaoTypedValue {
  enum class Kind : std::uint8_t {
    Integer,  // `integer`
    Real,     // `real`
    Scaled,   // an exact decimal: `magnitude` × 10^-`scale`, `negative`
    Date,     // `year` .. `second`
  };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  double real = 0;
  bool negative = false;
  unsigned __int128 magnitude = 0;
  std::int32_t scale = 0;
  std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class CDaoRecordset {
 public:
  explicit CDaoRecordset(CDaoDatabase* database);
  ~CDaoRecordset();  // closes the recordset, ignoring failures
  CDaoRecordset(const CDaoRecordset&) = delete;
  CDaoRecordset& operator=(const CDaoRecordset&) = delete;

  // type AFX_DAO_USE_DEFAULT_TYPE or dbOpenDynaset, options 0 (else 3251 /
  // 3001); sql "SELECT * FROM name" with the name bracketed or bare and an
  // optional ";" (else 3251). An open recordset is closed first.
  void Open(int type, std::u16string_view sql, int options = 0);
  void AddNew();
  void SetFieldValue(std::u16string_view field, std::u16string_view text);
  void SetFieldValue(std::u16string_view field, std::span<const std::uint8_t> bytes);
  void SetFieldValue(std::u16string_view field, const DaoTypedValue& value);
  // Marks the pending record as a row that was marked deleted in the damaged
  // file: Update lists it in MSysDeletedRows. AddNew clears the mark.
  void MarkDeleted();
  void Update();
  // How many records stored through this recordset since it was opened hold
  // the Currency or Decimal field's value as its exact text (a number a double
  // cannot hold exactly); 0 for other fields.
  std::int64_t ExactTextValues(std::u16string_view field) const;
  // Drops a pending record and commits. No effect when not open.
  void Close();
  bool IsOpen() const;

 private:
  daoimpl::Recordset& Impl();  // 3420 when not open

  std::shared_ptr<daoimpl::Database> m_database;
  std::unique_ptr<daoimpl::Recordset> m_impl;
};

class CDaoQueryDef {
 public:
  explicit CDaoQueryDef(CDaoDatabase* database);
  ~CDaoQueryDef();
  CDaoQueryDef(const CDaoQueryDef&) = delete;
  CDaoQueryDef& operator=(const CDaoQueryDef&) = delete;

  // Checks name and SQL (3125, 3129, 3075); the query is kept only by Append.
  void Create(std::u16string_view name, std::u16string_view sql);
  // Stores the query created last (3420 without Create, 3010 for a taken name).
  void Append();
  void Close();
  bool IsOpen() const { return m_created; }

 private:
  std::shared_ptr<daoimpl::Database> m_database;
  std::u16string m_name;
  std::u16string m_sql;
  bool m_created = false;
};
