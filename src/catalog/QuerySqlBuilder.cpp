#include "catalog/QuerySqlBuilder.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/NumberText.h"

namespace catalog {

namespace {

using RowList = std::vector<const QueryRow*>;

// Bits of the option row's Flag.
constexpr std::int32_t kSelectStar = 0x01;  // all fields of the sources besides the columns
constexpr std::int32_t kDistinct = 0x02;    // in a union query: UNION rather than UNION ALL
constexpr std::int32_t kOwnerAccess = 0x04;
constexpr std::int32_t kDistinctRow = 0x08;
constexpr std::int32_t kTop = 0x10;  // the count is the option row's Name1
constexpr std::int32_t kPercent = 0x20;
// Bit of a column row's Flag in an append query: the row is one of its VALUES.
constexpr std::int32_t kAppendValue = 0x8000;
// Bits of a column or GROUP BY row's Flag in a crosstab query.
constexpr std::int32_t kCrosstabPivot = 0x01;
constexpr std::int32_t kCrosstabRowHeading = 0x02;
// The Name2 that marks the first and second part of a union query.
constexpr std::u16string_view kUnionPart1 = u"X7YZ_____1";
constexpr std::u16string_view kUnionPart2 = u"X7YZ_____2";
// The parameter type of a Text parameter, whose LvExtra is its size.
constexpr std::int32_t kTextParameter = 10;
// The engine joins at most 32 tables in one query. Join rows beyond this many
// come from a damaged table; they are left out, which keeps the nesting of the
// joins (and the work of rendering it) bounded.
constexpr std::size_t kMostJoinRows = 256;

// The query type a type row's Flag holds. A damaged table may hold any number
// there; one the engine does not define matches none of the values.
QueryType QueryTypeOf(const QueryRow& typeRow) { return static_cast<QueryType>(typeRow.Flag); }

bool IsBlank(std::u16string_view text) { return TrimWide(text).empty(); }

std::u16string Trimmed(std::u16string_view text) { return std::u16string(TrimWide(text)); }

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Words that would end or change the clause they stand in when a name is
// written without brackets.
bool IsReservedWord(std::u16string_view name) {
  static constexpr std::u16string_view kWords[] = {
      u"ALL",    u"ALTER",      u"AND",         u"ANY",        u"AS",        u"ASC",   u"BETWEEN",  u"BY",
      u"COLUMN", u"CONSTRAINT", u"CREATE",      u"DATABASE",   u"DELETE",    u"DESC",  u"DISTINCT", u"DISTINCTROW",
      u"DROP",   u"EQV",        u"EXISTS",      u"FROM",       u"FULL",      u"GROUP", u"HAVING",   u"IMP",
      u"IN",     u"INDEX",      u"INNER",       u"INSERT",     u"INTO",      u"IS",    u"JOIN",     u"KEY",
      u"LEFT",   u"LIKE",       u"MOD",         u"NOT",        u"NULL",      u"ON",    u"OPTION",   u"OR",
      u"ORDER",  u"OUTER",      u"OWNERACCESS", u"PARAMETERS", u"PERCENT",   u"PIVOT", u"PRIMARY",  u"RIGHT",
      u"SELECT", u"SET",        u"TABLE",       u"TOP",        u"TRANSFORM", u"UNION", u"UPDATE",   u"VALUES",
      u"WHERE",
  };
  for (std::u16string_view word : kWords) {
    if (word.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < word.size(); ++i) {
      char16_t c = name[i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      same = c == word[i];
    }
    if (same) return true;
  }
  return false;
}

bool IsBracketed(std::u16string_view name) {
  return name.size() >= 2 && name.front() == u'[' && name.back() == u']' &&
         name.substr(1, name.size() - 2).find_first_of(u"[]") == std::u16string_view::npos;
}

// name in brackets. No bracket can be written inside brackets, and no name of
// the engine holds one, so a stray bracket of a damaged name is left out.
std::u16string InBrackets(std::u16string_view name) {
  if (IsBracketed(name)) return std::u16string(name);
  std::u16string out = u"[";
  for (char16_t c : name) {
    if (c != u'[' && c != u']') out += c;
  }
  return out + u"]";
}

// One name as SQL writes it: unchanged when it is a plain word or already in
// brackets, else in brackets (blanks, punctuation, other letters, a leading
// digit, a keyword).
std::u16string QuotedPart(std::u16string_view name) {
  bool plain = !name.empty() && !IsAsciiDigit(name.front()) && !IsReservedWord(name);
  for (char16_t c : name) plain = plain && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_');
  return plain ? std::u16string(name) : InBrackets(name);
}

// A name whose parts are joined by separator (a qualified table "db.Table", a
// form reference "Forms!Dialog!Field"), each part quoted on its own. A
// separator inside brackets is part of the name.
std::u16string QuotedPath(std::u16string_view name, char16_t separator) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'[')
      ++depth;
    else if (name[i] == u']' && depth > 0)
      --depth;
    else if (name[i] == separator && depth == 0) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(name.substr(start));
  if (std::any_of(parts.begin(), parts.end(), [](std::u16string_view p) { return p.empty(); })) {
    return QuotedPart(name);  // not a path after all
  }
  std::u16string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += QuotedPart(parts[i]);
  }
  return out;
}

