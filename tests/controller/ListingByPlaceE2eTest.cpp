// A listed row given to the grid by its place in the file shows exactly the texts the listing
// would have given the grid, made later on the thread that reads the grid through a reader of
// the grid's own; that reader outlives the frame's, and lets go of the file with the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RecoveryRoad.h"
#include "base/NumberText.h"
#include "controller/RecordListing.h"
#include "reader/SourceFile.h"
#include "support/image/LongValueBuilder.h"
#include "support/ui/Latch.h"
#include "support/writer/SyntheticDatabase.h"

namespace {

// A grid that keeps the places of the rows given by place and makes their texts only when a
// cell is read, on the reading thread, as the program's grid does.
class PlaceKeepingGrid : public FakeRecordGrid {
 public:
  void SetRowTextSource(std::shared_ptr<ui::RowTextSource> source) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = std::move(source);
  }
  int AppendPlacedRow(const ui::RowPlace& place) override {
    const int row = FakeRecordGrid::AppendRow(std::vector<std::u16string>{}, place.deleted);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_places.resize(static_cast<std::size_t>(row) + 1);
    m_places[static_cast<std::size_t>(row)] = place;
    return row;
  }
  std::u16string CellText(int row, int column) const override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (row >= 0 && static_cast<std::size_t>(row) < m_places.size() && m_places[static_cast<std::size_t>(row)]) {
        if (!m_source || column < 0) return {};
        const std::vector<std::u16string> cells = m_source->RowCells(*m_places[static_cast<std::size_t>(row)]);
        return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                               : std::u16string();
      }
    }
    return FakeRecordGrid::CellText(row, column);
  }
  void DeleteAllRows() override {
    FakeRecordGrid::DeleteAllRows();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_places.clear();
  }

  std::weak_ptr<ui::RowTextSource> Source() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source;
  }
  int PlacedRows() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int placed = 0;
    for (const auto& place : m_places) placed += place ? 1 : 0;
    return placed;
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<ui::RowTextSource> m_source;
  std::vector<std::optional<ui::RowPlace>> m_places;
};

struct PlaceUi : FakeUi {
  ui::RecordGrid& Grid() override { return placed; }
  PlaceKeepingGrid placed;
};

using PlaceRoad = BasicRecoveryRoad<PlaceUi>;

// The file's bytes, from a source that cannot be opened a second time: the listing then gives
// the grid the texts, as it always did.
class SingleSource final : public ByteSource {
 public:
  explicit SingleSource(std::unique_ptr<ByteSource> source) : m_source(std::move(source)) {}
  std::optional<SourceStamp> Stamp() const override { return m_source->Stamp(); }
  std::optional<std::uint64_t> Length() const override { return m_source->Length(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
    return m_source->ReadAt(offset, buffer);
  }

 private:
  std::unique_ptr<ByteSource> m_source;
};

using GridTexts = std::vector<std::vector<std::u16string>>;

GridTexts Texts(const ui::RecordGrid& grid) {
  GridTexts rows(static_cast<std::size_t>(grid.RowCount()));
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColumnCount(); ++c) rows[static_cast<std::size_t>(r)].push_back(grid.CellText(r, c));
  }
  return rows;
}

// Clicks every table under "Tables" and gives each one's grid texts, by item text.
template <class Road>
std::vector<std::pair<std::u16string, GridTexts>> ListEveryTable(Road& road, int& placedRows) {
  std::vector<std::pair<std::u16string, GridTexts>> listed;
  placedRows = 0;
  for (const std::u16string& name : road.RootChildren(u"Tables")) {
    road.ui.tree.ClickLabel(road.Child(road.Root(u"Tables"), name));
    EXPECT_TRUE(road.AwaitWorkerEnd());
    listed.emplace_back(name, Texts(road.ui.Grid()));
    placedRows += road.ui.placed.PlacedRows();
  }
  return listed;
}

