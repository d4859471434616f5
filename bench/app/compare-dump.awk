# Compares two `sqlite3 .dump` outputs of repaired databases, line by line in step: OLD from
# a build before the save stored currency and decimal values as numbers, NEW from a later one.
#   awk -f compare-dump.awk OLD.dump NEW.dump
# The differences the later save makes on purpose are accepted, each only where it applies, and
# counted:
#   - a column declared "Currency BLOB" or "Decimal BLOB" was "Currency TEXT" / "Decimal TEXT";
#   - in such a column a number (REAL or INTEGER) was the value's text: equal when the number
#     printed with the text's own count of decimals is that text, an INTEGER when it is the text;
#   - the table MSysDeletedRows (the rows saved that were marked deleted) is new;
#   - a plain index over a relationship's referencing columns (as MSysRelationships lists them)
#     is new.
# Every other line must be equal. Prints the counts, the first differing lines, and last
# "dumps: identical apart from the expected differences" or "dumps: differ".
function fail(o, n) {
  ++differ
  if (differ <= 10) {
    printf "differs (old line %d, new line %d):\n  old: %s\n  new: %s\n", oldLine, newLine, substr(o, 1, 300),
           substr(n, 1, 300)
  }
}

# The name at the start of s (quoted "..." or [...], or bare up to a space or parenthesis),
# unquoted, in nameOf; the rest of s after it in rest.
function takeName(s,    i, c, name) {
  name = ""
  if (substr(s, 1, 1) == "\"") {
    for (i = 2; i <= length(s); ++i) {
      c = substr(s, i, 1)
      if (c == "\"") {
        if (substr(s, i + 1, 1) == "\"") { name = name c; ++i; continue }
        break
      }
      name = name c
    }
    nameOf = name; rest = substr(s, i + 1); return
  }
  if (substr(s, 1, 1) == "[") {
    i = index(s, "]")
    nameOf = substr(s, 2, i - 2); rest = substr(s, i + 1); return
  }
  match(s, /^[^ (]*/)
  nameOf = substr(s, 1, RLENGTH); rest = substr(s, RLENGTH + 1)
}

# Splits s at the commas outside quotes and parentheses into parts[1..n]; returns n.
function split_top(s, parts,    i, c, n, depth, quote, start) {
  n = 0; depth = 0; quote = ""; start = 1
  for (i = 1; i <= length(s); ++i) {
    c = substr(s, i, 1)
    if (quote != "") {
      if (c == quote) {
        if (substr(s, i + 1, 1) == quote) ++i; else quote = ""
      }
      continue
    }
    if (c == "'" || c == "\"") quote = c
    else if (c == "(") ++depth
    else if (c == ")") --depth
    else if (c == "," && depth == 0) { parts[++n] = substr(s, start, i - start); start = i + 1 }
  }
  parts[++n] = substr(s, start)
  return n
}

# Splits the values of an INSERT line at the commas outside quotes and parentheses into
# parts[1..n]; returns n. Only single quotes quote in values, and splitting at them gives the
# texts outside quotes at the odd places (a doubled quote inside a text leaves an empty one),
# so only those, which are short, are read character by character.
function split_values(s, parts,    chunks, count, j, i, c, n, depth, piece, chunk) {
  count = split(s, chunks, "'")
  n = 0; depth = 0; piece = ""
  for (j = 1; j <= count; ++j) {
    chunk = chunks[j]
    if (j % 2 == 0) { piece = piece "'" chunk "'"; continue }
    for (i = 1; i <= length(chunk); ++i) {
      c = substr(chunk, i, 1)
      if (c == "(") ++depth
      else if (c == ")") --depth
      else if (c == "," && depth == 0) { parts[++n] = piece; piece = ""; continue }
      piece = piece c
    }
  }
  parts[++n] = piece
  return n
}

# The part of an INSERT line inside VALUES( ... ); its table in insertTable.
function insertValues(s) {
  takeName(substr(s, 13))
  insertTable = nameOf
  return substr(rest, 9, length(rest) - 10)
}

# Whether the old text value t (quoted) and the new number v are the same value.
function sameNumber(t, v,    text, decimals) {
  if (t !~ /^'-?[0-9]+(\.[0-9]+)?'$/) return 0
  text = substr(t, 2, length(t) - 2)
  if (v ~ /^-?[0-9]+$/) return v == text
  if (v !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ && v !~ /^-?[0-9.]+(E[-+]?[0-9]+)?$/) return 0
  decimals = index(text, ".") ? length(text) - index(text, ".") : 0
  return sprintf("%." decimals "f", v + 0) == text
}

# A CREATE TABLE line of NEW: notes its currency and decimal columns; returns the line as the
# older save declared them.
function createTable(n,    body, head, parts, count, k, def, out) {
  head = n; sub(/^CREATE TABLE (IF NOT EXISTS )?/, "", head)
  takeName(head)
  table = nameOf
  body = rest; sub(/^ ?\(/, "", body); sub(/\);$/, "", body)
  count = split_top(body, parts)
  out = ""
  for (k = 1; k <= count; ++k) {
    def = parts[k]
    sub(/^ /, "", def)
    takeName(def)
    if (rest ~ /^ (Currency|Decimal) BLOB/) {
      money[table, k] = 1
      head = substr(parts[k], 1, length(parts[k]) - length(rest))
      sub(/ BLOB/, " TEXT", rest)
      parts[k] = head rest
    }
    out = out (k > 1 ? "," : "") parts[k]
  }
  return substr(n, 1, length(n) - length(body) - 2) out ");"
}

function insertRow(o, n,    ov, nv, oparts, nparts, oc, nc, k, numbers) {
  nv = insertValues(n); table = insertTable
  ov = insertValues(o)
  if (insertTable != table) return 0
  oc = split_values(ov, oparts); nc = split_values(nv, nparts)
  if (oc != nc) return 0
  numbers = 0
  for (k = 1; k <= nc; ++k) {
    if (oparts[k] == nparts[k]) continue
    if (!((table, k) in money) || !sameNumber(oparts[k], nparts[k])) return 0
    numbers = 1
  }
  return numbers ? 2 : 1
}

# Whether a line of NEW that OLD lacks is one the later save adds.
function addedLine(n,    values, parts, on, cols, count, k, c) {
  if (n ~ /^CREATE TABLE MSysDeletedRows\(/) { ++deletedTable; return 1 }
  if (n ~ /^INSERT INTO "?MSysDeletedRows"? VALUES\(/) { ++deletedRows; return 1 }
  if (n ~ /^CREATE INDEX /) {
    on = n; sub(/^CREATE INDEX /, "", on); takeName(on); on = rest
    if (on !~ /^ ON /) return 0
    takeName(substr(on, 5)); table = nameOf
    cols = rest; sub(/^ ?\(/, "", cols); sub(/\);$/, "", cols)
    count = split_top(cols, parts)
    for (k = 1; k <= count; ++k) {
      c = parts[k]; sub(/^ /, "", c); takeName(c)
      if (!((table, nameOf) in referencing)) return 0
    }
    ++relationshipIndexes
    return 1
  }
  return 0
}

function notePairs(n,    parts, count, object, column) {
  if (n !~ /^INSERT INTO "?MSysRelationships"? VALUES\(/) return
  count = split_values(insertValues(n), parts)
  if (count < 3) return
  object = parts[2]; column = parts[3]
  gsub(/^'|'$/, "", object); gsub(/''/, "'", object)
  gsub(/^'|'$/, "", column); gsub(/''/, "'", column)
  referencing[object, column] = 1
}

BEGIN {
  oldFile = ARGV[1]; newFile = ARGV[2]
  oldLine = newLine = 0
  for (;;) {
    hasOld = (getline o < oldFile) > 0
    if (hasOld) ++oldLine
    for (;;) {
      hasNew = (getline n < newFile) > 0
      if (!hasNew) break
      ++newLine
      notePairs(n)
      if (hasOld && o == n) break
      if (!addedLine(n)) break
    }
    if (!hasOld && !hasNew) break
    if (!hasOld || !hasNew) { fail(hasOld ? o : "(end)", hasNew ? n : "(end)"); continue }
    if (o == n) { ++equal; continue }
    if (n ~ /^CREATE TABLE /) {
      if (createTable(n) == o) { ++declared; continue }
      fail(o, n); continue
    }
    if (n ~ /^INSERT INTO /) {
      same = insertRow(o, n)
      if (same == 2) { ++numberRows; continue }
      if (same == 1) { ++equal; continue }
    }
    fail(o, n)
  }
  printf "dump lines equal: %d\n", equal
  printf "currency/decimal columns declared BLOB (TEXT before), tables: %d\n", declared
  printf "rows whose currency/decimal values are numbers (text before), equal in value: %d\n", numberRows
  printf "MSysDeletedRows (new): %d table, %d rows\n", deletedTable, deletedRows
  printf "plain indexes over relationships' referencing columns (new): %d\n", relationshipIndexes
  printf "lines that differ otherwise: %d\n", differ
  print (differ ? "dumps: differ" : "dumps: identical apart from the expected differences")
  exit differ ? 1 : 0
}
