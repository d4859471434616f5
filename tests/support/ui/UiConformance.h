/*
 * Each TEST_P gets a fresh harness from its factory in SetUp and drops it in TearDown. Between
 * those two calls it drives the window only through ui::FrameWindow and the harness's simulated
 * clicks and event pumping. Tree cases check insertion order, handles, the derived check reads and
 * click reporting. Grid cases check column shifting, row clamping, and whole or placed row
 * appends. The later cases build a RecoveryFrame over the same window and check its message
 * handlers and worker thread. The case tables in namespace conformance feed loops that reset the
 * state before each entry and label failures with SCOPED_TRACE.
 */
#pragma once

// One table of behaviour cases for the window interfaces, run against the in-memory fakes and
// against the Qt implementations (offscreen), so that the two cannot drift. A test file
// includes this header once and instantiates the suite with its own harness:
//
//   INSTANTIATE_TEST_SUITE_P(Fake, UiConformance, ::testing::Values(UiHarnessFactory{"fakes", &MakeFakeHarness}));

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "controller/RecoveryAppState.h"
#include "controller/RecoveryFrame.h"
#include "platform/ui/FrameWindow.h"
#include "support/Layers.h"
#include "support/ui/FakePrompts.h"

// What a case needs of a window: its interfaces (prompts always scripted), the user's clicks on
// the tree, and the user-interface thread's event loop. Created and used on the user-interface
// thread.
class UiHarness {
 public:
  virtual ~UiHarness() = default;
  virtual ui::FrameWindow& Window() = 0;
  virtual FakePrompts& Prompts() = 0;
  // Simulated user actions on a tree item, each going through the window as a real click would
  // rather than through ObjectTree calls.
  virtual void ClickLabel(ui::ItemHandle item) = 0;
  virtual void ClickCheckBox(ui::ItemHandle item) = 0;
  virtual void RightClick(ui::ItemHandle item) = 0;
  // A click on empty space under the last item; the label-click case expects it to clear the
  // selection without reporting anything.
  virtual void ClickBelowItems() = 0;
  // Lets pending user-interface events run; the Stop case calls it after starting a worker so that
  // the command state the worker's start changes can be read.
  virtual void ProcessEvents() = 0;
  // Runs the event loop until done() holds (tested whenever events have run); false after a
  // generous limit.
  virtual bool PumpUntil(const std::function<bool()>& done) = 0;
};

// Names the window a run of the cases is about and makes its harness.
struct UiHarnessFactory {
  // Printed as the parameter's name in test output through PrintTo.
  const char* name;
  // Called once per test in SetUp, on the thread that runs the test body.
  std::unique_ptr<UiHarness> (*make)();
};

// Googletest finds this overload by argument lookup and prints the factory by name instead of
// dumping its bytes.
inline void PrintTo(const UiHarnessFactory& factory, std::ostream* out) { *out << factory.name; }

class UiConformance : public ::testing::TestWithParam<UiHarnessFactory> {
 protected:
  // A new harness per test, so tree, grid and log contents never carry over from one TEST_P to the
  // next.
  void SetUp() override { harness = GetParam().make(); }
  void TearDown() override { harness.reset(); }

  ui::FrameWindow& W() { return harness->Window(); }
  ui::ObjectTree& Tree() { return W().Tree(); }
  ui::RecordGrid& Grid() { return W().Grid(); }

  // Walks FirstChild then NextSibling until kNoItem and returns the texts top to bottom; passing
  // kNoItem lists the top-level items.
  std::vector<std::u16string> Children(ui::ItemHandle parent) {
    std::vector<std::u16string> texts;
    for (ui::ItemHandle item = Tree().FirstChild(parent); item != ui::kNoItem; item = Tree().NextSibling(item)) {
      texts.push_back(Tree().ItemText(item));
    }
    return texts;
  }

  std::unique_ptr<UiHarness> harness;
};

namespace conformance {

// Records the label clicks the tree reports.
class ClickRecorder : public ui::TreeClickSink {
 public:
  // Keeps each report as a pair of hit flags and item, in arrival order, so a test can count
  // reports and check what each carried.
  void OnTreeLabelClicked(std::uint32_t hitFlags, ui::ItemHandle item) override { clicks.emplace_back(hitFlags, item); }
  std::vector<std::pair<std::uint32_t, ui::ItemHandle>> clicks;
};

// The tree the check cases start from (top to bottom):
//   R
//     A
//       A1
//       A2
//     B
struct SmallTree {
  // InsertFirst puts each new item above its siblings, so B goes in before A and A2 before A1 to
  // end up with the shown order A, B and A1, A2.
  explicit SmallTree(ui::ObjectTree& tree) {
    R = tree.InsertFirst(ui::kNoItem, u"R");
    B = tree.InsertFirst(R, u"B");
    A = tree.InsertFirst(R, u"A");
    A2 = tree.InsertFirst(A, u"A2");
    A1 = tree.InsertFirst(A, u"A1");
  }
  ui::ItemHandle R, A, A1, A2, B;
};

// Check and Uncheck call SetChecked directly; ClickBox goes through the harness as a user's click
// on the box.
enum class Act { Check, Uncheck, ClickBox };
struct Step {
  Act act;
  char node;  // 'R', 'A', '1' (A1), '2' (A2), 'B'
};
struct CheckCase {
  const char* name;
  std::vector<Step> steps;
  const char* expected;  // check reads of R, A, A1, A2, B: '1' checked, '0' not
};

// Built once on first call. Worked case "one unchecked grandchild": checking R sets all five
// boxes; unchecking A1 clears it; A reads unchecked because not every child is checked, R reads
// unchecked because A is not; A2 and B keep their checks, giving "00011".
inline const std::vector<CheckCase>& CheckCases() {
  static const std::vector<CheckCase> cases = {
      {"checking a parent checks its descendants", {{Act::Check, 'R'}}, "11111"},
      {"unchecking a parent unchecks its descendants", {{Act::Check, 'R'}, {Act::Uncheck, 'R'}}, "00000"},
      {"one unchecked grandchild unchecks the reads above it", {{Act::Check, 'R'}, {Act::Uncheck, '1'}}, "00011"},
      {"all children checked make the parent read checked", {{Act::Check, '1'}, {Act::Check, '2'}}, "01110"},
      {"all descendants checked make the root read checked",
       {{Act::Check, '1'}, {Act::Check, '2'}, {Act::Check, 'B'}},
       "11111"},
      {"a leaf reads its own box", {{Act::Check, 'B'}}, "00001"},
      {"a click on a check box checks the subtree", {{Act::ClickBox, 'A'}}, "01110"},
      {"a click on a partly checked box checks it", {{Act::Check, '1'}, {Act::ClickBox, 'A'}}, "01110"},
      {"a click on a checked box unchecks the subtree", {{Act::Check, 'R'}, {Act::ClickBox, 'A'}}, "00001"},
      {"a click unchecking one grandchild unchecks the reads above it",
       {{Act::Check, 'R'}, {Act::ClickBox, '1'}},
       "00011"},
  };
  return cases;
}

}  // namespace conformance