// Lists every table of the file at path twice, once with the texts handed to the grid and once
// by the rows' places, and compares the two. Then the frame lets go of its reader: the grid's
// rows still show their texts, and the file is no longer locked; opening a file again lets go
// of the grid's reader. Gives the number of rows given by place.
int CompareTheTwoPaths(const std::string& path) {
  std::vector<std::pair<std::u16string, GridTexts>> byText;
  {
    PlaceRoad road;
    EXPECT_TRUE(road.Open(path));
    MdbParent* reader = road.frame.Reader();
    if (reader == nullptr) return 0;
    reader->OpenSource(std::make_unique<SingleSource>(reader->ReleaseSource()));
    int placed = 0;
    byText = ListEveryTable(road, placed);
    EXPECT_EQ(placed, 0);
  }
  PlaceRoad road;
  EXPECT_TRUE(road.Open(path));
  int placed = 0;
  const auto byPlace = ListEveryTable(road, placed);
  EXPECT_EQ(byPlace.size(), byText.size());
  for (std::size_t t = 0; t < byPlace.size() && t < byText.size(); ++t) {
    SCOPED_TRACE(Utf16ToUtf8(byPlace[t].first));
    EXPECT_EQ(byPlace[t].first, byText[t].first);
    EXPECT_EQ(byPlace[t].second, byText[t].second);
  }
  if (byPlace.empty()) return placed;

  // The last table's rows outlive the frame's reader, and the file is free again.
  const std::weak_ptr<ui::RowTextSource> source = road.ui.placed.Source();
  road.frame.DeleteReader();
  EXPECT_EQ(Texts(road.ui.Grid()), byPlace.back().second);
  SourceFile again;
  EXPECT_TRUE(again.Open(path)) << "the grid's reader keeps the file locked";
  again.Close();
  EXPECT_TRUE(road.Open(path));
  EXPECT_TRUE(source.expired());
  EXPECT_EQ(road.ui.Grid().RowCount(), 0);
  return placed;
}

TEST(ListingByPlace, EveryTableOfEveryFixtureShowsTheSameTextsByPlaceAsByText) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  const std::vector<FixtureFile> files = AllFixtureFiles();
  ASSERT_GT(files.size(), 1u);
  int placed = 0;
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.relative);
    placed += CompareTheTwoPaths(FixturePath(file));
  }
  EXPECT_GT(placed, 1000);
}

// A table with a memo (inline, and one on long-value pages longer than a grid cell holds), a
// yes/no column, a deleted row, and rows that show nothing (all null; a blank text and false),
// in both generations.
TEST(ListingByPlace, ASyntheticTableWithAMemoADeletedRowAndEmptyRows) {
  for (const int generation : {3, 4}) {
    SCOPED_TRACE(generation);
    SyntheticDatabase db(generation);
    ImageBuilder& image = db.Image();
    db.AddBlankPage();  // 1: the catalog's definition lands at page 2
    constexpr std::int32_t kCatalog = 2;
    constexpr int kFirstValuePage = 4;  // after the catalog's data page

    std::u16string longText;
    for (int i = 0; longText.size() < RecordListing::kMaxCellText + 900; ++i) {
      longText += u"line " + Utf8ToUtf16(std::to_string(i)) + u"; ";
    }
    const Bytes longValue = db.TextValue(longText);
    const std::size_t room = static_cast<std::size_t>(image.PageSize()) - 64;
    std::vector<std::pair<int, std::size_t>> pieces;
    for (std::size_t done = 0; done < longValue.size(); done += room) {
      pieces.emplace_back(kFirstValuePage + static_cast<int>(pieces.size()), std::min(room, longValue.size() - done));
    }
    const auto tablePage = static_cast<std::int32_t>(kFirstValuePage + pieces.size());
    const auto catalogRow = [&db](std::int32_t id, const std::u16string& name) {
      return SyntheticRow{{I32Bytes(id), db.TextValue(name), I16Bytes(1)}, false};
    };
    ASSERT_EQ(db.AddTable(u"MSysObjects", {{u"Id", 4}, {u"Name", 10}, {u"Type", 3}},
                          {catalogRow(kCatalog, u"MSysObjects"), catalogRow(tablePage, u"Mixed")}),
              kCatalog);
    ASSERT_EQ(image.PageCount(), kFirstValuePage);
    LongValuePages pages(image);
    pages.AddChain(longValue, pieces);
    pages.Write();
    const CellValue yes = Bytes{1};
    const std::vector<SyntheticRow> rows = {
        {{I32Bytes(1), db.TextValue(u"first"), InlineValue(db.TextValue(u"a short note")), yes}, false},
        {{I32Bytes(2), db.TextValue(u"gone"), InlineValue(db.TextValue(u"deleted note")), std::nullopt}, true},
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, false},
        {{std::nullopt, db.TextValue(u" "), std::nullopt, std::nullopt}, false},
        {{I32Bytes(5), std::nullopt, ChainRef(static_cast<std::uint32_t>(longValue.size()), {kFirstValuePage, 0}),
          std::nullopt},
         false},
        {{std::nullopt, std::nullopt, std::nullopt, yes}, true},
    };
    ASSERT_EQ(db.AddTable(u"Mixed", {{u"Id", 4}, {u"Name", 10}, {u"Notes", 12}, {u"Done", 1}}, rows), tablePage);
    const std::string path = db.Write();
    ASSERT_FALSE(path.empty());

    // Four rows show (the deleted ones marked); the two that show nothing are left out.
    EXPECT_EQ(CompareTheTwoPaths(path), 4);
    PlaceRoad road;
    ASSERT_TRUE(road.Open(path));
    road.ui.tree.ClickLabel(road.Child(road.Root(u"Tables"), u"Mixed"));
    ASSERT_TRUE(road.AwaitWorkerEnd());
    const GridTexts texts = Texts(road.ui.Grid());
    ASSERT_EQ(texts.size(), 4u);
    const std::u16string cut = longText.substr(0, RecordListing::kMaxCellText) + RecordListing::kCutMark;
    EXPECT_EQ(texts[0], (std::vector<std::u16string>{u"1", u"first", u"a short note", u"True", u""}));
    EXPECT_EQ(texts[1], (std::vector<std::u16string>{u"2", u"gone", u"deleted note", u"False", u"Deleted Record"}));
    // (What a null value shows is the reader's to say; the cells compared above show the same.)
    EXPECT_EQ(texts[2][0], u"5");
    EXPECT_EQ(texts[2][2], cut);
    EXPECT_EQ(texts[2][4], u"");
    EXPECT_EQ(texts[3][3], u"True");
    EXPECT_EQ(texts[3][4], u"Deleted Record");
  }
}

