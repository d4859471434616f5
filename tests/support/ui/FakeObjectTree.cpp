/*
 * Models a tree control as a map from handle to node plus an ordered list of roots, with each node
 * holding its parent and an ordered child list. Handles come from a counter starting at 1 and are
 * not reused, even after DeleteAll. A parent's checked state is derived: it is checked only when
 * all its children are, and setting a check pushes the value down to every descendant. Public
 * methods take the one mutex, while the Locked helpers assume it is held and recurse without
 * relocking. Clicks test the enabled flag first, and only a label click calls the sink, after the
 * lock is released.
 */
#include "support/ui/FakeObjectTree.h"

#include <algorithm>
#include "support/Layers.h"

using ui::ItemHandle;
using ui::kNoItem;

const FakeObjectTree::Node* FakeObjectTree::Find(ItemHandle item) const {
  auto it = m_nodes.find(item);
  return it == m_nodes.end() ? nullptr : &it->second;
}

FakeObjectTree::Node* FakeObjectTree::Find(ItemHandle item) {
  auto it = m_nodes.find(item);
  return it == m_nodes.end() ? nullptr : &it->second;
}

ItemHandle FakeObjectTree::InsertFirst(ItemHandle parent, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An unknown parent fails with kNoItem; passing kNoItem as the parent inserts at root level.
  if (parent != kNoItem && !Find(parent)) return kNoItem;
  const ItemHandle item = m_nextHandle++;
  Node node;
  node.parent = parent;
  node.text = text;
  // The new child copies its parent's derived state, computed before the node is linked so the new
  // node does not count toward it.
  node.checked = parent != kNoItem && CheckedLocked(parent);
  m_nodes.emplace(item, std::move(node));
  std::vector<ItemHandle>& siblings = parent == kNoItem ? m_roots : Find(parent)->children;
  // Inserts at the front, so the newest item comes first among its siblings.
  siblings.insert(siblings.begin(), item);
  return item;
}

ItemHandle FakeObjectTree::InsertLocked(ItemHandle parent, const ui::TreeNode& spec) {
  const ItemHandle item = m_nextHandle++;
  Node node;
  node.parent = parent;
  node.text = spec.text;
  node.checked = spec.checked;
  node.data = spec.data;
  m_nodes.emplace(item, std::move(node));
  std::vector<ItemHandle>& siblings = parent == kNoItem ? m_roots : Find(parent)->children;
  // Each node goes to the front, so specs A, B, C given in order end up as siblings C, B, A; the
  // children of one spec are reversed the same way.
  siblings.insert(siblings.begin(), item);
  for (const ui::TreeNode& child : spec.children) InsertLocked(item, child);
  return item;
}

ItemHandle FakeObjectTree::InsertSubtrees(ItemHandle parent, const std::vector<ui::TreeNode>& nodes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if ((parent != kNoItem && !Find(parent)) || nodes.empty()) return kNoItem;
  // Handles are handed out in preorder, so the first spec's root takes the counter's current
  // value, even though it ends up last among the inserted siblings.
  const ItemHandle first = m_nextHandle;
  for (const ui::TreeNode& node : nodes) InsertLocked(parent, node);
  return first;
}

void FakeObjectTree::SetItemData(ItemHandle item, void* data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (Node* node = Find(item)) node->data = data;
}

void* FakeObjectTree::ItemData(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Node* node = Find(item);
  return node ? node->data : nullptr;
}

std::u16string FakeObjectTree::ItemText(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Node* node = Find(item);
  return node ? node->text : std::u16string();
}

ItemHandle FakeObjectTree::Parent(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Node* node = Find(item);
  return node ? node->parent : kNoItem;
}

ItemHandle FakeObjectTree::FirstChild(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Passing kNoItem asks for the first root.
  if (item == kNoItem) return m_roots.empty() ? kNoItem : m_roots.front();
  const Node* node = Find(item);
  return node && !node->children.empty() ? node->children.front() : kNoItem;
}

ItemHandle FakeObjectTree::NextSibling(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Node* node = Find(item);
  if (!node) return kNoItem;
  // Finds the item's place by linear search in its parent's child list, so walking n siblings
  // costs O(n²).
  const std::vector<ItemHandle>& siblings = node->parent == kNoItem ? m_roots : Find(node->parent)->children;
  auto it = std::find(siblings.begin(), siblings.end(), item);
  return it == siblings.end() || it + 1 == siblings.end() ? kNoItem : *(it + 1);
}