// Every InsertFirst lands at the top of its parent, so the three roots read back in the reverse of
// their insertion order.
TEST_P(UiConformance, TreeInsertsEachItemAsFirstChild) {
  ui::ItemHandle tables = Tree().InsertFirst(ui::kNoItem, u"Tables");
  Tree().InsertFirst(ui::kNoItem, u"QUERIES");
  Tree().InsertFirst(ui::kNoItem, u"RELATIONSHIPS");
  Tree().InsertFirst(tables, u"first");
  ui::ItemHandle second = Tree().InsertFirst(tables, u"second");

  EXPECT_EQ(Children(ui::kNoItem), (std::vector<std::u16string>{u"RELATIONSHIPS", u"QUERIES", u"Tables"}));
  EXPECT_EQ(Children(tables), (std::vector<std::u16string>{u"second", u"first"}));
  EXPECT_EQ(Tree().Parent(second), tables);
  EXPECT_EQ(Tree().Parent(tables), ui::kNoItem);
  // Count covers items at every level: three roots plus two children.
  EXPECT_EQ(Tree().Count(), 5u);
  // kNoItem has no text of its own.
  EXPECT_EQ(Tree().ItemText(ui::kNoItem), u"");
}

// The tree stores the data pointer and hands it back unchanged; an item never given data reads
// nullptr.
TEST_P(UiConformance, TreeKeepsItemDataAndForgetsDeletedItems) {
  int record = 7;
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  ui::ItemHandle child = Tree().InsertFirst(root, u"T");
  Tree().SetItemData(child, &record);
  Tree().Select(child);
  EXPECT_EQ(Tree().ItemData(child), &record);
  EXPECT_EQ(Tree().ItemData(root), nullptr);
  EXPECT_EQ(Tree().Selected(), child);

  Tree().DeleteAll();
  EXPECT_EQ(Tree().Count(), 0u);
  EXPECT_EQ(Tree().Selected(), ui::kNoItem);
  EXPECT_EQ(Tree().FirstChild(ui::kNoItem), ui::kNoItem);
  // Handles of deleted items name nothing.
  EXPECT_EQ(Tree().ItemData(child), nullptr);
  EXPECT_EQ(Tree().ItemText(child), u"");
  EXPECT_EQ(Tree().Parent(child), ui::kNoItem);
  // Insertion under a deleted parent returns kNoItem and adds nothing, which the count of zero
  // below confirms.
  EXPECT_EQ(Tree().InsertFirst(root, u"orphan"), ui::kNoItem);
  EXPECT_FALSE(Tree().IsChecked(child));
  EXPECT_EQ(Tree().Count(), 0u);
}

TEST_P(UiConformance, SmartCheckCases) {
  using namespace conformance;
  // Each case clears the tree and builds a fresh SmallTree, so no case depends on the one before
  // it.
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.name);
    Tree().DeleteAll();
    SmallTree t(Tree());
    // Any character other than R, A, 1 or 2 maps to B.
    auto node = [&](char n) {
      switch (n) {
        case 'R': return t.R;
        case 'A': return t.A;
        case '1': return t.A1;
        case '2': return t.A2;
        default: return t.B;
      }
    };
    for (const Step& step : c.steps) {
      if (step.act == Act::Check) Tree().SetChecked(node(step.node), true);
      if (step.act == Act::Uncheck) Tree().SetChecked(node(step.node), false);
      if (step.act == Act::ClickBox) harness->ClickCheckBox(node(step.node));
    }
    std::string reads;
    // Reads one item at a time in the fixed order R, A, A1, A2, B to build the string compared
    // with expected.
    for (ui::ItemHandle item : {t.R, t.A, t.A1, t.A2, t.B}) reads += Tree().IsChecked(item) ? '1' : '0';
    EXPECT_EQ(reads, c.expected);
    // All the reads in one call, in the order the tree shows the items: R, A, A1, A2, B.
    std::string together;
    // The same expected string must match because SmallTree shows its items in exactly the order
    // the string lists them.
    for (const ui::ItemCheck& state : Tree().CheckStates()) together += state.checked ? '1' : '0';
    EXPECT_EQ(together, c.expected);
  }
}

// A new item starts with the read of its parent. Orders starts unchecked under an unchecked root;
// once Orders is checked, the root reads checked because its only descendant is.
TEST_P(UiConformance, NewItemsTakeTheCheckOfTheirParent) {
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  EXPECT_FALSE(Tree().IsChecked(root));
  ui::ItemHandle table = Tree().InsertFirst(root, u"Orders");
  EXPECT_FALSE(Tree().IsChecked(table));  // its parent is not checked
  Tree().SetChecked(table, true);
  EXPECT_TRUE(Tree().IsChecked(root));  // every descendant is checked

  // A table's index nodes come after its check; the table stays checked.
  ui::ItemHandle indexes = Tree().InsertFirst(table, u"INDEXES");
  ui::ItemHandle index = Tree().InsertFirst(indexes, u"PrimaryKey");
  ui::ItemHandle line = Tree().InsertFirst(index, u"IsUnique : TRUE");
  EXPECT_TRUE(Tree().IsChecked(indexes));
  EXPECT_TRUE(Tree().IsChecked(line));
  EXPECT_TRUE(Tree().IsChecked(table));
  EXPECT_TRUE(Tree().IsChecked(root));

  // A parent that reads checked through its children passes the check on too.
  ui::ItemHandle next = Tree().InsertFirst(root, u"Customers");
  // Customers starts checked although Tables was never set directly, because Tables reads checked
  // through Orders.
  EXPECT_TRUE(Tree().IsChecked(next));

  // Unchecking one descendant makes Orders read unchecked, so an item inserted under it afterwards
  // starts unchecked.
  Tree().SetChecked(line, false);
  EXPECT_FALSE(Tree().IsChecked(table));
  ui::ItemHandle late = Tree().InsertFirst(table, u"late");
  EXPECT_FALSE(Tree().IsChecked(late));
}

