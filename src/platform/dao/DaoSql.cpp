/*
 * Parses the few statements the engine runs itself: CREATE TABLE, CREATE [UNIQUE] INDEX ... ON ...
 * [WITH PRIMARY] and ALTER TABLE ... ADD PRIMARY KEY. It also reads the table name out of a
 * recordset source of the form SELECT * FROM name, and checks stored query text for a known
 * leading keyword and for balanced quotes, brackets and parentheses. A Cursor walks the text by
 * position. Each parser narrows the cursor's syntax error once it knows the statement's kind, so
 * any later failure reports that kind's error number.
 */
#include "platform/dao/DaoSql.h"

#include <optional>

#include "platform/dao/Dao.h"
#include "platform/dao/DaoText.h"
#include "platform/dao/DaoValue.h"

namespace daoimpl {
namespace {

// Anything that is not blank and not one of these delimiters counts, so "a.b", "1x" and "*" are
// all single bare tokens.
bool IsNameChar(char16_t c) {
  if (IsBlank(c)) return false;
  switch (c) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u',':
    case u';':
    case u'\'':
    case u'"':
    case u'`': return false;
    default: return true;
  }
}

// Reads tokens of one statement; every failure throws the statement's own
// syntax error number.
class Cursor {
 public:
  Cursor(std::u16string_view text, long syntaxError, std::u16string_view what)
      : m_text(text), m_error(syntaxError), m_what(what) {}

  // The error number starts broad and is narrowed once the statement's kind is known; every later
  // Fail reports the narrowed number.
  void SetSyntaxError(long code, std::u16string_view what) {
    m_error = code;
    m_what = what;
  }

  [[noreturn]] void Fail() const { throw CDaoException(m_error, u"Syntax error in " + std::u16string(m_what) + u"."); }

  void SkipBlanks() {
    while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
  }

  // A bare token, empty when the next character cannot begin one.
  std::u16string_view BareToken() {
    SkipBlanks();
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }

  // The saved position comes before the skipped blanks, so a mismatch leaves the cursor exactly
  // where it was for the next attempt.
  bool TryKeyword(std::string_view keyword) {
    const std::size_t saved = m_pos;
    if (EqualsKeyword(BareToken(), keyword)) return true;
    m_pos = saved;
    return false;
  }

  void Keyword(std::string_view keyword) {
    if (!TryKeyword(keyword)) Fail();
  }

  bool TryPunct(char16_t c) {
    SkipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }

  void Punct(char16_t c) {
    if (!TryPunct(c)) Fail();
  }

  // "[" anything but "]" "]", or a bare token.
  std::u16string Name() {
    SkipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == u'[') {
      // A bracketed name runs to the first "]" and keeps its blanks, so "[Order Date]" gives
      // "Order Date"; a "]" cannot appear inside it.
      const std::size_t close = m_text.find(u']', m_pos + 1);
      if (close == std::u16string_view::npos) Fail();
      std::u16string name(m_text.substr(m_pos + 1, close - m_pos - 1));
      m_pos = close + 1;
      return name;
    }
    const std::u16string_view bare = BareToken();
    if (bare.empty()) Fail();
    return std::u16string(bare);
  }

  // "(" name [, name ...] ")".
  std::vector<std::u16string> NameList() {
    Punct(u'(');
    std::vector<std::u16string> names;
    // At least one name is required, so "()" fails when Name meets ")".
    do {
      names.push_back(Name());
    } while (TryPunct(u','));
    Punct(u')');
    return names;
  }

  // The end of the statement: nothing, or ";" and white space only.
  void End() {
    SkipBlanks();
    if (m_pos == m_text.size()) return;
    if (m_text[m_pos] != u';') Fail();
    ++m_pos;
    SkipBlanks();
    // Text after the ";" raises its own error number instead of the statement's.
    if (m_pos != m_text.size()) {
      throw CDaoException(DaoErrorCharactersAfterEnd, u"Characters found after end of SQL statement.");
    }
  }

 private:
  std::u16string_view m_text;
  std::size_t m_pos = 0;
  long m_error;
  std::u16string_view m_what;
};

[[noreturn]] void InvalidStatement() {
  throw CDaoException(DaoErrorInvalidStatement,
                      u"Invalid SQL statement; expected CREATE TABLE, CREATE INDEX or ALTER TABLE.");
}

}  // namespace