std::u16string QuotedName(std::u16string_view name) { return QuotedPath(TrimWide(name), u'.'); }

// " IN 'path' [type]": the external database a clause reads from or writes to.
std::u16string InDatabase(std::u16string_view path, std::u16string_view type) {
  path = TrimWide(path);
  type = TrimWide(type);
  if (path.empty() && type.empty()) return {};
  std::u16string out = u" IN '";
  for (char16_t c : path) {
    out += c;
    if (c == u'\'') out += c;
  }
  out += u'\'';
  if (!type.empty()) out += u" " + InBrackets(type);
  return out;
}

// keyword and item(row) of the rows with an expression, joined by ","; empty
// when no row has one.
template <class Item>
std::u16string ListClause(std::u16string_view keyword, const RowList& rows, Item item) {
  std::u16string list;
  for (const QueryRow* row : rows) {
    if (IsBlank(row->Expression)) continue;
    if (!list.empty()) list += u',';
    list += item(*row);
  }
  return list.empty() ? list : std::u16string(keyword) + list;
}

std::u16string ExpressionClause(std::u16string_view keyword, const RowList& rows) {
  return ListClause(keyword, rows, [](const QueryRow& row) { return row.Expression; });
}

std::u16string OrderClause(const RowList& rows) {
  return ListClause(u" ORDER BY ", rows, [](const QueryRow& row) {
    return row.Name1 == u"d" || row.Name1 == u"D" ? row.Expression + u" DESC " : row.Expression;
  });
}

RowList Filter(const RowList& rows, std::int32_t mask, bool set) {
  RowList out;
  for (const QueryRow* row : rows) {
    if (((row->Flag & mask) != 0) == set) out.push_back(row);
  }
  return out;
}

std::u16string AliasOf(const QueryRow& row) {
  const std::u16string_view alias = TrimWide(row.Name1);
  return alias.empty() ? std::u16string() : u" AS " + QuotedPart(alias);
}

// The output columns: each expression with its alias, ", " between them, "*"
// for all fields (alone when there is no column).
std::u16string ColumnList(const RowList& rows, bool allFields) {
  std::u16string out;
  for (const QueryRow* row : rows) {
    if (IsBlank(row->Expression)) continue;
    if (!out.empty()) out += u", ";
    out += row->Expression + AliasOf(*row);
  }
  if (allFields || out.empty()) out += out.empty() ? u"*" : u", *";
  return out;
}

struct Options {
  std::int32_t flags = 0;
  std::u16string top;
};

Options ReadOptions(const RowList& optionRows) {
  if (optionRows.empty()) return {};
  return {optionRows.front()->Flag, Trimmed(optionRows.front()->Name1)};
}