// The parent-read rule from the previous case must also hold when the reads were changed by user
// clicks rather than SetChecked.
TEST_P(UiConformance, NewItemsTakeTheReadOfTheirParentAfterTheUserClicks) {
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  ui::ItemHandle orders = Tree().InsertFirst(root, u"Orders");
  Tree().SetChecked(orders, true);
  EXPECT_TRUE(Tree().IsChecked(Tree().InsertFirst(root, u"Customers")));
  Tree().Expand(root);

  // Orders and Customers were both checked, so this click unchecks Orders and the root no longer
  // has every descendant checked.
  harness->ClickCheckBox(orders);  // unchecks it: the root reads unchecked
  EXPECT_FALSE(Tree().IsChecked(root));
  EXPECT_FALSE(Tree().IsChecked(Tree().InsertFirst(root, u"Notes")));

  harness->ClickCheckBox(root);  // partly checked: the click checks everything
  EXPECT_TRUE(Tree().IsChecked(orders));
  EXPECT_TRUE(Tree().IsChecked(Tree().InsertFirst(root, u"Photos")));

  // Orders is unchecked again, so the root reads unchecked and Late starts unchecked.
  Tree().SetChecked(orders, false);
  EXPECT_FALSE(Tree().IsChecked(Tree().InsertFirst(root, u"Late")));
}

// A TreeNode is listed as text, its own check flag, its data pointer and its children;
// InsertSubtree places the whole nested list under one parent.
TEST_P(UiConformance, ASubtreeGoesInWithItsOwnBoxesInOneCall) {
  int record = 0;
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  ui::TreeNode table{u"Orders", true, &record, {}};
  ui::TreeNode indexes{u"INDEXES", true, nullptr, {}};
  ui::TreeNode primary{u"PrimaryKey",
                       true,
                       nullptr,
                       {{u"Column Names : ID ", true, nullptr, {}}, {u"IsUnique : TRUE", true, nullptr, {}}}};
  indexes.children = {primary, {u"ByName", false, nullptr, {}}};
  table.children = {indexes};

  // Returns the handle of the subtree's top node, or kNoItem when the insert fails.
  const ui::ItemHandle orders = Tree().InsertSubtree(root, table);
  ASSERT_NE(orders, ui::kNoItem);
  // The handles follow in the order the nodes are listed; each level shows reversed.
  const ui::ItemHandle indexesItem = orders + 1, primaryItem = orders + 2, byName = orders + 5;
  EXPECT_EQ(Children(root), (std::vector<std::u16string>{u"Orders"}));
  EXPECT_EQ(Children(orders), (std::vector<std::u16string>{u"INDEXES"}));
  EXPECT_EQ(Children(indexesItem), (std::vector<std::u16string>{u"ByName", u"PrimaryKey"}));
  EXPECT_EQ(Children(primaryItem), (std::vector<std::u16string>{u"IsUnique : TRUE", u"Column Names : ID "}));
  EXPECT_EQ(Tree().ItemText(byName), u"ByName");
  EXPECT_EQ(Tree().Parent(byName), indexesItem);
  // Seven items: the Tables root plus the six listed nodes.
  EXPECT_EQ(Tree().Count(), 7u);
  EXPECT_EQ(Tree().ItemData(orders), &record);
  EXPECT_EQ(Tree().ItemData(indexesItem), nullptr);

  // Each box is its node's own; an item with children reads from them.
  EXPECT_TRUE(Tree().IsChecked(primaryItem));
  EXPECT_FALSE(Tree().IsChecked(byName));
  // INDEXES was listed checked but reads unchecked because its child ByName is not; that unchecked
  // read carries up through Orders to the root.
  EXPECT_FALSE(Tree().IsChecked(indexesItem));
  EXPECT_FALSE(Tree().IsChecked(orders));
  EXPECT_FALSE(Tree().IsChecked(root));

  // The reads in one call agree with the reads one by one, each item after its parent.
  std::vector<ui::ItemHandle> shown;
  for (const ui::ItemCheck& state : Tree().CheckStates()) {
    EXPECT_EQ(state.checked, Tree().IsChecked(state.item)) << state.item;
    EXPECT_EQ(state.parent, Tree().Parent(state.item)) << state.item;
    shown.push_back(state.item);
  }
  // Display order is depth first with each level reversed, so the two PrimaryKey lines come out as
  // +4 then +3.
  EXPECT_EQ(shown,
            (std::vector<ui::ItemHandle>{root, orders, indexesItem, byName, primaryItem, orders + 4, orders + 3}));

  // Checking Orders checks its whole subtree, ByName included, so every descendant of the root is
  // checked and a new child inherits the check.
  Tree().SetChecked(orders, true);
  EXPECT_TRUE(Tree().IsChecked(root));
  EXPECT_TRUE(Tree().IsChecked(Tree().InsertFirst(root, u"Customers")));

  // Every item forgets its data at once; the items stay.
  Tree().SetItemData(root, &record);
  Tree().ClearItemData();
  EXPECT_EQ(Tree().ItemData(orders), nullptr);
  EXPECT_EQ(Tree().ItemData(root), nullptr);
  // Eight items: the seven from before plus Customers; ClearItemData removes pointers only.
  EXPECT_EQ(Tree().Count(), 8u);

  Tree().DeleteAll();
  // The old root handle is stale after DeleteAll, so the insert fails and the tree stays empty.
  EXPECT_EQ(Tree().InsertSubtree(root, table), ui::kNoItem);
  EXPECT_TRUE(Tree().CheckStates().empty());

  // Several subtrees in one call: each inserted first in turn, the handles in listed order.
  const ui::ItemHandle top = Tree().InsertFirst(ui::kNoItem, u"Tables");
  // An empty list inserts nothing and returns kNoItem.
  EXPECT_EQ(Tree().InsertSubtrees(top, {}), ui::kNoItem);
  // Returns the handle of the first listed top node. Handles run A, A1, B, C, but the items show
  // as C, B, A because each is inserted first in turn.
  const ui::ItemHandle a = Tree().InsertSubtrees(
      top,
      {{u"A", true, nullptr, {{u"A1", true, nullptr, {}}}}, {u"B", false, nullptr, {}}, {u"C", true, nullptr, {}}});
  EXPECT_EQ(Children(top), (std::vector<std::u16string>{u"C", u"B", u"A"}));
  EXPECT_EQ(Tree().ItemText(a + 1), u"A1");
  EXPECT_EQ(Tree().ItemText(a + 2), u"B");
  EXPECT_EQ(Tree().ItemText(a + 3), u"C");
  EXPECT_TRUE(Tree().IsChecked(a));
  EXPECT_FALSE(Tree().IsChecked(a + 2));
  // B is unchecked, so top does not have every descendant checked.
  EXPECT_FALSE(Tree().IsChecked(top));
  const ui::ItemHandle d = Tree().InsertSubtrees(ui::kNoItem, {{u"D", false, nullptr, {}}, {u"E", false, nullptr, {}}});
  EXPECT_EQ(Children(ui::kNoItem), (std::vector<std::u16string>{u"E", u"D", u"Tables"}));
  EXPECT_EQ(Tree().ItemText(d), u"D");
  // Seven items: Tables, A, A1, B, C, D and E.
  EXPECT_EQ(Tree().Count(), 7u);
}