Statement ParseStatement(std::u16string_view sql) {
  Cursor in(sql, DaoErrorInvalidStatement, u"SQL statement");
  Statement st;
  // Until the statement's kind is recognized, failures report an invalid statement.
  if (in.TryKeyword("CREATE")) {
    if (in.TryKeyword("TABLE")) {
      in.SetSyntaxError(DaoErrorCreateTableSyntax, u"CREATE TABLE statement");
      st.kind = StatementKind::CreateTable;
      st.table = in.Name();
      in.Punct(u'(');
      do {
        FieldDef field;
        field.name = in.Name();
        field.typeWord = std::u16string(in.BareToken());
        // A type word that FieldTypeFromWord does not accept fails with the CREATE TABLE error.
        if (!FieldTypeFromWord(field.typeWord)) in.Fail();
        st.fields.push_back(std::move(field));
      } while (in.TryPunct(u','));
      in.Punct(u')');
    } else {
      st.unique = in.TryKeyword("UNIQUE");
      // CREATE UNIQUE without INDEX is reported as a CREATE INDEX syntax error, while CREATE
      // followed by none of TABLE, UNIQUE or INDEX is an invalid statement.
      if (!in.TryKeyword("INDEX")) {
        if (!st.unique) InvalidStatement();
        in.SetSyntaxError(DaoErrorCreateIndexSyntax, u"CREATE INDEX statement");
        in.Fail();
      }
      in.SetSyntaxError(DaoErrorCreateIndexSyntax, u"CREATE INDEX statement");
      st.kind = StatementKind::CreateIndex;
      st.index = in.Name();
      in.Keyword("ON");
      st.table = in.Name();
      st.columns = in.NameList();
      // WITH must be followed by PRIMARY; any other text before the end fails.
      if (in.TryKeyword("WITH")) {
        in.Keyword("PRIMARY");
        st.primary = true;
      }
    }
  } else if (in.TryKeyword("ALTER")) {
    if (!in.TryKeyword("TABLE")) InvalidStatement();
    in.SetSyntaxError(DaoErrorAlterTableSyntax, u"ALTER TABLE statement");
    st.kind = StatementKind::AddPrimaryKey;
    st.table = in.Name();
    in.Keyword("ADD");
    in.Keyword("PRIMARY");
    in.Keyword("KEY");
    st.columns = in.NameList();
  } else {
    InvalidStatement();
  }
  in.End();
  return st;
}

std::u16string ParseRecordsetSource(std::u16string_view sql) {
  Cursor in(sql, DaoErrorNotSupported, u"recordset source; expected SELECT * FROM table");
  in.Keyword("SELECT");
  in.Punct(u'*');
  in.Keyword("FROM");
  std::u16string table = in.Name();
  // Every failure at the end, including characters after ";", is turned into the cursor's
  // not-supported error, so "SELECT * FROM t WHERE x" reports DaoErrorNotSupported.
  try {
    in.End();
  } catch (const CDaoException&) {
    in.Fail();
  }
  return table;
}

void CheckQuerySql(std::u16string_view sql) {
  // The leading statement keyword, after white space and "(".
  std::size_t pos = 0;
  while (pos < sql.size() && (IsBlank(sql[pos]) || sql[pos] == u'(')) ++pos;
  std::size_t end = pos;
  // The keyword is read as ASCII letters only.
  while (end < sql.size() && ((sql[end] >= u'A' && sql[end] <= u'Z') || (sql[end] >= u'a' && sql[end] <= u'z'))) {
    ++end;
  }
  static constexpr std::string_view kLeading[] = {"SELECT", "TRANSFORM", "PARAMETERS", "INSERT", "UPDATE",
                                                  "DELETE", "CREATE",    "ALTER",      "DROP"};
  bool known = false;
  for (const auto keyword : kLeading) known = known || EqualsKeyword(sql.substr(pos, end - pos), keyword);
  // The keyword must be followed by the end of the text, a delimiter, a blank or "*". So "SELECT*"
  // passes, while "SELECT1" fails on the "1" and "SELECTED" fails as an unknown word.
  if (!known || (end < sql.size() && IsNameChar(sql[end]) && sql[end] != u'*')) {
    throw CDaoException(DaoErrorInvalidStatement,
                        u"Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
  }

  // Quotes, brackets and parentheses.
  auto syntax = [](std::u16string_view what) {
    throw CDaoException(DaoErrorQuerySyntax, u"Syntax error in query expression: " + std::u16string(what) + u".");
  };
  long depth = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char16_t c = sql[i];
    // Quoted text is skipped whole, so brackets and parentheses inside it are not counted; 'it''s'
    // is one string.
    if (c == u'\'' || c == u'"') {
      // A doubled quote inside stands for one.
      std::size_t j = i + 1;
      for (;;) {
        j = sql.find(c, j);
        if (j == std::u16string_view::npos) syntax(c == u'\'' ? u"missing '" : u"missing \"");
        if (j + 1 < sql.size() && sql[j + 1] == c) {
          j += 2;
          continue;
        }
        break;
      }
      i = j;
    } else if (c == u'[') {
      const std::size_t j = sql.find(u']', i + 1);
      if (j == std::u16string_view::npos) syntax(u"missing ]");
      i = j;
    } else if (c == u']') {
      syntax(u"] without [");
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      // Depth is checked at each ")", so ")(" fails even though it balances overall.
      if (--depth < 0) syntax(u") without (");
    }
  }
  if (depth != 0) syntax(u"missing )");
}

}  // namespace daoimpl