std::u16string SelectWord(QueryType queryType, const Options& options) {
  std::u16string word;
  if (options.flags & kDistinct)
    word = u" SELECT  DISTINCT ";
  else if (options.flags & kDistinctRow)
    word = u" SELECT  DISTINCTROW ";
  else
    word = queryType == QueryType::MakeTable ? u" SELECT  " : u" SELECT ";
  if (options.flags & kTop) {
    word += u"TOP " + options.top + (options.flags & kPercent ? u" PERCENT " : u" ");
  }
  return word;
}

// Jet SQL type names of parameters by their type code.
std::u16string_view ParameterType(std::int32_t type) {
  switch (type) {
    case 1: return u"Bit";
    case 2: return u"Byte";
    case 3: return u"Short";
    case 4: return u"Long";
    case 5: return u"Currency";
    case 6: return u"IEEESingle";
    case 7: return u"IEEEDouble";
    case 8: return u"DateTime";
    case 9: return u"Binary";
    case 10: return u"Text";
    case 11: return u"LongBinary";
    case 12: return u"LongText";
    case 15: return u"Guid";
    default: return u"Value";  // 0, and any code the engine does not define
  }
}

std::u16string ParametersClause(const RowList& rows) {
  std::u16string list;
  for (const QueryRow* row : rows) {
    const std::u16string_view name = TrimWide(row->Name1);
    if (name.empty()) continue;
    if (!list.empty()) list += u", ";
    list += QuotedPath(name, u'!');
    list += u' ';
    list += ParameterType(row->Flag);
    if (row->Flag == kTextParameter && row->LvExtra > 0) {
      list += u" (" + base::NumberText(row->LvExtra) + u")";
    }
  }
  return list.empty() ? list : u" PARAMETERS " + list + u";";
}

// The stored text of a data-definition or pass-through query. A pass-through
// statement goes to another server as it is, so it gets no ";" of ours.
std::u16string StoredStatement(const QueryRow* typeRow, bool endWithSemicolon) {
  const std::u16string_view text = typeRow ? TrimWide(typeRow->Expression) : std::u16string_view();
  std::u16string out = u" " + std::u16string(text);
  if (endWithSemicolon && (text.empty() || text.back() != u';')) out += u';';
  return out;
}

// A table, or the join of two sources with its conditions. names holds the
// name (or alias) of every table inside, by which join rows refer to them.
struct FromSource {
  std::u16string text;  // a table as written in the FROM clause
  std::vector<std::u16string> names;
  std::unique_ptr<FromSource> left;
  std::unique_ptr<FromSource> right;
  std::u16string_view joinWord;
  std::vector<std::u16string> conditions;  // in stored order

  bool isJoin() const { return left != nullptr; }
};

std::unique_ptr<FromSource> MakeTable(std::u16string text, std::u16string name) {
  auto table = std::make_unique<FromSource>();
  table->text = std::move(text);
  table->names.push_back(std::move(name));
  return table;
}

std::unique_ptr<FromSource> MakeJoin(std::unique_ptr<FromSource> left, std::unique_ptr<FromSource> right,
                                     std::u16string_view word, std::u16string condition) {
  auto join = std::make_unique<FromSource>();
  join->names = left->names;
  join->names.insert(join->names.end(), right->names.begin(), right->names.end());
  join->left = std::move(left);
  join->right = std::move(right);
  join->joinWord = word;
  join->conditions.push_back(std::move(condition));
  return join;
}

// The innermost source that holds both names: where a further condition
// between them belongs.
FromSource* InnermostHolding(FromSource* source, std::u16string_view a, std::u16string_view b) {
  while (source->isJoin()) {
    auto holdsBoth = [&](const FromSource& s) {
      return QuerySqlBuilder::ContainsName(s.names, a) && QuerySqlBuilder::ContainsName(s.names, b);
    };
    if (holdsBoth(*source->left))
      source = source->left.get();
    else if (holdsBoth(*source->right))
      source = source->right.get();
    else
      break;
  }
  return source;
}