TEST_P(UiConformance, LabelClicksAreReportedOnceAndOtherClicksNot) {
  conformance::ClickRecorder recorder;
  Tree().SetClickSink(&recorder);
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  ui::ItemHandle table = Tree().InsertFirst(root, u"Orders");
  Tree().Expand(root);

  harness->ClickLabel(table);
  ASSERT_EQ(recorder.clicks.size(), 1u);
  // A label click carries kHitOnItemLabel as its hit flags together with the clicked item.
  EXPECT_EQ(recorder.clicks[0].first, ui::kHitOnItemLabel);
  EXPECT_EQ(recorder.clicks[0].second, table);
  EXPECT_EQ(Tree().Selected(), table);

  // A box click checks the subtree below it and selects the item, but it does not add a
  // label-click report.
  harness->ClickCheckBox(root);
  EXPECT_EQ(recorder.clicks.size(), 1u);
  EXPECT_TRUE(Tree().IsChecked(table));
  EXPECT_EQ(Tree().Selected(), root);

  // A right click moves the selection without reporting a label click.
  harness->RightClick(table);
  EXPECT_EQ(recorder.clicks.size(), 1u);
  EXPECT_EQ(Tree().Selected(), table);

  harness->ClickBelowItems();
  EXPECT_EQ(recorder.clicks.size(), 1u);
  EXPECT_EQ(Tree().Selected(), ui::kNoItem);

  // Clears the sink before the local recorder is destroyed at the end of the test.
  Tree().SetClickSink(nullptr);
}

// While the tree is disabled, both programmatic selection and user label clicks have no effect;
// re-enabling it lets selection work again.
TEST_P(UiConformance, DisabledTreeRefusesSelectionAndClicks) {
  conformance::ClickRecorder recorder;
  Tree().SetClickSink(&recorder);
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  Tree().SetEnabled(false);
  EXPECT_FALSE(Tree().IsEnabled());
  Tree().Select(root);
  EXPECT_EQ(Tree().Selected(), ui::kNoItem);
  harness->ClickLabel(root);
  EXPECT_TRUE(recorder.clicks.empty());
  Tree().SetEnabled(true);
  Tree().Select(root);
  EXPECT_EQ(Tree().Selected(), root);
  Tree().SetClickSink(nullptr);
}

// A collapsed item that has a child starts unexpanded and reads expanded after Expand.
TEST_P(UiConformance, TreeExpandsItemsWithChildren) {
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  Tree().InsertFirst(root, u"Orders");
  EXPECT_FALSE(Tree().IsExpanded(root));
  Tree().Expand(root);
  EXPECT_TRUE(Tree().IsExpanded(root));
}

// The single column with an empty heading is the view's own column; the table's columns are later
// inserted before it.
TEST_P(UiConformance, GridStartsHiddenWithOneEmptyColumn) {
  EXPECT_FALSE(Grid().IsShown());
  EXPECT_EQ(Grid().ColumnCount(), 1);
  EXPECT_EQ(Grid().ColumnHeading(0), u"");
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_TRUE(W().SqlText().IsShown());
  EXPECT_EQ(W().SqlText().Text(), u"");
  EXPECT_FALSE(W().Progress().IsShown());
  EXPECT_EQ(W().Log().Count(), 0);
}

TEST_P(UiConformance, GridColumnsMoveRightOfNewOnesAndCellsFollowThem) {
  // Inserts c0, c1 and c2 at indexes 0 to 2, which pushes the view's own column to index 3.
  for (int i = 0; i < 3; ++i) Grid().InsertColumn(i, u"c" + std::u16string(1, u'0' + i), 200);
  ASSERT_EQ(Grid().ColumnCount(), 4);
  EXPECT_EQ(Grid().ColumnHeading(2), u"c2");
  EXPECT_EQ(Grid().ColumnHeading(3), u"");  // the view's own column, now after the table's

  EXPECT_EQ(Grid().InsertRow(0, u"a"), 0);
  Grid().SetCell(0, 1, u"b");
  Grid().SetCell(0, 3, u"Deleted Record");
  // Writes past the last column or row are ignored and create no cells.
  Grid().SetCell(0, 4, u"beyond");   // no such column
  Grid().SetCell(5, 0, u"nowhere");  // no such row
  EXPECT_EQ(Grid().CellText(0, 0), u"a");
  EXPECT_EQ(Grid().CellText(0, 1), u"b");
  EXPECT_EQ(Grid().CellText(0, 2), u"");
  EXPECT_EQ(Grid().CellText(0, 3), u"Deleted Record");
  EXPECT_EQ(Grid().CellText(0, 4), u"");
  EXPECT_EQ(Grid().CellText(1, 0), u"");

  // A new column at index 1 shifts the existing cells right, so "b" moves from column 1 to column
  // 2.
  Grid().InsertColumn(1, u"new", 50);
  EXPECT_EQ(Grid().CellText(0, 1), u"");
  EXPECT_EQ(Grid().CellText(0, 2), u"b");

  // Deleting column 0 removes "a" and shifts the rest left, leaving new, c1, c2 and the view's
  // column at indexes 0 to 3.
  EXPECT_TRUE(Grid().DeleteColumn(0));
  EXPECT_EQ(Grid().ColumnHeading(0), u"new");
  EXPECT_EQ(Grid().CellText(0, 1), u"b");
  // Only four columns remain, so index 4 is out of range and nothing is deleted.
  EXPECT_FALSE(Grid().DeleteColumn(4));
  // Repeats until the call fails, which removes every column including the view's own; the row
  // survives with no cells to read.
  while (Grid().DeleteColumn(0)) {
  }
  EXPECT_EQ(Grid().ColumnCount(), 0);
  EXPECT_FALSE(Grid().DeleteColumn(0));
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().CellText(0, 0), u"");
}