// The file cut short by another program while a table is listed (nwind.mdb's Order Details,
// whose rows lie on pages 417 to 424 and 456 to 475, cut after page 439): the listing ends there
// and says that it is incomplete and why; the rows the grid showed before the cut keep their
// texts. A table clicked after the cut is not listed: the log says that the file changed.
TEST(ListingByPlace, AFileCutWhileATableIsListedSaysSoAndKeepsTheRowsShown) {
  if (FixturesDir().empty()) GTEST_SKIP() << "fixtures folder absent: " << KESTRUNE_FIXTURES_DIR;
  TempDir dir;
  const std::string path = dir.File("nwind.mdb");
  std::filesystem::copy_file(FixturesDir() + "/jet3/nwind.mdb", path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::uintmax_t length = std::filesystem::file_size(path);
  constexpr std::uintmax_t kCut = 440 * 2048;

  PlaceRoad road;
  ASSERT_TRUE(road.Open(path));
  Latch latch;
  // The listing reaches its second data page: the rows of the first are in the grid.
  road.HoldWorkerAt(latch, [](std::uint32_t pos) { return pos > 0; });
  road.ui.tree.ClickLabel(road.Child(road.Root(u"Tables"), u"Order Details"));
  ASSERT_TRUE(road.AwaitArrival(latch));
  const GridTexts shown = Texts(road.ui.Grid());
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(shown.front().front().empty());
  std::filesystem::resize_file(path, kCut);
  latch.Open();
  ASSERT_TRUE(road.AwaitWorkerEnd());

  const int listed = road.ui.Grid().RowCount();
  EXPECT_GE(listed, static_cast<int>(shown.size()));
  const std::u16string change =
      u"the damaged file was changed by another program while it was read: its length "
      u"went from " +
      base::GroupedNumberText(length) + u" to " + base::GroupedNumberText(kCut) + u" bytes.";
  const std::vector<std::u16string> lines = road.LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], u"Please wait while Order Details Table is scanning....");
  EXPECT_EQ(lines.back(), u"Order Details[" + U16(std::to_string(listed)) +
                              u"] records found; the listing is incomplete: " + change +
                              u" Open and scan the file again.");
  EXPECT_EQ(road.ui.caption.Text(), u"Order Details [" + U16(std::to_string(listed)) + u"] (incomplete)");
  const GridTexts after = Texts(road.ui.Grid());
  ASSERT_EQ(after.size(), static_cast<std::size_t>(listed));
  for (std::size_t r = 0; r < shown.size(); ++r) EXPECT_EQ(after[r], shown[r]) << r;

  road.ui.tree.ClickLabel(road.Child(road.Root(u"Tables"), u"Orders"));
  ASSERT_TRUE(road.AwaitWorkerEnd());
  EXPECT_EQ(road.LogLines().size(), lines.size() + 1);
  EXPECT_EQ(road.LogLines().back(),
            u"Table \"Orders\" cannot be listed: " + change + u" Open and scan the file again.");
  EXPECT_EQ(road.app.IsProcessRunning(), 0);
}

}  // namespace
