// The indexes, relationships and saved queries of the real files in the repaired
// database: every index with its columns in key order and its unique and
// primary flags as the expected data gives them, as catalog rows and as real
// SQLite indexes; nwind's seven relationships with their attributes and sides;
// the saved queries' statements as the query builder gives them.

#include <map>
#include <set>

#include "CatalogChecks.h"
#include "WriterTestSupport.h"
#include "catalog/QuerySqlBuilder.h"
#include "support/Layers.h"

namespace writertest {
namespace {

// Collects the index records of every catalog table, as the scan's index pass
// does, then saves every catalog table.
struct SavedWithIndexes {
  ScannedFixture f;
  Save save;

  explicit SavedWithIndexes(const FixtureFile& file) : f(ScanFixture(file)) {
    if (!f.Complete()) return;
    for (const auto& [name, page] : f.catalog) {
      const std::vector<IndexInfo> indexes = f.reader->ReadIndexes(page);
      save.request.indexes.insert(save.request.indexes.end(), indexes.begin(), indexes.end());
    }
    save.frame.generation = file.generation;
  }
};

TEST(FixtureCatalogObjects, IndexesKeepTheirColumnsInKeyOrderAndTheirFlags) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  const FixtureFile files[] = {
      {"jet3/nwind.mdb", 3},
      {"ace/ASampleDatabase.accdb", 4},
      {"jet3/indexTestV1997.mdb", 3},
      {"jet4/indexTestV2000.mdb", 4},
      {"jet3/compIndexTestV1997.mdb", 3},
      {"jet4/compIndexTestV2000.mdb", 4},
      {"jet4/bigIndexTestV2000.mdb", 4},
  };
  int compared = 0;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    SavedWithIndexes s(file);
    ASSERT_TRUE(s.f.Complete());
    const WriteResult& result = s.save.Run(*s.f.reader, CatalogEntries(s.f));
    ASSERT_EQ(result.outcome, WriteOutcome::Completed);
    SqliteFile db(s.save.path);
    EXPECT_EQ(db.Value("PRAGMA integrity_check").text, u"ok");
    for (const Json& table : (*s.f.expected)["tables"].Items()) {
      if (table["system"].AsBool()) continue;
      const std::u16string name = table["name"].AsU16();
      SCOPED_TRACE(Utf16ToUtf8(name));
      const WrittenTable* written = s.save.names.BySourceName(name);
      ASSERT_NE(written, nullptr);
      const std::vector<IndexShape> saved = SavedIndexes(db, *written);
      EXPECT_EQ(saved, WithReferencingSides(ExpectedIndexes(table), s.save.request.indexes, *written));
      // At most one primary key, and the table knows it has it.
      const auto primaries = std::count_if(saved.begin(), saved.end(), [](const IndexShape& i) { return i.primary; });
      EXPECT_LE(primaries, 1);
      EXPECT_EQ(written->hasPrimaryKey, primaries == 1);
      compared += static_cast<int>(saved.size());
    }
    // Every index of the files was written as it is.
    for (const std::u16string& line : s.save.frame.log) {
      EXPECT_EQ(line.find(u"Index"), std::u16string::npos) << Utf16ToUtf8(line);
      EXPECT_EQ(line.find(u"Primary key"), std::u16string::npos) << Utf16ToUtf8(line);
    }
  }
  EXPECT_GT(compared, 40);
}

// The relationships of a file, read from its relationships table as the scan
// reads them: one record per column pair, the values as data.
std::vector<RelationshipRecord> ReadRelationships(MdbParent& reader, std::int32_t page) {
  std::vector<RelationshipRecord> records;
  const std::int32_t name = reader.ColumnIndexByName(page, u"szRelationship");
  const std::int32_t table = reader.ColumnIndexByName(page, u"szObject");
  const std::int32_t column = reader.ColumnIndexByName(page, u"szColumn");
  const std::int32_t referencedTable = reader.ColumnIndexByName(page, u"szReferencedObject");
  const std::int32_t referencedColumn = reader.ColumnIndexByName(page, u"szReferencedColumn");
  const std::int32_t grbit = reader.ColumnIndexByName(page, u"grbit");
  const std::int32_t icolumn = reader.ColumnIndexByName(page, u"icolumn");
  const std::int32_t ccolumn = reader.ColumnIndexByName(page, u"ccolumn");
  EXPECT_TRUE(reader.LoadTableDef(page));
  for (RowCursor rows(reader, page); rows.Next();) {
    if (rows.Deleted()) continue;
    auto text = [&](std::int32_t c) { return reader.CellText(c, &rows.Cells(), rows.Page(), CellTextMode::Display); };
    RelationshipRecord r;
    r.name = text(name);
    r.table = text(table);
    r.column = text(column);
    r.referencedTable = text(referencedTable);
    r.referencedColumn = text(referencedColumn);
    r.grbit = std::stoi(Utf16ToUtf8(text(grbit)));
    r.icolumn = std::stoi(Utf16ToUtf8(text(icolumn)));
    r.ccolumn = std::stoi(Utf16ToUtf8(text(ccolumn)));
    records.push_back(r);
  }
  return records;
}

