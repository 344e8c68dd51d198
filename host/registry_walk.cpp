#include "registry_walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "class_id.h"
#include "text.h"

namespace host {
namespace {

// One key reached by a pattern, with what was read from it.
struct LeafKey {
  std::wstring path;        // display path, e.g. HKCR\CLSID\{...}\InprocServer32
  std::wstring kernelName;  // identity across views; empty if unknown or not asked (one view)
  std::vector<std::pair<std::wstring, std::wstring>> values;  // name, text
  ReadProblems problems;    // counted only for the view whose reading is kept
};


// Keys that could not be opened or listed, each counted once even when both
// views reach it: by its kernel name where the system gives one.
class KeyProblems {
 public:
  KeyProblems(Registry& registry, ScanCounts& counts) : registry_(registry), counts_(counts) {}

  void Denied(KeyHandle parent, const std::wstring& path, ViewKind view, const std::wstring& subkey) {
    if (First(parent, path, view, L"\\" + subkey)) ++counts_.keysDenied;
  }
  void Unreadable(KeyHandle parent, const std::wstring& path, ViewKind view, const std::wstring& subkey) {
    if (First(parent, path, view, L"\\" + subkey)) ++counts_.keysUnreadable;
  }
  // Subkeys of `key` that its enumeration could not give.
  void Listing(KeyHandle key, const std::wstring& path, ViewKind view, const ReadProblems& problems) {
    const size_t lost = problems.subkeysUnreadable + (problems.enumerationCut ? 1 : 0);
    if (lost && First(key, path, view, L"*")) counts_.keysUnreadable += lost;
  }

 private:
  bool First(KeyHandle key, const std::wstring& path, ViewKind view, const std::wstring& what) {
    std::wstring identity = registry_.Identity(key);
    if (identity.empty()) identity = path + L"|" + std::to_wstring(static_cast<int>(view));
    return seen_.insert(identity + L"|" + ToLowerAscii(what)).second;
  }

