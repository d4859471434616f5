#pragma once
// Small database files for the writer's tests: tables with named columns, rows
// on data pages (deleted ones flagged as the file format flags them) and
// indexes, written to a temporary file and opened with a reader after the page
// census, as the scan leaves a reader.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/TableEntry.h"
#include "reader/MdbParent.h"
#include "support/Layers.h"
#include "support/image/DefinitionBuilder.h"
#include "support/image/ImageBuilder.h"
#include "support/image/RowBuilder.h"
#include "support/image/TempDir.h"

struct SyntheticColumn {
  std::u16string name;
  std::uint8_t type = 10;
  std::uint8_t scale = 0;  // numeric columns
};

struct SyntheticRow {
  std::vector<CellValue> values;  // one per column; no value is null (yes/no: false)
  bool deleted = false;
};

class SyntheticDatabase {
 public:
  explicit SyntheticDatabase(int generation);

  int Generation() const { return m_image.Generation(); }

  // A table: its definition (with the indexes given) and its rows on as many data
  // pages as they need. Its entry, under name, is added to Tables(); returns its
  // definition page.
  std::int32_t AddTable(const std::u16string& name, const std::vector<SyntheticColumn>& columns,
                        const std::vector<SyntheticRow>& rows, const std::vector<PhysicalIndexSpec>& physical = {},
                        const std::vector<LogicalIndexSpec>& logical = {});

  // The catalog's table "MSysObjects" (Id, Name, Type), a row for each table listed: its
  // definition page and its name, of the table type. Returns its definition page, as AddTable.
  std::int32_t AddCatalog(const std::vector<std::pair<std::int32_t, std::u16string>>& tables);

  const std::vector<TableEntry>& Tables() const { return m_tables; }

  // A page of zeros at the end, so that the next definition lands where a test needs it.
  int AddBlankPage() { return m_image.AddBlankPage(); }

  // The image itself, for pages a test adds beside the tables (long values, damage).
  ImageBuilder& Image() { return m_image; }

  // Writes the file into the object's folder; its path, empty on failure.
  std::string Write();

  // Text as the generation stores it (single bytes in the older one).
  Bytes TextValue(const std::u16string& text) const;

  // Writes the file and opens a reader over it, after the census; the indexes of
  // every table are read, as the scan's index pass reads them (Indexes).
  std::unique_ptr<MdbParent> Open();
  // The indexes Open read, table by table.
  const std::vector<IndexInfo>& Indexes() const { return m_indexes; }

 private:
  ImageBuilder m_image;
  TempDir m_dir;
  std::vector<TableEntry> m_tables;
  std::vector<IndexInfo> m_indexes;
};
