/*
 * AddTable builds a definition with DefinitionBuilder and encodes rows with a SyntheticTable whose
 * column shapes come from ShapeOf. It then packs the rows onto data pages and records the table's
 * entry. AddCatalog is AddTable with a fixed three-column layout. Open writes the file and reads
 * back the indexes of each recorded table.
 */
#include "support/writer/SyntheticDatabase.h"

#include "base/Utf.h"
#include "reader/ColumnTypes.h"
#include "support/Layers.h"

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

namespace {

// The stored length and whether the column lies in the fixed area, as the
// definition builder lays out a column of each type.
RowColumn ShapeOf(const SyntheticColumn& column, int generation) {
  const ColumnTypeInfo& type = ColumnTypeOf(column.type, generation);
  RowColumn c;
  c.type = column.type;
  c.scale = column.scale;
  c.fixed = type.fixed;
  c.length = type.length;
  // Numeric columns always get precision 28; scale comes from the column.
  if (type.form == CellForm::Numeric) c.precision = 28;
  return c;
}

}  // namespace

SyntheticDatabase::SyntheticDatabase(int generation) : m_image(generation) {}

Bytes SyntheticDatabase::TextValue(const std::u16string& text) const {
  // Generation 4 stores text as UTF-16. Any other generation stores it as the UTF-8 bytes.
  if (Generation() == 4) return Utf16Bytes(text);
  return AsciiBytes(Utf16ToUtf8(text));
}

std::int32_t SyntheticDatabase::AddTable(const std::u16string& name, const std::vector<SyntheticColumn>& columns,
                                         const std::vector<SyntheticRow>& rows,
                                         const std::vector<PhysicalIndexSpec>& physical,
                                         const std::vector<LogicalIndexSpec>& logical) {
  const int generation = Generation();
  DefinitionBuilder def(generation);
  def.RowCount(static_cast<std::uint32_t>(rows.size()));
  std::vector<RowColumn> shapes;
  for (const SyntheticColumn& column : columns) {
    def.Column(column.name, column.type);
    shapes.push_back(ShapeOf(column, generation));
  }
  for (const PhysicalIndexSpec& p : physical) def.PhysicalIndex(p);
  for (const LogicalIndexSpec& l : logical) def.LogicalIndex(l);
  const int page = m_image.AddTableDefinition(def.Body());
  SyntheticTable table(generation, shapes);

  // Rows fill a page from its end down, each with a 2-byte entry in the offset
  // table after the page header.
  const std::size_t room = static_cast<std::size_t>(m_image.PageSize()) - (generation == 4 ? 14 : 10) - 64;
  std::vector<StoredRow> pageRows;
  std::size_t used = 0;
  for (const SyntheticRow& row : rows) {
    // 0xC000 in the offset entry marks the row deleted.
    StoredRow stored{table.Row(row.values), static_cast<std::uint16_t>(row.deleted ? 0xC000 : 0)};
    // A page is closed only when it already holds a row, so a row bigger than room still gets a
    // page of its own.
    if (!pageRows.empty() && used + stored.bytes.size() + 2 > room) {
      m_image.AddDataPage(static_cast<std::uint32_t>(page), pageRows);
      pageRows.clear();
      used = 0;
    }
    used += stored.bytes.size() + 2;
    pageRows.push_back(std::move(stored));
  }
  // A table with no rows gets only its definition page.
  if (!pageRows.empty()) m_image.AddDataPage(static_cast<std::uint32_t>(page), pageRows);
  m_tables.push_back({page, name});
  return page;
}

std::int32_t SyntheticDatabase::AddCatalog(const std::vector<std::pair<std::int32_t, std::u16string>>& tables) {
  std::vector<SyntheticRow> rows;
  for (const auto& [page, name] : tables)
    rows.push_back(SyntheticRow{{I32Bytes(page), TextValue(name), I16Bytes(1)}, false});
  return AddTable(u"MSysObjects", {{u"Id", 4}, {u"Name", 10}, {u"Type", 3}}, rows);
}

std::string SyntheticDatabase::Write() {
  const std::string path = m_dir.File("synthetic.mdb");
  // The file name is fixed, so each Write overwrites the previous file.
  return m_image.WriteTo(path) ? path : std::string();
}

std::unique_ptr<MdbParent> SyntheticDatabase::Open() {
  const std::string path = Write();
  if (path.empty()) return nullptr;
  std::unique_ptr<MdbParent> reader = NewReader(Generation());
  // The image's key is set before opening, so the reader can decode the pages.
  reader->SetDatabaseKey(m_image.StoredKey());
  if (!reader->OpenSourceFile(Utf8ToUtf16(path))) return nullptr;
  if (!reader->ScanPages()) return nullptr;
  // Cleared so that opening again does not add the same indexes twice.
  m_indexes.clear();
  for (const TableEntry& table : m_tables) {
    const std::vector<IndexInfo> indexes = reader->ReadIndexes(table.page);
    m_indexes.insert(m_indexes.end(), indexes.begin(), indexes.end());
  }
  return reader;
}