  Registry& registry_;
  ScanCounts& counts_;
  std::set<std::wstring> seen_;
};

// A place's targets below one root merged into one tree of key names, so that
// a key on the way of several targets is opened and listed once per view:
// the CLSID list once for InprocServer32, LocalServer32 and DefaultIcon, the
// top of HKCR once for the commands and the icons of file types.
struct PatternNode {
  std::wstring name;         // a key name, or "*" for every subkey
  std::vector<size_t> leafOf;  // the targets (their index in the place) that end at this key
  std::unique_ptr<PatternNode> star;                  // every subkey of this key
  std::vector<std::unique_ptr<PatternNode>> names;  // the named subkeys, in the targets' order
};

void Insert(PatternNode& root, const std::wstring& pattern, size_t target) {
  PatternNode* node = &root;
  for (const std::wstring& part : SplitKeyPath(pattern)) {
    std::unique_ptr<PatternNode>* child = &node->star;
    if (part != L"*") {
      auto found = std::find_if(node->names.begin(), node->names.end(), [&](const std::unique_ptr<PatternNode>& n) {
        return ToLowerAscii(n->name) == ToLowerAscii(part);
      });
      if (found == node->names.end()) found = node->names.insert(node->names.end(), nullptr);
      child = &*found;
    }
    if (!*child) *child = std::make_unique<PatternNode>(PatternNode{part, {}, nullptr, {}});
    node = child->get();
  }
  node->leafOf.push_back(target);
}

// How many of the node's named children are listed keys (a "*" below them).
size_t ListedBelow(const PatternNode& node) {
  size_t listed = 0;
  for (const auto& named : node.names) listed += named->star ? 1 : 0;
  return listed;
}

// The subkeys of a key as one listing gave them.
struct Listing {
  std::vector<std::wstring> names;
  ReadProblems problems;
};

// The first list key on each way from a root (CLSID, Services, App Paths),
// opened in every view before the place is walked: the one open the walk
// makes of it in each view, made early, so that what it is in each view is
// known before anything below it is read. Keys below two different keys are
// different keys: the classes below CLSID in the 32-bit view (Wow6432Node\CLSID)
// are none of those below it in the 64-bit view, so they need not be asked
// who they are; below a key both views share (Services) they are asked.
struct OpenedAhead {
  std::vector<std::unique_ptr<OpenKey>> keys;  // by view
  std::vector<OpenStatus> status;
  std::vector<std::wstring> identity;
  bool apart = false;  // a different key in each view
};
using OpenedAheadKeys = std::map<const PatternNode*, OpenedAhead>;

// `node` is reached from the root by the names `subkey`, not opened yet.
void OpenAhead(Registry& registry, const std::vector<RegistryView>& views, RootKey root, const PatternNode& node,
               const std::wstring& subkey, OpenedAheadKeys& ahead) {
  if (!node.star) {
    // A target's own key on the way is read first, and the keys below it
    // are reached from it: not the first list key from the root.
    if (!node.leafOf.empty()) return;
    for (const auto& named : node.names) OpenAhead(registry, views, root, *named, subkey + L"\\" + named->name, ahead);
    return;
  }
  OpenedAhead& opened = ahead[&node];
  std::set<std::wstring> identities;
  for (const RegistryView& view : views) {
    opened.keys.push_back(std::make_unique<OpenKey>(registry));
    opened.status.push_back(opened.keys.back()->Open(registry.Root(root), subkey, view.kind));
    opened.identity.push_back(opened.status.back() == OpenStatus::Opened ? registry.Identity(opened.keys.back()->Get())
                                                                          : std::wstring());
    if (!opened.identity.back().empty()) identities.insert(opened.identity.back());
  }
  opened.apart = identities.size() == views.size();
}

// Counts what kept a listed value from being read; true when it was read.
bool WasRead(ReadStatus status, ReadProblems& problems) {
  switch (status) {
    case ReadStatus::Read: return true;
    case ReadStatus::Absent: break;
    case ReadStatus::NotText: ++problems.valuesNotText; break;
    case ReadStatus::TooLarge: ++problems.valuesTooLarge; break;
    case ReadStatus::Unreadable: ++problems.valuesUnreadable; break;
  }
  return false;
}

// The keys of one place in one view: each key on the way opened once, each
// list read once, and each target's keys kept apart, in the order a walk of
// that target alone meets them.
class PlaceWalk {
 public:
  // identify: ask each target's key for its identity, to tell the keys two
  // views share; with one view scanned there is no other to share with.
  // ahead: the keys opened ahead, of which this view's is `viewIndex`.
  PlaceWalk(Registry& registry, const Place& place, ViewKind view, bool identify, const OpenedAheadKeys& ahead,
            size_t viewIndex, ScanCounts& counts, KeyProblems& keyProblems,
            const std::function<void(const ScanCounts&)>& onProgress, std::vector<std::vector<LeafKey>>& leaves)
      : registry_(registry), place_(place), view_(view), identify_(identify), ahead_(ahead), viewIndex_(viewIndex),
        counts_(counts), keyProblems_(keyProblems), onProgress_(onProgress), leaves_(leaves) {}

  // `rootListings`: what the roots listed for this place in the views walked
  // before. A root is listed through its own handle, which has no view (the
  // process's own: RegEnumKeyExW on HKEY_CLASSES_ROOT lists the 32-bit view
  // of a 32-bit process in every pass), so one listing serves every view.
  void Run(RootKey root, const PatternNode& tree, std::map<RootKey, Listing>& rootListings) {
    const KeyHandle key = registry_.Root(root);
    const Listing* listed = nullptr;
    if (tree.star) {
      auto found = rootListings.find(root);
      if (found == rootListings.end()) found = rootListings.emplace(root, List(key)).first;
      listed = &found->second;
    }
    Expand(tree, key, RootName(root), listed);
  }

 private:
  Listing List(KeyHandle key) {
    Listing listing;
    listing.names = registry_.SubkeyNames(key, listing.problems);
    return listing;
  }

  // `node` is the open key `key`, shown as `path`: read it, list it (unless
  // `listed` holds its list already), go on below it. `apart`: below a key
  // that is a different one in each view.
  void Expand(const PatternNode& node, KeyHandle key, const std::wstring& path, const Listing* listed = nullptr,
              bool apart = false) {
    if (!node.leafOf.empty()) {
      const std::wstring identity = identify_ && !apart ? registry_.Identity(key) : std::wstring();
      for (size_t target : node.leafOf) Read(place_.targets[target], key, path, identity, leaves_[target]);
    }
    if (node.star) {
      Listing listing;
      if (!listed) {
        listing = List(key);
        listed = &listing;
      }
      keyProblems_.Listing(key, path, view_, listed->problems);
      for (const std::wstring& name : listed->names) Reach(*node.star, key, path, name, apart);
    }
    for (const auto& named : node.names) Reach(*named, key, path, named->name, apart);
  }

