#include "memory_registry.h"

#include <algorithm>
#include <utility>

#include "text.h"

namespace host {
namespace {

constexpr KeyHandle RootHandle(RootKey root) { return static_cast<KeyHandle>(root) + 1; }
constexpr bool IsRootHandle(KeyHandle key) { return key >= 1 && key <= 3; }

void SetValue(MemoryRegistry::Node& node, const MemoryRegistry::Value& set) {
  for (MemoryRegistry::Value& value : node.values) {
    if (ToLowerAscii(value.name) == ToLowerAscii(set.name)) {
      value = set;
      return;
    }
  }
  node.values.push_back(set);
}

void SetValue(const std::vector<MemoryRegistry::Node*>& nodes, const std::wstring& name, ReadStatus status,
              const std::wstring& text) {
  for (MemoryRegistry::Node* node : nodes) SetValue(*node, {name, status, text, false, {}});
}

}  // namespace

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::Text(const std::wstring& name, const std::wstring& text) {
  SetValue(nodes_, name, ReadStatus::Read, text);
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::MultiText(const std::wstring& name,
                                                                   const std::vector<std::wstring>& items) {
  for (Node* node : nodes_) SetValue(*node, {name, ReadStatus::Read, L"", true, items});
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::NotText(const std::wstring& name) {
  SetValue(nodes_, name, ReadStatus::NotText, L"");
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::TooLarge(const std::wstring& name) {
  SetValue(nodes_, name, ReadStatus::TooLarge, L"");
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::Unreadable(const std::wstring& name) {
  SetValue(nodes_, name, ReadStatus::Unreadable, L"");
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::Denied() {
  for (Node* node : nodes_) node->openAs = OpenStatus::AccessDenied;
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::FailsToOpen() {
  for (Node* node : nodes_) node->openAs = OpenStatus::Failed;
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::SubkeysUnreadable(size_t count) {
  for (Node* node : nodes_) node->subkeysUnreadable = count;
  return *this;
}

MemoryRegistry::KeyBuilder& MemoryRegistry::KeyBuilder::ListingCut() {
  for (Node* node : nodes_) node->listingCut = true;
  return *this;
}

std::shared_ptr<MemoryRegistry::Node> MemoryRegistry::NewNode(const std::wstring& name) {
  auto node = std::make_shared<Node>();
  node->id = nextId_++;
  node->name = name;
  return node;
}

MemoryRegistry::Node& MemoryRegistry::RootNode(RootKey root, ViewKind view) {
  std::shared_ptr<Node>& node = roots_[view == ViewKind::Bit64 ? 1 : 0][root];
  if (!node) node = NewNode(RootName(root));
  return *node;
}

MemoryRegistry::KeyBuilder MemoryRegistry::Key(RootKey root, const std::wstring& path, Sharing sharing) {
  // A root is one key in both views; the views part below it.
  Node* parents[2] = {&RootNode(root, ViewKind::Bit32), &RootNode(root, ViewKind::Bit64)};
  bool apart = false;
  for (const std::wstring& part : SplitKeyPath(path)) {
    const std::wstring lower = ToLowerAscii(part);
    if (sharing != Sharing::Shared) {
      const int v = sharing == Sharing::Only32 ? 0 : 1;
      std::shared_ptr<Node>& child = parents[v]->children[lower];
      if (!child) child = NewNode(part);
      parents[0] = parents[1] = child.get();
      continue;
    }
    std::shared_ptr<Node>& a = parents[0]->children[lower];
    std::shared_ptr<Node>& b = parents[1]->children[lower];
    if (apart) {
      // Below keys that are apart: a key of each view.
      if (!a) a = NewNode(part);
      if (!b) b = NewNode(part);
    } else {
      if (!a && !b) a = NewNode(part);
      if (!a) a = b;
      if (!b) b = a;
    }
    parents[0] = a.get();
    parents[1] = b.get();
    apart = parents[0] != parents[1];
  }
  if (parents[0] == parents[1]) return KeyBuilder({parents[0]});
  return KeyBuilder({parents[0], parents[1]});
}

MemoryRegistry::Node* MemoryRegistry::NodeOf(KeyHandle key, ViewKind view) {
  if (IsRootHandle(key)) return &RootNode(static_cast<RootKey>(key - 1), view);
  const auto found = open_.find(key);
  return found == open_.end() ? nullptr : found->second.node;
}

KeyHandle MemoryRegistry::Root(RootKey root) { return RootHandle(root); }

size_t MemoryRegistry::OpensIn(ViewKind view) const {
  const auto found = opensIn_.find(view);
  return found == opensIn_.end() ? 0 : found->second;
}

size_t MemoryRegistry::MostOpensOfOneKey() const {
  size_t most = 0;
  for (const auto& entry : opensOf_) most = std::max(most, entry.second);
  return most;
}

size_t MemoryRegistry::MostListingsOfOneKey() const {
  size_t most = 0;
  for (const auto& entry : listingsOf_) most = std::max(most, entry.second);
  return most;
}

void MemoryRegistry::ResetCounts() {
  calls_ = {};
  opensIn_.clear();
  opensOf_.clear();
  listingsOf_.clear();
}

OpenStatus MemoryRegistry::Open(KeyHandle parent, const std::wstring& subkey, ViewKind view, KeyHandle& key) {
  ++calls_.opens;
  ++opensIn_[view];
  key = 0;
  Node* node = NodeOf(parent, view);
  if (!node) return OpenStatus::Failed;
  for (const std::wstring& part : SplitKeyPath(subkey)) {
    const auto child = node->children.find(ToLowerAscii(part));
    if (child == node->children.end()) return OpenStatus::NotFound;
    node = child->second.get();
  }
  // As RegOpenKeyExW: the access is that of the key opened, not of the keys
  // on the way to it.
  if (node->openAs != OpenStatus::Opened) return node->openAs;
  ++opensOf_[{node->id, view}];
  key = nextHandle_++;
  open_[key] = {node, view};
  return OpenStatus::Opened;
}

void MemoryRegistry::Close(KeyHandle key) {
  ++calls_.closes;
  open_.erase(key);
}

std::vector<std::wstring> MemoryRegistry::SubkeyNames(KeyHandle key, ReadProblems& problems) {
  ++calls_.subkeyLists;
  std::vector<std::wstring> names;
  Node* node = NodeOf(key, ViewKind::Native);
  if (!node) return names;
  const auto open = open_.find(key);
  ++listingsOf_[{node->id, open == open_.end() ? ViewKind::Native : open->second.view}];
  for (const auto& child : node->children) names.push_back(child.second->name);
  problems.subkeysUnreadable += node->subkeysUnreadable;
  problems.enumerationCut = problems.enumerationCut || node->listingCut;
  return names;
}

std::vector<StringValue> MemoryRegistry::StringValues(KeyHandle key, ReadProblems& problems) {
  ++calls_.valueLists;
  std::vector<StringValue> values;
  Node* node = NodeOf(key, ViewKind::Native);
  if (!node) return values;
  for (const Value& value : node->values) {
    if (value.multi && value.status == ReadStatus::Read) {
      ++problems.valuesNotText;
      continue;
    }
    switch (value.status) {
      case ReadStatus::Read: values.push_back({value.name, value.text}); break;
      case ReadStatus::NotText: ++problems.valuesNotText; break;
      case ReadStatus::TooLarge: ++problems.valuesTooLarge; break;
      case ReadStatus::Unreadable: ++problems.valuesUnreadable; break;
      case ReadStatus::Absent: break;
    }
  }
  return values;
}

std::vector<std::wstring> MemoryRegistry::ValueNames(KeyHandle key, ReadProblems& problems) {
  ++calls_.valueLists;
  std::vector<std::wstring> names;
  Node* node = NodeOf(key, ViewKind::Native);
  if (!node) return names;
  for (const Value& value : node->values) {
    if (value.status == ReadStatus::Unreadable) {
      ++problems.valuesUnreadable;
    } else {
      names.push_back(value.name);
    }
  }
  return names;
}

ReadStatus MemoryRegistry::ReadString(KeyHandle key, const std::wstring& name, std::wstring& text) {
  ++calls_.reads;
  Node* node = NodeOf(key, ViewKind::Native);
  if (!node) return ReadStatus::Unreadable;
  for (const Value& value : node->values) {
    if (ToLowerAscii(value.name) != ToLowerAscii(name)) continue;
    if (value.multi && value.status == ReadStatus::Read) return ReadStatus::NotText;
    if (value.status == ReadStatus::Read) text = value.text;
    return value.status;
  }
  return ReadStatus::Absent;
}

ReadStatus MemoryRegistry::ReadMultiString(KeyHandle key, const std::wstring& name, std::vector<std::wstring>& items) {
  ++calls_.reads;
  Node* node = NodeOf(key, ViewKind::Native);
  if (!node) return ReadStatus::Unreadable;
  for (const Value& value : node->values) {
    if (ToLowerAscii(value.name) != ToLowerAscii(name)) continue;
    if (!value.multi && value.status == ReadStatus::Read) return ReadStatus::NotText;
    if (value.status == ReadStatus::Read) items = value.items;
    return value.status;
  }
  return ReadStatus::Absent;
}

std::wstring MemoryRegistry::Identity(KeyHandle key) {
  ++calls_.identities;
  // As the Win32 registry: a root's predefined handle has no name to tell.
  if (IsRootHandle(key)) return std::wstring();
  const auto found = open_.find(key);
  return found == open_.end() ? std::wstring() : L"node " + std::to_wstring(found->second.node->id);
}

}  // namespace host
