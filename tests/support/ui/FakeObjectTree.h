#pragma once

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/ObjectTree.h"
#include "support/Layers.h"

// The object tree in memory, with the smart check rules of ui::ObjectTree, and the user's
// clicks as calls. Safe from any thread (one lock); the click sink runs outside the lock.
class FakeObjectTree : public ui::ObjectTree {
 public:
  ui::ItemHandle InsertFirst(ui::ItemHandle parent, const std::u16string& text) override;
  ui::ItemHandle InsertSubtrees(ui::ItemHandle parent, const std::vector<ui::TreeNode>& nodes) override;
  void SetItemData(ui::ItemHandle item, void* data) override;
  void* ItemData(ui::ItemHandle item) const override;
  std::u16string ItemText(ui::ItemHandle item) const override;
  ui::ItemHandle Parent(ui::ItemHandle item) const override;
  ui::ItemHandle FirstChild(ui::ItemHandle item) const override;
  ui::ItemHandle NextSibling(ui::ItemHandle item) const override;
  std::size_t Count() const override;
  void SetChecked(ui::ItemHandle item, bool checked) override;
  bool IsChecked(ui::ItemHandle item) const override;
  std::vector<ui::ItemCheck> CheckStates() const override;
  void Select(ui::ItemHandle item) override;
  ui::ItemHandle Selected() const override;
  void Expand(ui::ItemHandle item) override;
  bool IsExpanded(ui::ItemHandle item) const override;
  void ClearItemData() override;
  void DeleteAll() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetClickSink(ui::TreeClickSink* sink) override;

  // The user's clicks (call them on the user-interface thread). A disabled tree takes none.
  // Left click on the label: selects the item and reports it to the sink.
  void ClickLabel(ui::ItemHandle item);
  // Left click on the check box: toggles it (a partly checked item becomes checked) with its
  // descendants and selects the item; reports nothing.
  void ClickCheckBox(ui::ItemHandle item);
  // Right click on an item: selects it (nothing on an empty tree); reports nothing.
  void RightClick(ui::ItemHandle item);
  // Left click below the last item: clears the selection; reports nothing.
  void ClickBelowItems();

 private:
  struct Node {
    ui::ItemHandle parent = ui::kNoItem;
    std::vector<ui::ItemHandle> children;  // in tree order
    std::u16string text;
    bool checked = false;
    void* data = nullptr;
    bool expanded = false;
  };
  const Node* Find(ui::ItemHandle item) const;
  Node* Find(ui::ItemHandle item);
  bool CheckedLocked(ui::ItemHandle item) const;
  ui::ItemHandle InsertLocked(ui::ItemHandle parent, const ui::TreeNode& node);
  bool ReadLocked(ui::ItemHandle item, std::vector<ui::ItemCheck>& states) const;
  void SetCheckedLocked(ui::ItemHandle item, bool checked);

  mutable std::mutex m_mutex;
  std::unordered_map<ui::ItemHandle, Node> m_nodes;
  std::vector<ui::ItemHandle> m_roots;
  ui::ItemHandle m_nextHandle = 1;
  ui::ItemHandle m_selected = ui::kNoItem;
  bool m_enabled = true;
  ui::TreeClickSink* m_sink = nullptr;
};