std::u16string RenderSource(const FromSource& source);

// A join inside a join stands in parentheses.
std::u16string RenderOperand(const FromSource& source) {
  return source.isJoin() ? u"(" + RenderSource(source) + u") " : source.text;
}

// "left JOIN right ON condition ": several conditions of one pair are joined
// by AND, the last stored first, as the engine lists them.
std::u16string RenderSource(const FromSource& source) {
  if (!source.isJoin()) return source.text;
  std::u16string out =
      RenderOperand(*source.left) + std::u16string(source.joinWord) + RenderOperand(*source.right) + u" ON ";
  if (source.conditions.size() == 1) {
    out += source.conditions.front();
  } else {
    for (auto c = source.conditions.rbegin(); c != source.conditions.rend(); ++c) {
      if (c != source.conditions.rbegin()) out += u" AND ";
      out += u"(" + *c + u")";
    }
  }
  return out + u" ";
}

std::u16string_view JoinWord(std::int32_t joinType) {
  switch (joinType) {
    case 1: return u" INNER JOIN ";
    case 2: return u" LEFT JOIN ";
    case 3: return u" RIGHT JOIN ";
    default: return {};
  }
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t SourceHolding(const std::vector<std::unique_ptr<FromSource>>& sources, std::u16string_view name) {
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (QuerySqlBuilder::ContainsName(sources[i]->names, name)) return i;
  }
  return kNone;
}

// Adds the join of one join row to the sources. The rows come in the order
// the engine evaluates them, so each joins the sources that hold its two
// tables; the join takes the place of the earlier of them. A table that no
// table row names is taken by its name from the join row.
void AddJoin(std::vector<std::unique_ptr<FromSource>>& sources, const QueryRow& row, std::u16string_view word) {
  const std::u16string left = Trimmed(row.Name1);
  const std::u16string right = Trimmed(row.Name2);
  std::size_t li = SourceHolding(sources, left);
  std::size_t ri = SourceHolding(sources, right);
  if (li != kNone && li == ri) {
    FromSource* pair = InnermostHolding(sources[li].get(), left, right);
    if (pair->isJoin()) {
      pair->conditions.push_back(row.Expression);
      return;
    }
    ri = kNone;  // both names are one table: the right one stands again
  }
  auto leftSource = li != kNone ? std::move(sources[li]) : MakeTable(QuotedName(left), left);
  auto rightSource = ri != kNone ? std::move(sources[ri]) : MakeTable(QuotedName(right), right);
  const std::size_t at = std::min(li, ri);  // kNone when both are new
  std::vector<std::unique_ptr<FromSource>> next;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i == at) next.push_back(MakeJoin(std::move(leftSource), std::move(rightSource), word, row.Expression));
    if (sources[i]) next.push_back(std::move(sources[i]));
  }
  if (at == kNone) next.push_back(MakeJoin(std::move(leftSource), std::move(rightSource), word, row.Expression));
  sources = std::move(next);
}

// What the statement of a query other than a stored-text one is made of.
struct QueryPieces {
  QueryType queryType{};
  const QueryRow* typeRow = nullptr;  // never null for an append or make-table query
  Options options;
  RowList columns;
  RowList groupBy;
  RowList having;
  std::u16string from;   // the FROM text, the bare table list of an update
  std::u16string where;  // " " when there is no condition
  std::u16string order;
};

// " UPDATE tables SET column=value, ... WHERE ...": the tables come before the SET list.
std::u16string UpdateBody(const QueryPieces& q) {
  std::u16string assignments;
  for (const QueryRow* row : q.columns) {
    if (IsBlank(row->Name2)) continue;
    assignments += assignments.empty() ? u" SET " : u", ";
    assignments += Trimmed(row->Name2) + u"=" + row->Expression;
  }
  return (q.options.flags & kDistinctRow ? u" UPDATE DISTINCTROW " : u" UPDATE ") + q.from + assignments + q.where +
         q.order;
}