std::size_t FakeObjectTree::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nodes.size();
}

bool FakeObjectTree::CheckedLocked(ItemHandle item) const {
  const Node* node = Find(item);
  if (!node) return false;
  // Only leaves use their own flag; a node's stored flag is ignored once it has children.
  if (node->children.empty()) return node->checked;
  // For example, two checked leaves and one unchecked leaf under a parent leave the parent
  // unchecked.
  return std::all_of(node->children.begin(), node->children.end(),
                     [this](ItemHandle child) { return CheckedLocked(child); });
}

void FakeObjectTree::SetCheckedLocked(ItemHandle item, bool checked) {
  Node* node = Find(item);
  if (!node) return;
  node->checked = checked;
  // Writes the flag to every descendant too, so afterwards every leaf under the item reads the new
  // value.
  for (ItemHandle child : node->children) SetCheckedLocked(child, checked);
}

void FakeObjectTree::SetChecked(ItemHandle item, bool checked) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SetCheckedLocked(item, checked);
}

bool FakeObjectTree::IsChecked(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return CheckedLocked(item);
}

bool FakeObjectTree::ReadLocked(ItemHandle item, std::vector<ui::ItemCheck>& states) const {
  const Node* node = Find(item);
  const std::size_t at = states.size();
  // Reserves the item's slot before its children are appended, so the output is in preorder with
  // each parent ahead of its descendants; the real state is filled in after the children.
  states.push_back({item, node->parent, false});
  bool checked = node->children.empty() ? node->checked : true;
  // The child call comes first in the &&, so every child is still visited after checked turns
  // false.
  for (ItemHandle child : node->children) checked = ReadLocked(child, states) && checked;
  states[at].checked = checked;
  return checked;
}

std::vector<ui::ItemCheck> FakeObjectTree::CheckStates() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ui::ItemCheck> states;
  states.reserve(m_nodes.size());
  for (ItemHandle root : m_roots) ReadLocked(root, states);
  return states;
}

void FakeObjectTree::Select(ItemHandle item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_enabled) return;
  // An unknown handle clears the selection; a disabled tree keeps the selection unchanged.
  m_selected = Find(item) ? item : kNoItem;
}

ItemHandle FakeObjectTree::Selected() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_selected;
}

void FakeObjectTree::Expand(ItemHandle item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (Node* node = Find(item)) node->expanded = true;
}

bool FakeObjectTree::IsExpanded(ItemHandle item) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Node* node = Find(item);
  // Reads as expanded only while the item has children, though the flag itself stays set.
  return node && node->expanded && !node->children.empty();
}

void FakeObjectTree::ClearItemData() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& [handle, node] : m_nodes) node.data = nullptr;
}

void FakeObjectTree::DeleteAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Clears the selection too, so Selected never names a deleted handle; the handle counter is not
  // reset.
  m_selected = kNoItem;
  m_nodes.clear();
  m_roots.clear();
}

void FakeObjectTree::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_enabled = enabled;
}

bool FakeObjectTree::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_enabled;
}

void FakeObjectTree::SetClickSink(ui::TreeClickSink* sink) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sink = sink;
}

void FakeObjectTree::ClickLabel(ItemHandle item) {
  ui::TreeClickSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_enabled || !Find(item)) return;
    m_selected = item;
    sink = m_sink;
  }
  // The sink runs outside the lock so it can call back into this tree.
  if (sink) sink->OnTreeLabelClicked(ui::kHitOnItemLabel, item);
}

void FakeObjectTree::ClickCheckBox(ItemHandle item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_enabled || !Find(item)) return;
  // A partly checked parent reads as unchecked, so the toggle checks it and all its descendants.
  SetCheckedLocked(item, !CheckedLocked(item));
  m_selected = item;
}

void FakeObjectTree::RightClick(ItemHandle item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_enabled || m_roots.empty() || !Find(item)) return;
  m_selected = item;
}

void FakeObjectTree::ClickBelowItems() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_enabled) return;
  m_selected = kNoItem;
}