  // `node` is the key `subkey` below the open key `parent`. A key that is no
  // target's and is not listed is not opened itself: the names below it go
  // with it into the open of the key below ("{...}\InprocServer32" below
  // CLSID in one call), as the fixed names at the start of a pattern
  // ("Software\Microsoft\...\Run") always went in one call. Except above
  // several keys that are listed, which are opened each in any case: there
  // the key is opened first, and when it is not there (shellex below most
  // classes) one open fails instead of one for each list below it.
  void Reach(const PatternNode& node, KeyHandle parent, const std::wstring& parentPath, const std::wstring& subkey,
             bool apart) {
    if (node.leafOf.empty() && !node.star && ListedBelow(node) < 2) {
      for (const auto& named : node.names) Reach(*named, parent, parentPath, subkey + L"\\" + named->name, apart);
      return;
    }
    OpenKey key(registry_);
    OpenStatus status;
    KeyHandle handle;
    const auto opened = ahead_.find(&node);
    if (opened != ahead_.end()) {
      status = opened->second.status[viewIndex_];
      handle = opened->second.keys[viewIndex_]->Get();
      apart = apart || opened->second.apart;
    } else {
      status = key.Open(parent, subkey, view_);
      handle = key.Get();
    }
    if (status == OpenStatus::AccessDenied) keyProblems_.Denied(parent, parentPath, view_, subkey);
    if (status == OpenStatus::Failed) keyProblems_.Unreadable(parent, parentPath, view_, subkey);
    if (status != OpenStatus::Opened) return;
    Expand(node, handle, parentPath + L"\\" + subkey, nullptr, apart);
  }

  void Read(const PlaceTarget& target, KeyHandle key, const std::wstring& path, const std::wstring& identity,
            std::vector<LeafKey>& out) {
    ++counts_.keysRead;
    LeafKey leaf{path, identity, {}, {}};
    ReadProblems& problems = leaf.problems;
    switch (target.select) {
      case ValueSelect::AllStrings:
        for (StringValue& value : registry_.StringValues(key, problems)) {
          leaf.values.emplace_back(value.name, value.text);
        }
        break;
      case ValueSelect::Names:
        for (std::wstring& name : registry_.ValueNames(key, problems)) leaf.values.emplace_back(name, name);
        break;
      case ValueSelect::Listed:
        for (const wchar_t* name : target.valueNames) {
          std::wstring text;
          if (WasRead(registry_.ReadString(key, name, text), problems)) leaf.values.emplace_back(name, std::move(text));
        }
        break;
      case ValueSelect::ListedLists:
        for (const wchar_t* name : target.valueNames) {
          std::vector<std::wstring> items;
          if (!WasRead(registry_.ReadMultiString(key, name, items), problems)) continue;
          for (std::wstring& item : items) leaf.values.emplace_back(name, std::move(item));
        }
        break;
      case ValueSelect::HandlerClass: {
        std::wstring text;
        switch (registry_.ReadString(key, L"", text)) {
          case ReadStatus::Read: break;
          case ReadStatus::Absent:
          case ReadStatus::NotText: text.clear(); break;
          case ReadStatus::TooLarge: ++problems.valuesTooLarge; text.clear(); break;
          case ReadStatus::Unreadable: ++problems.valuesUnreadable; text.clear(); break;
        }
        const size_t slash = path.rfind(L'\\');
        const std::wstring keyName = slash == std::wstring::npos ? path : path.substr(slash + 1);
        if (auto classId = HandlerClassId(keyName, text)) leaf.values.emplace_back(L"", std::move(*classId));
        break;
      }
    }
    out.push_back(std::move(leaf));
    onProgress_(counts_);
  }