// Select, make-table, append, delete and crosstab queries; a query of unknown
// type reads as a select query.
std::u16string SelectBody(const QueryPieces& q) {
  std::u16string head;
  std::u16string tail;
  RowList output = q.columns;
  RowList groupBy = q.groupBy;
  bool allFields = (q.options.flags & kSelectStar) != 0;
  if (q.queryType == QueryType::Append) {
    std::u16string targets;
    for (const QueryRow* row : q.columns) {
      if (IsBlank(row->Name2)) continue;
      targets += targets.empty() ? u" (" : u", ";
      targets += QuotedName(row->Name2);
    }
    if (!targets.empty()) targets += u")";
    head =
        u" INSERT INTO " + QuotedName(q.typeRow->Name1) + targets + InDatabase(q.typeRow->Name2, q.typeRow->Expression);
    const RowList values = Filter(q.columns, kAppendValue, true);
    if (!values.empty()) {
      std::u16string list;
      for (const QueryRow* row : values) list += (list.empty() ? u"" : u", ") + row->Expression;
      return head + u" VALUES (" + list + u")";
    }
    output = Filter(q.columns, kAppendValue, false);
  } else if (q.queryType == QueryType::Crosstab) {
    // The value row has neither the pivot nor the row-heading bit.
    const RowList values = Filter(Filter(q.columns, kCrosstabPivot, false), kCrosstabRowHeading, false);
    if (!values.empty()) head = u" TRANSFORM " + values.front()->Expression + AliasOf(*values.front());
    const RowList pivot = Filter(q.columns, kCrosstabPivot, true);
    if (!pivot.empty()) tail = u" PIVOT " + pivot.front()->Expression;
    output = Filter(q.columns, kCrosstabRowHeading, true);
    groupBy = Filter(q.groupBy, kCrosstabRowHeading, true);
    allFields = false;
  }
  std::u16string word;
  if (q.queryType == QueryType::Delete) {
    word = q.options.flags & kDistinctRow ? u" DELETE DISTINCTROW " : u" DELETE ";
    allFields = false;
  } else {
    word = SelectWord(q.queryType, q.options);
  }
  std::u16string into;
  if (q.queryType == QueryType::MakeTable) {
    into = u" INTO " + QuotedName(q.typeRow->Name1) + InDatabase(q.typeRow->Name2, q.typeRow->Expression);
  }
  return head + word + ColumnList(output, allFields) + into + q.from + q.where +
         ExpressionClause(u" GROUP BY ", groupBy) + ExpressionClause(u" HAVING ", q.having) + q.order + tail;
}

}  // namespace

std::u16string QuerySqlBuilder::BuildQuerySql(const std::vector<QueryRow>& rows, std::int32_t objectId) {
  GroupRows(rows, objectId);
  return ComposeStatement();
}

void QuerySqlBuilder::GroupRows(const std::vector<QueryRow>& rows, std::int32_t objectId) {
  m_rowsByAttribute.clear();
  for (const QueryRow& row : rows) {
    if (row.ObjectId == objectId) m_rowsByAttribute[AttributeOf(row)].push_back(row);
  }
  for (auto& [attribute, group] : m_rowsByAttribute) ReverseRowDeque(group);
}

void QuerySqlBuilder::ReverseRowDeque(std::deque<QueryRow>& group) { std::reverse(group.begin(), group.end()); }