TEST_P(UiConformance, GridRowsInsertAtTheirIndexClampedToTheEnd) {
  // The index is clamped to the current rows: 9 becomes the end (1) and -3 becomes 0. The return
  // value is where the row actually went.
  EXPECT_EQ(Grid().InsertRow(0, u"first"), 0);
  EXPECT_EQ(Grid().InsertRow(9, u"last"), 1);
  EXPECT_EQ(Grid().InsertRow(-3, u"front"), 0);
  EXPECT_EQ(Grid().InsertRow(1, u"middle"), 1);
  ASSERT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Grid().CellText(0, 0), u"front");
  EXPECT_EQ(Grid().CellText(1, 0), u"middle");
  EXPECT_EQ(Grid().CellText(2, 0), u"first");
  EXPECT_EQ(Grid().CellText(3, 0), u"last");

  EXPECT_TRUE(Grid().DeleteRow(1));
  // Three rows remain after the first delete, so index 3 does not exist.
  EXPECT_FALSE(Grid().DeleteRow(3));
  EXPECT_EQ(Grid().CellText(1, 0), u"first");
  Grid().DeleteAllRows();
  EXPECT_EQ(Grid().RowCount(), 0);
  // DeleteAllRows removes rows only; the view's own column stays.
  EXPECT_EQ(Grid().ColumnCount(), 1);

  Grid().Show(true);
  EXPECT_TRUE(Grid().IsShown());
}

TEST_P(UiConformance, GridAppendsWholeRowsAsCellByCellCallsWould) {
  Grid().InsertColumn(0, u"Id", 200);
  Grid().InsertColumn(1, u"Name", 200);
  Grid().InsertColumn(2, u"Notes", 200);
  // Id, Name and Notes sit at 0 to 2 and the view's column at 3, so each row's fifth cell has no
  // column to go into and is dropped.
  ASSERT_EQ(Grid().ColumnCount(), 4);  // and the view's own
  // Texts of one byte a unit, of two, empty, and bounded long ones that fill several blocks.
  const std::u16string wide = u"\u00c4rger \u20ac 5 \U0001F600";
  const std::u16string latin = u"Caf\u00e9 cr\u00e8me";
  const std::u16string longText = std::u16string(4000, u'x') + u" \u2026";
  EXPECT_EQ(Grid().InsertRow(0, u"first"), 0);
  constexpr int kAppended = 700;
  for (int r = 1; r <= kAppended; ++r) {
    // Row r gets the digit r % 10, the wide text on odd r and the Latin text on even r, and the
    // long text when r is a multiple of 3. Row 3 therefore holds wide, longText, "Deleted Record".
    const std::vector<std::u16string> cells = {std::u16string(1, static_cast<char16_t>(u'0' + r % 10)),
                                               r % 2 != 0 ? wide : latin, r % 3 == 0 ? longText : std::u16string(),
                                               u"Deleted Record", u"beyond the columns"};
    // AppendRow returns the new row's index, which is r because the typed row "first" occupies
    // index 0.
    EXPECT_EQ(Grid().AppendRow(cells, r % 5 == 0), r);
  }
  ASSERT_EQ(Grid().RowCount(), kAppended + 1);
  EXPECT_EQ(Grid().CellText(0, 0), u"first");
  EXPECT_EQ(Grid().CellText(0, 1), u"");
  EXPECT_EQ(Grid().CellText(1, 1), wide);
  EXPECT_EQ(Grid().CellText(2, 1), latin);
  EXPECT_EQ(Grid().CellText(3, 2), longText);
  EXPECT_EQ(Grid().CellText(4, 2), u"");
  // Row 700 gets the digit 700 % 10, which is 0.
  EXPECT_EQ(Grid().CellText(kAppended, 0), std::u16string(1, static_cast<char16_t>(u'0' + kAppended % 10)));
  EXPECT_EQ(Grid().CellText(kAppended, 3), u"Deleted Record");
  EXPECT_EQ(Grid().CellText(kAppended, 4), u"");

  // Appended rows change, move and go as any other.
  Grid().SetCell(3, 1, u"changed");
  EXPECT_EQ(Grid().CellText(3, 1), u"changed");
  EXPECT_EQ(Grid().CellText(3, 2), longText);
  // Inserting "between" at index 1 shifts old row 1 to index 2; deleting index 2 then brings old
  // row 2 (latin) there.
  EXPECT_EQ(Grid().InsertRow(1, u"between"), 1);
  EXPECT_EQ(Grid().CellText(2, 1), wide);
  EXPECT_TRUE(Grid().DeleteRow(2));
  EXPECT_EQ(Grid().CellText(2, 1), latin);
  // Row 3 is still old row 3. The new column shifts its cells right: "changed" moves to column 2
  // and the long text to column 3.
  Grid().InsertColumn(1, u"new", 50);
  EXPECT_EQ(Grid().CellText(3, 1), u"");
  EXPECT_EQ(Grid().CellText(3, 2), u"changed");
  EXPECT_EQ(Grid().CellText(3, 3), longText);
  // 701 rows plus "between" minus one deleted leaves 701; 600 deletes leave 101. The last row is
  // old row 700, whose "Deleted Record" now sits in column 4.
  for (int r = 0; r < 600; ++r) EXPECT_TRUE(Grid().DeleteRow(1));
  EXPECT_EQ(Grid().RowCount(), kAppended + 1 - 600);
  EXPECT_EQ(Grid().CellText(0, 0), u"first");
  EXPECT_EQ(Grid().CellText(Grid().RowCount() - 1, 4), u"Deleted Record");
  Grid().DeleteAllRows();
  EXPECT_EQ(Grid().RowCount(), 0);
  // After a full clear, a one-cell row appends at index 0 again.
  EXPECT_EQ(Grid().AppendRow(std::vector<std::u16string>{u"again"}, false), 0);
  EXPECT_EQ(Grid().CellText(0, 0), u"again");
}