TEST(FixtureCatalogObjects, NwindsRelationshipsAreRecordedWithTheirAttributesAndSides) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  SavedWithIndexes s({"jet3/nwind.mdb", 3});
  ASSERT_TRUE(s.f.Complete());
  s.save.request.relationships = ReadRelationships(*s.f.reader, s.f.catalog.at("MSysRelationships"));
  ASSERT_EQ(s.save.request.relationships.size(), 7u);
  std::vector<TableEntry> tables;
  for (const TableEntry& t : CatalogEntries(s.f)) {
    if (!t.name.starts_with(u"MSys")) tables.push_back(t);
  }
  ASSERT_EQ(s.save.Run(*s.f.reader, tables).outcome, WriteOutcome::Completed);
  SqliteFile db(s.save.path);
  const std::set<std::string> saved = SavedRelationshipLines(db);
  const std::set<std::string> expected = ExpectedRelationshipLines(*s.f.expected);
  EXPECT_EQ(saved.size(), 7u);
  EXPECT_EQ(saved, expected);
  // The referenced tables kept their own primary keys: no relationship added one.
  EXPECT_EQ(db.Count("SELECT count(*) FROM MSysIndexes WHERE szIndex LIKE 'PrimaryKey_%'"), 0);
  EXPECT_TRUE(std::none_of(s.save.frame.log.begin(), s.save.frame.log.end(),
                           [](const std::u16string& l) { return l.starts_with(u"Relationship"); }));
}

// The saved queries of a file with their rows, read as the scan reads them: the
// catalog's saved queries (type 5, not hidden) and their MSysQueries rows.
std::vector<RebuiltQuery> RebuildQueries(ScannedFixture& f) {
  MdbParent& reader = *f.reader;
  std::map<std::int32_t, std::u16string> names;
  const std::int32_t nameColumn = reader.NameColumnIndex(2);
  const std::int32_t idColumn = reader.IdColumnIndex(2);
  const std::int32_t typeColumn = reader.TypeColumnIndex(2);
  const std::int32_t flagsColumn = reader.FlagsColumnIndex(2);
  EXPECT_TRUE(reader.LoadTableDef(2));
  for (RowCursor rows(reader, 2); rows.Next();) {
    if (rows.Deleted()) continue;
    auto text = [&](std::int32_t c) { return reader.CellText(c, &rows.Cells(), rows.Page(), CellTextMode::Display); };
    if (ReadCellNumber(text(typeColumn)) != 5 || ReadCellNumber(text(flagsColumn)) == 3) continue;
    names[ReadCellNumber(text(idColumn))] = std::u16string(TrimWide(text(nameColumn)));
  }
  const std::int32_t page = f.catalog.at("MSysQueries");
  const char16_t* fields[] = {u"Attribute", u"Expression", u"Flag",     u"LvExtra",
                              u"Name1",     u"Name2",      u"ObjectId", u"Order"};
  std::int32_t at[8];
  for (int k = 0; k < 8; ++k) at[k] = reader.ColumnIndexByName(page, fields[k]);
  std::vector<QueryRow> rows;
  EXPECT_TRUE(reader.LoadTableDef(page));
  for (RowCursor cursor(reader, page); cursor.Next();) {
    if (cursor.Deleted()) continue;
    auto text = [&](std::int32_t c) {
      return c < 0 ? std::u16string() : reader.CellText(c, &cursor.Cells(), cursor.Page(), CellTextMode::Display);
    };
    QueryRow row;
    row.Attribute = ReadCellNumber(text(at[0]));
    row.Expression = text(at[1]);
    row.Flag = ReadCellNumber(text(at[2]));
    row.LvExtra = ReadCellNumber(text(at[3]));
    row.Name1 = text(at[4]);
    row.Name2 = text(at[5]);
    row.ObjectId = ReadCellNumber(text(at[6]));
    row.Order = static_cast<std::uint8_t>(ReadCellNumber(text(at[7])));
    rows.push_back(row);
  }
  std::vector<RebuiltQuery> queries;
  for (const auto& [id, name] : names) {
    QuerySqlBuilder builder;
    queries.push_back({name, builder.BuildQuerySql(rows, id)});
  }
  return queries;
}

TEST(FixtureCatalogObjects, SavedQueriesKeepTheBuildersStatement) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  const std::pair<FixtureFile, std::size_t> files[] = {
      {{"jet3/nwind.mdb", 3}, 22}, {{"jet3/queryTestV1997.mdb", 3}, 9}, {{"jet4/queryTestV2000.mdb", 4}, 9}};
  for (const auto& [file, count] : files) {
    SCOPED_TRACE(file.relative);
    ScannedFixture f = ScanFixture(file);
    ASSERT_TRUE(f.Complete());
    Save save;
    save.frame.generation = file.generation;
    save.request.queries = RebuildQueries(f);
    ASSERT_EQ(save.request.queries.size(), count);
    ASSERT_EQ(save.Run(*f.reader, {}).outcome, WriteOutcome::Completed);
    SqliteFile db(save.path);
    std::map<std::u16string, std::u16string> stored;
    for (const auto& row : db.Rows("SELECT Name, SQL FROM MSysQueries")) stored[row[0].text] = row[1].text;
    ASSERT_EQ(stored.size(), count);
    std::size_t placeholders = 0;
    for (const RebuiltQuery& query : save.request.queries) {
      SCOPED_TRACE(Utf16ToUtf8(query.name));
      const std::u16string& sql = stored[query.name];
      if (sql != query.sql) {
        // A statement the engine refused is kept whole in a placeholder.
        EXPECT_EQ(sql, RepairedDatabaseWriter::PlaceholderQuerySql(query.sql));
        ++placeholders;
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(save.result.notesLogged), placeholders);
    EXPECT_TRUE(save.frame.messages.empty());
  }
}

}  // namespace
}  // namespace writertest
