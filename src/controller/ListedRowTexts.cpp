#include "controller/ListedRowTexts.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "catalog/CellValues.h"
#include "controller/RecordListing.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"

namespace controller {

std::shared_ptr<ListedRowTexts> ListedRowTexts::Open(const reader::MdbParent& reader, std::int32_t table,
                                                     const Layout& layout) {
  if (reader.Source() == nullptr) return nullptr;
  std::unique_ptr<reader::ByteSource> again = reader.Source()->OpenAgain();
  if (!again) return nullptr;
  std::unique_ptr<reader::MdbParent> second = reader::NewReader(reader.Generation());
  if (!second || !second->OpenSource(std::move(again))) return nullptr;
  second->CopyCensusOf(reader);
  if (!second->LoadTableDef(table)) return nullptr;
  // The same definition gives the same cells; one that reads otherwise (the file changed under
  // the reader) would give other texts than the listing's.
  if (second->RowColumnCount() != reader.RowColumnCount() || second->ColumnCount() != reader.ColumnCount()) {
    return nullptr;
  }
  for (std::int32_t c = 0; c < reader.ColumnCount(); ++c) {
    if (second->ColumnAt(c) != reader.ColumnAt(c)) return nullptr;
  }
  // Its cells show the start of a long value, and no more of it is read.
  second->SetLongValueLimit(RecordListing::kCellValueBytes);
  return std::shared_ptr<ListedRowTexts>(new ListedRowTexts(std::move(second), table, layout));
}

ListedRowTexts::ListedRowTexts(std::unique_ptr<reader::MdbParent> reader, std::int32_t table, const Layout& layout)
    : m_reader(std::move(reader)), m_table(table), m_layout(layout) {}

ListedRowTexts::~ListedRowTexts() = default;

namespace {

// A row's place as one key.
std::uint64_t PlaceKey(const ui::RowPlace& place) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(place.page)) << 32 |
         static_cast<std::uint32_t>(place.slot);
}

}  // namespace

bool ListedRowTexts::FileChanged() {
  if (m_reader->ShortReads() > 0) return true;
  // The file's stamp is looked at every so often rather than for every row: a grid asks for
  // rows by the hundred. A file cut since is found by the short read of the row's page anyway.
  const auto now = std::chrono::steady_clock::now();
  if (now - m_stampLookedAt < kStampEvery) return false;
  m_stampLookedAt = now;
  return !m_reader->SourceChange().empty();
}

void ListedRowTexts::Keep(std::uint64_t key, const std::vector<std::u16string>& cells) {
  if (const auto at = m_keptAt.find(key); at != m_keptAt.end()) {
    m_keptUnits -= at->second->units;
    m_kept.erase(at->second);
    m_keptAt.erase(at);
  }
  KeptRow row{key, cells, 0};
  for (const std::u16string& cell : cells) row.units += cell.size() + 1;
  if (row.units > kKeptUnits) return;
  m_keptUnits += row.units;
  m_kept.push_front(std::move(row));
  m_keptAt[key] = m_kept.begin();
  while (m_keptUnits > kKeptUnits) {
    m_keptUnits -= m_kept.back().units;
    m_keptAt.erase(m_kept.back().key);
    m_kept.pop_back();
  }
}

std::vector<std::u16string> ListedRowTexts::RowCells(const ui::RowPlace& place) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::uint64_t key = PlaceKey(place);
  std::vector<std::u16string> cells;
  if (!m_fileChanged && FileChanged()) m_fileChanged = true;
  if (!m_fileChanged) {
    reader::MdbParent& reader = *m_reader;
    // The row is read where the listing's walk read it: its page made current, its slot decoded.
    reader.PresetWalk(m_table, place.page);
    reader::RowPtr row = reader.ReadRow(place.slot);
    const int n = row && !row->empty() ? reader.RowColumnCount() : 0;
    m_texts.resize(static_cast<std::size_t>(std::max(n, 0)));
    for (int c = 0; c < n; ++c) {
      std::u16string& text = m_texts[static_cast<std::size_t>(c)];
      catalog::CellDisplayText(reader, c, row.get(), place.page, text);
      RecordListing::BoundCellText(text);
    }
    if (row) reader.RecycleRow(std::move(row));
    // A read that came back short read zeros where the row was: the texts are not the row's.
    m_fileChanged = reader.ShortReads() > 0;
    if (!m_fileChanged) {
      LayOut(m_texts, m_layout, place.deleted, cells);
      Keep(key, cells);
      return cells;
    }
  }
  // The file is no longer the one listed: a row made before keeps its texts.
  if (const auto at = m_keptAt.find(key); at != m_keptAt.end()) return at->second->cells;
  m_texts.clear();
  LayOut(m_texts, m_layout, place.deleted, cells);
  return cells;
}

void ListedRowTexts::LayOut(std::vector<std::u16string>& texts, const Layout& layout, bool deleted,
                            std::vector<std::u16string>& cells) {
  const int n = static_cast<int>(texts.size());
  cells.resize(static_cast<std::size_t>(std::max(layout.gridColumns, 0)));
  for (int c = 0; c < layout.gridColumns; ++c) {
    std::u16string& cell = cells[static_cast<std::size_t>(c)];
    if (c < n && c < layout.shownColumns) {
      cell.swap(texts[static_cast<std::size_t>(c)]);
    } else {
      cell.clear();
    }
  }
  if (deleted && layout.markColumn >= 0 && layout.markColumn < layout.gridColumns) {
    cells[static_cast<std::size_t>(layout.markColumn)] = kDeletedMark;
  }
}

}  // namespace controller