// A row source that makes a row's texts from its place (page, slot, deleted mark) the way a
// listing lays them out, and counts what it was asked.
class PlaceTextSource : public ui::RowTextSource {
 public:
  // The number of cells each made row has.
  explicit PlaceTextSource(int columns) : m_columns(columns) {}
  // Counts each request under the mutex, so Asked reads a consistent count from any thread.
  std::vector<std::u16string> RowCells(const ui::RowPlace& place) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_asked;
    return Cells(place, m_columns);
  }
  // Static so a test can compute the expected texts without touching the count. Page 1000000, slot
  // 3 gives "1000000/3" in cell 0, 300 euro signs followed by that text in cell 1, an empty cell
  // 2, and "Deleted Record" in cell 3 only when the row is marked deleted.
  static std::vector<std::u16string> Cells(const ui::RowPlace& place, int columns) {
    std::vector<std::u16string> cells(static_cast<std::size_t>(columns));
    const std::u16string at = Text(place.page) + u"/" + Text(place.slot);
    cells[0] = at;
    // A long text whose units need two bytes each, and an empty cell.
    if (columns > 1) cells[1] = std::u16string(300, u'€') + at;
    if (place.deleted && columns > 3) cells[3] = u"Deleted Record";
    return cells;
  }
  int Asked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked;
  }

 private:
  // to_string yields only ASCII digits and a minus sign, so widening each byte to one UTF-16 unit
  // keeps the text.
  static std::u16string Text(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  }
  mutable std::mutex m_mutex;
  const int m_columns;
  int m_asked = 0;
};

TEST_P(UiConformance, GridRowsAppendedByPlaceShowTheTextsTheirSourceMakes) {
  Grid().InsertColumn(0, u"Id", 200);
  Grid().InsertColumn(1, u"Notes", 200);
  Grid().InsertColumn(2, u"Empty", 200);
  Grid().InsertColumn(3, u"Deleted Record", ui::RecordGrid::kFitHeading);
  ASSERT_EQ(Grid().ColumnCount(), 5);  // and the view's own
  // The grid receives shared ownership, then the local pointer is dropped. The weak pointer lets
  // the end of the test check that the grid lets go of the source.
  auto source = std::make_shared<PlaceTextSource>(4);
  std::weak_ptr<PlaceTextSource> held = source;
  Grid().SetRowTextSource(source);
  source.reset();
  EXPECT_EQ(Grid().InsertRow(0, u"typed"), 0);
  constexpr int kPlaced = 2000;
  std::vector<ui::RowPlace> places;
  for (int r = 0; r < kPlaced; ++r) {
    // Seven slots per page from page 1000000, with every ninth row deleted. For example, r = 9
    // gives page 1000001, slot 2, deleted.
    places.push_back(ui::RowPlace{1000000 + r / 7, r % 7, r % 9 == 0});
    // Placed rows follow the typed row, so place r lands at row r + 1.
    EXPECT_EQ(Grid().AppendPlacedRow(places.back()), r + 1);
  }
  ASSERT_EQ(Grid().RowCount(), kPlaced + 1);
  EXPECT_EQ(Grid().CellText(0, 0), u"typed");
  for (const int r : {0, 1, 9, 10, kPlaced - 1}) {
    SCOPED_TRACE(r);
    const std::vector<std::u16string> cells = PlaceTextSource::Cells(places[static_cast<std::size_t>(r)], 4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Grid().CellText(r + 1, c), cells[static_cast<std::size_t>(c)]);
    // Column 4 is the view's own column, for which the four-cell source makes no text.
    EXPECT_EQ(Grid().CellText(r + 1, 4), u"");
  }

  // Placed rows change, move and go as any other, keeping the texts made for them.
  const std::vector<std::u16string> second = PlaceTextSource::Cells(places[1], 4);
  const std::vector<std::u16string> third = PlaceTextSource::Cells(places[2], 4);
  Grid().SetCell(2, 2, u"changed");
  EXPECT_EQ(Grid().CellText(2, 2), u"changed");
  EXPECT_EQ(Grid().CellText(2, 1), second[1]);
  // Row 1 held places[0]; places[1] moves up to row 1 and keeps "changed".
  EXPECT_TRUE(Grid().DeleteRow(1));
  EXPECT_EQ(Grid().CellText(1, 0), second[0]);
  EXPECT_EQ(Grid().CellText(1, 2), u"changed");
  // Row 2 holds places[2]. The new column at 1 shifts its texts right, so its old column 1 text
  // now reads at column 2.
  Grid().InsertColumn(1, u"new", 50);
  EXPECT_EQ(Grid().CellText(2, 0), third[0]);
  EXPECT_EQ(Grid().CellText(2, 1), u"");
  EXPECT_EQ(Grid().CellText(2, 2), third[1]);
  // Deleting column 0 shifts everything left, so the blank inserted column is now at 0 and the
  // long text back at 1.
  EXPECT_TRUE(Grid().DeleteColumn(0));
  EXPECT_EQ(Grid().CellText(2, 0), u"");
  EXPECT_EQ(Grid().CellText(2, 1), third[1]);
  // Row kPlaced - 1 now holds places.back(), and its deleted-mark column is back at index 3 after
  // one insert and one delete.
  EXPECT_EQ(Grid().CellText(kPlaced - 1, 3), PlaceTextSource::Cells(places.back(), 4)[3]);

  // A reset lets go of the source, with the rows that needed it.
  Grid().DeleteAllRows();
  Grid().SetRowTextSource(nullptr);
  EXPECT_EQ(Grid().RowCount(), 0);
  // With no rows, any cell read returns empty text.
  EXPECT_EQ(Grid().CellText(0, 0), u"");
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(Grid().AppendRow(std::vector<std::u16string>{u"again"}, false), 0);
  EXPECT_EQ(Grid().CellText(0, 0), u"again");
}

