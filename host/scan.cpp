#include "scan.h"

#include <map>

#include "registry_walk.h"

namespace host {
namespace {

// One key reached by a pattern, with what was read from it.
struct LeafKey {
  std::wstring path;        // display path, e.g. HKCR\CLSID\{...}\InprocServer32
  std::wstring kernelName;  // identity across views; empty if unknown
  std::vector<std::pair<std::wstring, std::wstring>> values;  // name, text
};

std::vector<std::wstring> SplitPattern(const std::wstring& pattern) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = pattern.find(L'\\', start);
    parts.push_back(pattern.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  return parts;
}

class Expander {
 public:
  Expander(const PlaceTarget& target, REGSAM view, ScanCounts& counts,
           const std::function<void(const ScanCounts&)>& onProgress, std::vector<LeafKey>& out)
      : target_(target), view_(view), counts_(counts), onProgress_(onProgress), out_(out),
        parts_(SplitPattern(target.pattern)) {}

  void Run() { Walk(RootHandle(target_.root), RootName(target_.root), 0); }

 private:
  // parent: an open key (or a root); path: its display path; i: the next part.
  void Walk(HKEY parent, const std::wstring& path, size_t i) {
    if (parts_[i] == L"*") {
      for (const std::wstring& name : SubkeyNames(parent)) Descend(parent, path, name, i + 1);
      return;
    }
    // Literal parts up to the next "*" are opened in one call.
    std::wstring subkey = parts_[i];
    size_t next = i + 1;
    while (next < parts_.size() && parts_[next] != L"*") subkey += L"\\" + parts_[next++];
    Descend(parent, path, subkey, next);
  }

  void Descend(HKEY parent, const std::wstring& path, const std::wstring& subkey, size_t next) {
    RegKey key;
    const OpenStatus status = OpenKey(parent, subkey, view_, key);
    if (status == OpenStatus::AccessDenied) ++counts_.keysDenied;
    if (status != OpenStatus::Opened) return;
    const std::wstring childPath = path + L"\\" + subkey;
    if (next < parts_.size()) {
      Walk(key.Get(), childPath, next);
      return;
    }
    ++counts_.keysRead;
    LeafKey leaf{childPath, KernelKeyName(key.Get()), {}};
    switch (target_.select) {
      case ValueSelect::AllStrings:
        for (StringValue& value : StringValues(key.Get())) leaf.values.emplace_back(value.name, value.text);
        break;
      case ValueSelect::Names:
        for (std::wstring& name : ValueNames(key.Get())) leaf.values.emplace_back(name, name);
        break;
      case ValueSelect::Listed:
        for (const wchar_t* name : target_.valueNames) {
          std::wstring text;
          if (ReadString(key.Get(), name, text)) leaf.values.emplace_back(name, text);
        }
        break;
    }
    out_.push_back(std::move(leaf));
    onProgress_(counts_);
  }

  const PlaceTarget& target_;
  REGSAM view_;
  ScanCounts& counts_;
  const std::function<void(const ScanCounts&)>& onProgress_;
  std::vector<LeafKey>& out_;
  std::vector<std::wstring> parts_;
};

bool IsBlank(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") == std::wstring::npos; }

}  // namespace

std::vector<RegistryView> ViewsToScan(bool wow64, const std::wstring& only) {
  if (!wow64) return {{L"native", 0}};
  std::vector<RegistryView> views;
  if (only.empty() || only == L"32") views.push_back({L"32", KEY_WOW64_32KEY});
  if (only.empty() || only == L"64") views.push_back({L"64", KEY_WOW64_64KEY});
  return views;
}

void WalkRegistry(const std::vector<const Place*>& places, const std::vector<RegistryView>& views,
                  const std::function<void(const ScanValue&)>& onValue,
                  const std::function<void(const ScanCounts&)>& onProgress, ScanCounts& counts) {
  for (const Place* place : places) {
    for (const PlaceTarget& target : place->targets) {
      // Every view's keys first, so that a key both views reach is known as
      // shared before anything of it is reported.
      std::vector<std::vector<LeafKey>> perView(views.size());
      for (size_t v = 0; v < views.size(); ++v) {
        Expander(target, views[v].flag, counts, onProgress, perView[v]).Run();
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
