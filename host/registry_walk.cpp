#include "registry_walk.h"

#include <map>
#include <set>

#include "text.h"

namespace host {
namespace {

// One key reached by a pattern, with what was read from it.
struct LeafKey {
  std::wstring path;        // display path, e.g. HKCR\CLSID\{...}\InprocServer32
  std::wstring kernelName;  // identity across views; empty if unknown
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

class Expander {
 public:
  Expander(Registry& registry, const PlaceTarget& target, ViewKind view, ScanCounts& counts,
           KeyProblems& keyProblems, const std::function<void(const ScanCounts&)>& onProgress,
           std::vector<LeafKey>& out)
      : registry_(registry), target_(target), view_(view), counts_(counts), keyProblems_(keyProblems),
        onProgress_(onProgress), out_(out), parts_(SplitKeyPath(target.pattern)) {}

  void Run() { Walk(registry_.Root(target_.root), RootName(target_.root), 0); }

 private:
  // parent: an open key (or a root); path: its display path; i: the next part.
  void Walk(KeyHandle parent, const std::wstring& path, size_t i) {
    if (parts_[i] == L"*") {
      ReadProblems problems;
      const std::vector<std::wstring> names = registry_.SubkeyNames(parent, problems);
      keyProblems_.Listing(parent, path, view_, problems);
      for (const std::wstring& name : names) Descend(parent, path, name, i + 1);
      return;
    }
    // Literal parts up to the next "*" are opened in one call.
    std::wstring subkey = parts_[i];
    size_t next = i + 1;
    while (next < parts_.size() && parts_[next] != L"*") subkey += L"\\" + parts_[next++];
    Descend(parent, path, subkey, next);
  }

  void Descend(KeyHandle parent, const std::wstring& path, const std::wstring& subkey, size_t next) {
    OpenKey key(registry_);
    const OpenStatus status = key.Open(parent, subkey, view_);
    if (status == OpenStatus::AccessDenied) keyProblems_.Denied(parent, path, view_, subkey);
    if (status == OpenStatus::Failed) keyProblems_.Unreadable(parent, path, view_, subkey);
    if (status != OpenStatus::Opened) return;
    const std::wstring childPath = path + L"\\" + subkey;
    if (next < parts_.size()) {
      Walk(key.Get(), childPath, next);
      return;
    }
    ++counts_.keysRead;
    LeafKey leaf{childPath, registry_.Identity(key.Get()), {}, {}};
    ReadProblems& problems = leaf.problems;
    switch (target_.select) {
      case ValueSelect::AllStrings:
        for (StringValue& value : registry_.StringValues(key.Get(), problems)) {
          leaf.values.emplace_back(value.name, value.text);
        }
        break;
      case ValueSelect::Names:
        for (std::wstring& name : registry_.ValueNames(key.Get(), problems)) leaf.values.emplace_back(name, name);
        break;
      case ValueSelect::Listed:
        for (const wchar_t* name : target_.valueNames) {
          std::wstring text;
          switch (registry_.ReadString(key.Get(), name, text)) {
            case ReadStatus::Read: leaf.values.emplace_back(name, text); break;
            case ReadStatus::Absent: break;
            case ReadStatus::NotText: ++problems.valuesNotText; break;
            case ReadStatus::TooLarge: ++problems.valuesTooLarge; break;
            case ReadStatus::Unreadable: ++problems.valuesUnreadable; break;
          }
        }
        break;
    }
    out_.push_back(std::move(leaf));
    onProgress_(counts_);
  }

  Registry& registry_;
  const PlaceTarget& target_;
  ViewKind view_;
  ScanCounts& counts_;
  KeyProblems& keyProblems_;
  const std::function<void(const ScanCounts&)>& onProgress_;
  std::vector<LeafKey>& out_;
  std::vector<std::wstring> parts_;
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
    for (const PlaceTarget& target : place->targets) {
      // Every view's keys first, so that a key both views reach is known as
      // shared before anything of it is reported.
      std::vector<std::vector<LeafKey>> perView(views.size());
      for (size_t v = 0; v < views.size(); ++v) {
        Expander(registry, target, views[v].kind, counts, keyProblems, onProgress, perView[v]).Run();
      }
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
                     shared[v][k] ? std::wstring(L"shared") : std::wstring(views[v].name), text});
          }
        }
      }
    }
    ++counts.placesDone;
    onProgress(counts);
  }
}

}  // namespace host