// Append returns the new line's index; non-ASCII text comes back unchanged, and a line past the
// end reads empty.
TEST_P(UiConformance, LogLinesKeepTheirOrder) {
  ui::LogList& log = W().Log();
  EXPECT_EQ(log.Append(u"one"), 0);
  EXPECT_EQ(log.Append(u"two"), 1);
  EXPECT_EQ(log.Append(u"Grüße, 日本"), 2);
  EXPECT_EQ(log.Count(), 3);
  EXPECT_EQ(log.Line(0), u"one");
  EXPECT_EQ(log.Line(2), u"Grüße, 日本");
  EXPECT_EQ(log.Line(3), u"");
  log.DeleteAll();
  EXPECT_EQ(log.Count(), 0);
}

// SetPos clamps into the range (500 becomes 100). A new range clamps the current position: 100
// becomes 20, and then 0 becomes the low of 10.
TEST_P(UiConformance, ProgressPositionStaysInsideItsRange) {
  ui::ProgressBar& progress = W().Progress();
  progress.SetRange(0, 100);
  progress.SetPos(40);
  EXPECT_EQ(progress.Pos(), 40u);
  progress.SetPos(500);
  EXPECT_EQ(progress.Pos(), 100u);
  progress.SetRange(10, 20);
  EXPECT_EQ(progress.Pos(), 20u);
  progress.SetPos(0);
  EXPECT_EQ(progress.Pos(), 10u);
  // Both bounds are unsigned 32-bit values; positions near four billion must come through
  // unchanged.
  progress.SetRange(0, 4000000000u);
  progress.SetPos(3999999999u);
  EXPECT_EQ(progress.Pos(), 3999999999u);
  EXPECT_EQ(progress.High(), 4000000000u);
  progress.Show(true);
  EXPECT_TRUE(progress.IsShown());
  progress.Show(false);
  EXPECT_FALSE(progress.IsShown());
}

// Leading spaces and CR LF pairs must come back exactly as set.
TEST_P(UiConformance, SqlTextBoxHoldsItsText) {
  W().SqlText().SetText(u" SELECT Orders.*\r\nFROM Orders;");
  EXPECT_EQ(W().SqlText().Text(), u" SELECT Orders.*\r\nFROM Orders;");
  W().SqlText().Show(false);
  EXPECT_FALSE(W().SqlText().IsShown());
}

// The frame's handlers over the same window.

namespace conformance {

// Each message is its id with a pair of parameters, followed by the position, low and high
// expected after all of them.
struct ProgressCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::pair<std::uintptr_t, std::intptr_t>>> messages;
  std::uint32_t pos, low, high;
};

// In "the position reads as 32 bits", the parameter 0x100000005 keeps only its low 32 bits, 5. In
// "a negative position", 0xFFFFFFFF read as a signed 32-bit value is negative, so the position 30
// stays.
inline const std::vector<ProgressCase>& ProgressCases() {
  static const std::vector<ProgressCase> cases = {
      {"range then full position fills the bar",
       {{WM_SET_PROGRESS_RANGE, {0, 100}}, {WM_SET_PROGRESS_POS, {100, 0}}},
       100,
       0,
       100},
      {"position 0 changes nothing",
       {{WM_SET_PROGRESS_RANGE, {0, 100}}, {WM_SET_PROGRESS_POS, {100, 0}}, {WM_SET_PROGRESS_POS, {0, 0}}},
       100,
       0,
       100},
      {"a negative position changes nothing",
       {{WM_SET_PROGRESS_RANGE, {0, 100}}, {WM_SET_PROGRESS_POS, {30, 0}}, {WM_SET_PROGRESS_POS, {0xFFFFFFFFu, 0}}},
       30,
       0,
       100},
      {"a range resets the position",
       {{WM_SET_PROGRESS_RANGE, {0, 100}}, {WM_SET_PROGRESS_POS, {60, 0}}, {WM_SET_PROGRESS_RANGE, {0, 200}}},
       0,
       0,
       200},
      {"the position reads as 32 bits",
       {{WM_SET_PROGRESS_RANGE, {0, 100}}, {WM_SET_PROGRESS_POS, {0x100000005ull, 0}}},
       5,
       0,
       100},
  };
  return cases;
}

}  // namespace conformance

TEST_P(UiConformance, FrameProgressMessageCases) {
  RecoveryAppState app;
  RecoveryFrame frame(app, W());
  for (const auto& c : conformance::ProgressCases()) {
    SCOPED_TRACE(c.name);
    // A range message with both parameters zero comes first in every case; because a range resets
    // the position, no case starts from the previous one's bar.
    frame.SendMessage(WM_SET_PROGRESS_RANGE, 0, 0);
    for (const auto& m : c.messages) frame.SendMessage(m.first, m.second.first, m.second.second);
    EXPECT_EQ(W().Progress().Pos(), c.pos);
    EXPECT_EQ(W().Progress().Low(), c.low);
    EXPECT_EQ(W().Progress().High(), c.high);
  }
}

TEST_P(UiConformance, FrameShowsStatusTextAndAppendsLogLines) {
  RecoveryAppState app;
  RecoveryFrame frame(app, W());
  // ShowStatusText sets the caption at once, while SetStatusText only stores the text for
  // WM_SHOW_STATUS_TEXT to show. That message returns 1.
  frame.ShowStatusText(u"C:\\data\\Orders.mdb");
  EXPECT_EQ(W().Caption().Text(), u"C:\\data\\Orders.mdb");
  frame.SetStatusText(u"by message");
  EXPECT_EQ(frame.SendMessage(WM_SHOW_STATUS_TEXT, 0, 0), 1);
  EXPECT_EQ(W().Caption().Text(), u"by message");

  // Direct lines and a pending line sent by message land in the log in the order the calls were
  // made.
  frame.LogLine(u"first");
  frame.SetPendingLogLine(u"second");
  EXPECT_EQ(frame.SendMessage(WM_APPEND_LOG_LINE, 0, 0), 1);
  frame.LogLine(u"third");
  ASSERT_EQ(W().Log().Count(), 3);
  EXPECT_EQ(W().Log().Line(0), u"first");
  EXPECT_EQ(W().Log().Line(1), u"second");
  EXPECT_EQ(W().Log().Line(2), u"third");
}