bool QuerySqlBuilder::ContainsName(const std::vector<std::u16string>& names, std::u16string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<const QueryRow*> QuerySqlBuilder::Rows(QueryAttribute attribute) const {
  RowList rows;
  const auto group = m_rowsByAttribute.find(attribute);
  if (group == m_rowsByAttribute.end()) return rows;
  for (auto row = group->second.rbegin(); row != group->second.rend(); ++row) rows.push_back(&*row);
  return rows;
}

std::u16string QuerySqlBuilder::ComposeStatement() const {
  const RowList typeRows = Rows(QueryAttribute::QueryType);
  const QueryRow* typeRow = typeRows.empty() ? nullptr : typeRows.back();
  const QueryType queryType = typeRow ? QueryTypeOf(*typeRow) : QueryType{};
  if (queryType == QueryType::DataDefinition || queryType == QueryType::PassThrough) {
    return StoredStatement(typeRow, queryType == QueryType::DataDefinition);
  }
  const Options options = ReadOptions(Rows(QueryAttribute::Option));
  QueryPieces pieces;
  pieces.queryType = queryType;
  pieces.typeRow = typeRow;
  pieces.options = options;
  pieces.columns = Rows(QueryAttribute::Column);
  pieces.groupBy = Rows(QueryAttribute::GroupBy);
  pieces.having = Rows(QueryAttribute::Having);
  pieces.from = BuildFromClause(queryType);
  pieces.where = ExpressionClause(u" WHERE ", Rows(QueryAttribute::Where));
  if (pieces.where.empty()) pieces.where = u" ";
  pieces.order = OrderClause(Rows(QueryAttribute::OrderBy));

  std::u16string statement = ParametersClause(Rows(QueryAttribute::Parameter));
  if (queryType == QueryType::Union) {
    statement += u" " + pieces.from + pieces.where + pieces.order;
  } else if (queryType == QueryType::Update) {
    statement += UpdateBody(pieces);
  } else {
    statement += SelectBody(pieces);
  }
  if (options.flags & kOwnerAccess) statement += u" WITH OWNERACCESS OPTION";
  return statement + u";";
}

std::u16string QuerySqlBuilder::BuildFromClause(QueryType queryType) const {
  const RowList tables = Rows(QueryAttribute::Table);
  if (queryType == QueryType::Union) {
    // The parts in the order their markers give, joined by UNION, or by UNION ALL
    // when the option row lacks the DISTINCT bit.
    RowList parts = tables;
    auto rank = [](const QueryRow* row) { return row->Name2 == kUnionPart1 ? 0 : row->Name2 == kUnionPart2 ? 1 : 2; };
    std::stable_sort(parts.begin(), parts.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    const RowList optionRows = Rows(QueryAttribute::Option);
    const bool all = !optionRows.empty() && (optionRows.front()->Flag & kDistinct) == 0;
    std::u16string text;
    for (const QueryRow* part : parts) {
      if (!text.empty()) text += all ? u" UNION ALL " : u" UNION ";
      text += part->Expression;
    }
    return text.empty() ? text : text + u" ";
  }

  const RowList joins = Rows(QueryAttribute::Join);
  // Without joins the list keeps its wider blanks around AS.
  const std::u16string_view as = joins.empty() ? u"  AS  " : u" AS ";
  std::vector<std::unique_ptr<FromSource>> sources;
  for (const QueryRow* row : tables) {
    const std::u16string name = Trimmed(row->Name1);
    if (name.empty()) continue;
    const std::u16string alias = Trimmed(row->Name2);
    std::u16string text;
    if (!IsBlank(row->Expression)) {  // a table of another database: [database].table
      text = InBrackets(TrimWide(row->Expression)) + u".";
    }
    text += QuotedName(name);
    if (!alias.empty()) text += std::u16string(as) + QuotedPart(alias);
    sources.push_back(MakeTable(std::move(text), alias.empty() ? name : alias));
  }
  std::u16string_view word;
  for (std::size_t i = 0; i < joins.size() && i < kMostJoinRows; ++i) {
    // A join type the engine does not define takes the word of the join before.
    if (!JoinWord(joins[i]->Flag).empty()) word = JoinWord(joins[i]->Flag);
    AddJoin(sources, *joins[i], word);
  }
  if (sources.empty()) return {};

  std::u16string text = queryType == QueryType::Update ? u"" : u"  FROM ";
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) text += u',';
    text += RenderSource(*sources[i]);
  }
  const RowList remote = Rows(QueryAttribute::RemoteDb);
  if (!remote.empty()) text += InDatabase(remote.front()->Name1, remote.front()->Expression);
  return text;
}

}  // namespace catalog