  Registry& registry_;
  const Place& place_;
  ViewKind view_;
  bool identify_;
  const OpenedAheadKeys& ahead_;
  size_t viewIndex_;
  ScanCounts& counts_;
  KeyProblems& keyProblems_;
  const std::function<void(const ScanCounts&)>& onProgress_;
  std::vector<std::vector<LeafKey>>& leaves_;  // by target
};

bool IsBlank(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") == std::wstring::npos; }

}  // namespace

std::vector<RegistryView> ViewsToScan(bool wow64, const std::wstring& only) {
  if (!wow64) return {{L"native", ViewKind::Native}};
  std::vector<RegistryView> views;
  if (only.empty() || only == L"32") views.push_back({L"32", ViewKind::Bit32});
  if (only.empty() || only == L"64") views.push_back({L"64", ViewKind::Bit64});
  return views;
}

void WalkRegistry(Registry& registry, const std::vector<const Place*>& places, const std::vector<RegistryView>& views,
                  const std::function<void(const ScanValue&)>& onValue,
                  const std::function<void(const ScanCounts&)>& onProgress, ScanCounts& counts) {
  KeyProblems keyProblems(registry, counts);
  for (const Place* place : places) {
    const size_t readBefore = counts.keysRead;
    const size_t failedBefore = counts.keysDenied + counts.keysUnreadable;
    // One tree for each root the place's targets start from, in their order.
    std::vector<std::pair<RootKey, PatternNode>> trees;
    for (size_t t = 0; t < place->targets.size(); ++t) {
      const RootKey root = place->targets[t].root;
      auto tree = std::find_if(trees.begin(), trees.end(), [&](const auto& entry) { return entry.first == root; });
      if (tree == trees.end()) tree = trees.insert(trees.end(), {root, PatternNode{}});
      Insert(tree->second, place->targets[t].pattern, t);
    }
    // Every view's keys first, so that a key both views reach is known as
    // shared before anything of it is reported. byView[v][t]: the keys of
    // target t in view v.
    std::vector<std::vector<std::vector<LeafKey>>> byView(
        views.size(), std::vector<std::vector<LeafKey>>(place->targets.size()));
    // With one view scanned there is no other to share keys with: no key is
    // asked who it is.
    const bool identify = views.size() > 1;
    OpenedAheadKeys ahead;
    if (identify) {
      for (const auto& [root, tree] : trees) {
        for (const auto& named : tree.names) OpenAhead(registry, views, root, *named, named->name, ahead);
      }
    }
    std::map<RootKey, Listing> rootListings;
    for (size_t v = 0; v < views.size(); ++v) {
      PlaceWalk walk(registry, *place, views[v].kind, identify, ahead, v, counts, keyProblems, onProgress, byView[v]);
      for (const auto& [root, tree] : trees) walk.Run(root, tree, rootListings);
    }
    for (size_t t = 0; t < place->targets.size(); ++t) {
      const PlaceTarget& target = place->targets[t];
      std::vector<std::vector<LeafKey>> perView(views.size());
      for (size_t v = 0; v < views.size(); ++v) perView[v] = std::move(byView[v][t]);
      std::vector<std::vector<bool>> shared(views.size());
      std::vector<std::vector<bool>> skip(views.size());
      for (size_t v = 0; v < views.size(); ++v) {
        shared[v].assign(perView[v].size(), false);
        skip[v].assign(perView[v].size(), false);
      }
      // kernel name -> (view, key) of its first sighting
      std::map<std::wstring, std::pair<size_t, size_t>> owner;
      for (size_t v = 0; v < views.size(); ++v) {
        for (size_t k = 0; k < perView[v].size(); ++k) {
          const std::wstring& name = perView[v][k].kernelName;
          if (name.empty()) continue;
          auto found = owner.find(name);
          if (found == owner.end()) {
            owner.emplace(name, std::make_pair(v, k));
          } else {
            skip[v][k] = true;
            if (found->second.first != v) shared[found->second.first][found->second.second] = true;
          }
        }
      }
      for (size_t v = 0; v < views.size(); ++v) {
        for (size_t k = 0; k < perView[v].size(); ++k) {
          if (skip[v][k]) continue;
          const LeafKey& leaf = perView[v][k];
          counts.valuesUnreadable += leaf.problems.valuesUnreadable;
          counts.valuesTooLarge += leaf.problems.valuesTooLarge;
          counts.valuesNotText += leaf.problems.valuesNotText;
          if (leaf.problems.enumerationCut) ++counts.keysUnreadable;
          for (const auto& [name, text] : leaf.values) {
            if (IsBlank(text)) continue;
            ++counts.values;
            onValue({place, leaf.path, name, target.select == ValueSelect::Names, target.commandLines,
                     shared[v][k] ? std::wstring(L"shared") : std::wstring(views[v].name), text, &target});
          }
        }
      }
    }
    if (counts.keysRead == readBefore && counts.keysDenied + counts.keysUnreadable > failedBefore) {
      counts.placesNotRead.push_back(place);
    }
    ++counts.placesDone;
    onProgress(counts);
  }
}

}  // namespace host