TEST_P(UiConformance, FrameTakesLabelClicksAsTreeItemClicked) {
  RecoveryAppState app;
  RecoveryFrame frame(app, W());
  ui::ItemHandle root = Tree().InsertFirst(ui::kNoItem, u"Tables");
  ui::ItemHandle table = Tree().InsertFirst(root, u"Orders");
  Tree().Expand(root);
  W().SqlText().SetText(u"old");

  // A label click records the clicked item and its name, puts the name in the caption, and shows
  // the grid in place of the SQL box, whose text it clears.
  harness->ClickLabel(table);
  EXPECT_EQ(frame.ClickedItem(), table);
  EXPECT_EQ(frame.SelectedItemName(), u"Orders");
  EXPECT_EQ(W().Caption().Text(), u"Orders");
  EXPECT_TRUE(W().Grid().IsShown());
  EXPECT_FALSE(W().SqlText().IsShown());
  EXPECT_EQ(W().SqlText().Text(), u"");

  // A box click is not a label click, so the clicked item and the caption stay on Orders.
  harness->ClickCheckBox(root);
  EXPECT_EQ(frame.ClickedItem(), table);
  EXPECT_EQ(W().Caption().Text(), u"Orders");
}

TEST_P(UiConformance, StopIsEnabledExactlyWhileWorkRuns) {
  RecoveryAppState app;
  RecoveryFrame frame(app, W());
  ui::CommandBar& commands = W().Commands();
  EXPECT_FALSE(commands.IsCommandEnabled(ui::ID_STOP_PROCESS));

  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  // The running flag is set before the worker starts; the worker clears it itself just before it
  // ends.
  frame.SetProcessRunning(1);
  // The worker blocks on the condition variable, so it is certainly still running while the test
  // reads the command states.
  ASSERT_TRUE(frame.StartWorker([&] {
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return go; });
    frame.SetProcessRunning(0);
  }));
  harness->ProcessEvents();
  EXPECT_TRUE(commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
  // The other commands stay enabled while work runs.
  for (int id : {ui::ID_OPEN_FILE, ui::ID_SAVE_DATA, ui::ID_SAVE_LOG, ui::ID_HELP_PAGE, ui::ID_ABOUT}) {
    EXPECT_TRUE(commands.IsCommandEnabled(id)) << id;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  released.notify_all();
  // Keeps the user-interface thread pumping until the frame reports no worker, and fails the test
  // if the harness's limit runs out first.
  ASSERT_TRUE(harness->PumpUntil([&] { return !frame.WorkerExists(); }));
  EXPECT_FALSE(commands.IsCommandEnabled(ui::ID_STOP_PROCESS));
}

TEST_P(UiConformance, WorkerFillsTheWindowWhileTheUserInterfaceRuns) {
  RecoveryAppState app;
  RecoveryFrame frame(app, W());
  constexpr int kTables = 40;
  constexpr int kRows = 3000;
  constexpr int kColumns = 6;
  frame.SetProcessRunning(1);
  // The worker fills the tree, grid and log from its own thread while this thread pumps events.
  ASSERT_TRUE(frame.StartWorker([&] {
    ui::ObjectTree& tree = frame.Tree();
    frame.Objects().Reset();
    for (int t = 0; t < kTables; ++t) {
      // Each table goes in first, so t = 39 ends up as the first child; its record id 39 + 2 is
      // what the check after the run expects.
      ui::ItemHandle item = tree.InsertFirst(frame.TablesRoot(), u"Table " + std::u16string(1, u'A' + t % 26));
      tree.SetChecked(item, true);
      auto record = std::make_unique<TreeItemData>();
      record->kind = TreeItemKind::Table;
      record->id = t + 2;
      frame.AttachItemRecord(item, std::move(record));
      frame.Log().Append(u"table " + std::u16string(1, u'A' + t % 26));
    }
    ui::RecordGrid& grid = frame.Grid();
    for (int c = 0; c < kColumns; ++c) grid.InsertColumn(c, u"col", 200);
    for (int r = 0; r < kRows; ++r) {
      // Formats r as decimal digits; the do loop still writes "0" when r is 0.
      const std::u16string number = [r] {
        std::u16string s;
        int v = r;
        do {
          s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
          v /= 10;
        } while (v);
        return s;
      }();
      const int row = grid.InsertRow(r, number);
      for (int c = 1; c < kColumns; ++c) grid.SetCell(row, c, number + u"." + std::u16string(1, u'0' + c));
      if (r % 7 == 0) {
        // An all-empty row is taken out again right after it went in.
        const int extra = grid.InsertRow(grid.RowCount(), u"");
        grid.DeleteRow(extra);
      }
      // Sends the progress position at rows 0, 500, 1000 and so on.
      if (r % 500 == 0) frame.SendProgressPos(static_cast<std::uint32_t>(r));
    }
    frame.ShowStatusText(u"Orders [3000]");
    frame.LogLine(u"Orders[3000] records found.");
    frame.SetProcessRunning(0);
  }));
  ASSERT_TRUE(harness->PumpUntil([&] { return !frame.WorkerExists(); }));

  // The tables root plus the 40 tables; no other items are left in the tree.
  ASSERT_EQ(Tree().Count(), static_cast<std::size_t>(kTables + 1));
  ui::ItemHandle first = Tree().FirstChild(frame.TablesRoot());
  ASSERT_NE(frame.ItemRecord(first), nullptr);
  EXPECT_EQ(frame.ItemRecord(first)->id, kTables - 1 + 2);
  // The root reads checked because each table under it was checked.
  EXPECT_TRUE(Tree().IsChecked(frame.TablesRoot()));
  ASSERT_EQ(Grid().RowCount(), kRows);
  // The six inserted columns plus the view's own.
  EXPECT_EQ(Grid().ColumnCount(), kColumns + 1);
  EXPECT_EQ(Grid().CellText(0, 0), u"0");
  EXPECT_EQ(Grid().CellText(kRows - 1, 0), u"2999");
  EXPECT_EQ(Grid().CellText(kRows - 1, kColumns - 1), u"2999.5");
  EXPECT_EQ(Grid().CellText(1234, 3), u"1234.3");
  // Forty table lines plus the closing LogLine.
  ASSERT_EQ(W().Log().Count(), kTables + 1);
  EXPECT_EQ(W().Log().Line(0), u"table A");
  EXPECT_EQ(W().Log().Line(kTables), u"Orders[3000] records found.");
  EXPECT_EQ(W().Caption().Text(), u"Orders [3000]");
  EXPECT_EQ(frame.IsProcessRunning(), 0);
}
