// The scan's cost against a bare walk of the same keys and values, measured
// side by side in one run of this prefix and printed as ratios (GitHub
// markdown, ready for docs/performance.md). Run it through scripts/bench-scan.sh.
//
// Three contenders, each run in turn, the turns repeated and the fastest of
// each kept, so that all see the same machine state:
//   - bare walk: every place's keys in every view the scan reads, each key
//     opened once, each subkey list read once, the same values read with the
//     same calls, and nothing else (no key identity, no counting of what
//     could not be read, no validation, no report);
//   - scan's walk: the scan's own walk over the places (registry_walk.h),
//     the values handed to nothing;
//   - scan: what `refcheck scan` does, the report written into nothing.
// Beside the times, the Win32 registry calls each contender made.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "progress_line.h"
#include "registry_walk.h"
#include "scan_places.h"
#include "text.h"
#include "win32_machine.h"
#include "win32_registry.h"

namespace {

using host::Win32RegistryCalls;

constexpr int kTurns = 7;

class NullOutput : public host::Output {
 public:
  bool IsConsole() const override { return false; }
  void Write(std::wstring_view) override {}
  void WriteUtf8(std::string_view) override {}
  void Flush() override {}
  bool Failed() const override { return false; }
};

REGSAM ViewFlag(host::ViewKind view) {
  if (view == host::ViewKind::Bit32) return KEY_WOW64_32KEY;
  if (view == host::ViewKind::Bit64) return KEY_WOW64_64KEY;
  return 0;
}

HKEY RootHandle(host::RootKey root) {
  if (root == host::RootKey::CurrentUser) return HKEY_CURRENT_USER;
  if (root == host::RootKey::ClassesRoot) return HKEY_CLASSES_ROOT;
  return HKEY_LOCAL_MACHINE;
}

// The bare walk. A place's targets are merged into one tree of key names, so
// that a key on the way of several targets is opened and listed once; a key
// is opened together with the names below it that lead to no list and no
// values ("CLSID\*" then "{...}\InprocServer32" in one call) unless it is
// above several lists (shellex); a root, listed
// through its own handle, which has no view, is listed once for every view.
class BareWalk {
 public:
  explicit BareWalk(Win32RegistryCalls& calls) : calls_(calls) {}

  // The values read (non-blank texts), in every view.
  size_t Run(const std::vector<host::RegistryView>& views) {
    size_t values = 0;
    values_ = &values;
    for (const host::Place& place : host::ScanPlaces()) {
      std::map<host::RootKey, Node> roots;
      for (const host::PlaceTarget& target : place.targets) Insert(roots[target.root], target);
      std::map<host::RootKey, std::vector<std::wstring>> rootListings;
      for (const host::RegistryView& view : views) {
        view_ = ViewFlag(view.kind);
        for (auto& [root, node] : roots) {
          auto listed = rootListings.find(root);
          if (node.star && listed == rootListings.end()) {
            listed = rootListings.emplace(root, SubkeyNames(RootHandle(root))).first;
          }
          Expand(node, RootHandle(root), node.star ? &listed->second : nullptr);
        }
      }
    }
    return values;
  }

 private:
  struct Node {
    std::wstring name;
    std::vector<const host::PlaceTarget*> leafOf;
    std::unique_ptr<Node> star;
    std::vector<std::unique_ptr<Node>> literals;
  };

  static void Insert(Node& root, const host::PlaceTarget& target) {
    Node* node = &root;
    for (const std::wstring& part : host::SplitKeyPath(target.pattern)) {
      if (part == L"*") {
        if (!node->star) node->star = std::make_unique<Node>(Node{part, {}, nullptr, {}});
        node = node->star.get();
        continue;
      }
      auto found = std::find_if(node->literals.begin(), node->literals.end(),
                                [&](const std::unique_ptr<Node>& n) { return n->name == part; });
      if (found == node->literals.end()) {
        node->literals.push_back(std::make_unique<Node>(Node{part, {}, nullptr, {}}));
        found = node->literals.end() - 1;
      }
      node = found->get();
    }
    node->leafOf.push_back(&target);
  }

  // `node` is the key `key`, open: read it, list it (unless `listed` holds
  // its list), go on below it.
  void Expand(const Node& node, HKEY key, const std::vector<std::wstring>* listed = nullptr) {
    for (const host::PlaceTarget* target : node.leafOf) Read(key, *target);
    if (node.star) {
      const std::vector<std::wstring> names = listed ? *listed : SubkeyNames(key);
      for (const std::wstring& name : names) Reach(*node.star, key, name);
    }
    for (const auto& literal : node.literals) Reach(*literal, key, literal->name);
  }

  // `node` is the key `subkey` below the open key `parent`, not opened yet.
  void Reach(const Node& node, HKEY parent, const std::wstring& subkey) {
    // As the scan's walk: a key above several lists is opened itself.
    size_t listedBelow = 0;
    for (const auto& literal : node.literals) listedBelow += literal->star ? 1 : 0;
    if (node.leafOf.empty() && !node.star && listedBelow < 2) {
      for (const auto& literal : node.literals) Reach(*literal, parent, subkey + L"\\" + literal->name);
      return;
    }
    HKEY key = nullptr;
    ++calls_.openKey;
    if (RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_READ | view_, &key) != ERROR_SUCCESS) {
      ++calls_.openKeyFailed;
      return;
    }
    Expand(node, key);
    ++calls_.closeKey;
    RegCloseKey(key);
  }

  std::vector<std::wstring> SubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(name_.size());
      ++calls_.enumKey;
      if (RegEnumKeyExW(key, index, name_.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name_.data(), length);
    }
    return names;
  }

  void Take(DWORD type, DWORD size) {
    if (type == REG_MULTI_SZ) {
      // Each string of the list is a text of its own (LSA's packages).
      const wchar_t* units = reinterpret_cast<const wchar_t*>(data_.data());
      const size_t count = size / sizeof(wchar_t);
      for (size_t at = 0; at < count && units[at];) {
        size_t end = at;
        while (end < count && units[end]) ++end;
        ++*values_;
        at = end + 1;
      }
      return;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return;
    std::wstring text(reinterpret_cast<const wchar_t*>(data_.data()), size / sizeof(wchar_t));
    text.resize(std::min(text.size(), text.find(L'\0')));
    if (text.find_first_not_of(L" \t\r\n") != std::wstring::npos) ++*values_;
  }

  void Read(HKEY key, const host::PlaceTarget& target) {
    // A handler key's class is its default value (or its name, which the
    // bare walk does not look at).
    static const std::vector<const wchar_t*> kDefault = {L""};
    const bool handler = target.select == host::ValueSelect::HandlerClass;
    if (handler || target.select == host::ValueSelect::Listed || target.select == host::ValueSelect::ListedLists) {
      for (const wchar_t* name : handler ? kDefault : target.valueNames) {
        DWORD type = 0, size = static_cast<DWORD>(data_.size());
        ++calls_.queryValue;
        if (RegQueryValueExW(key, name, nullptr, &type, data_.data(), &size) == ERROR_SUCCESS) Take(type, size);
      }
      return;
    }
    const bool names = target.select == host::ValueSelect::Names;
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(name_.size()), type = 0, size = static_cast<DWORD>(data_.size());
      ++calls_.enumValue;
      if (RegEnumValueW(key, index, name_.data(), &length, nullptr, &type, names ? nullptr : data_.data(),
                        names ? nullptr : &size) != ERROR_SUCCESS) {
        break;
      }
      if (names) {
        ++*values_;
      } else {
        Take(type, size);
      }
    }
  }

  Win32RegistryCalls& calls_;
  REGSAM view_ = 0;
  size_t* values_ = nullptr;
  std::vector<wchar_t> name_ = std::vector<wchar_t>(16384);
  std::vector<BYTE> data_ = std::vector<BYTE>(1 << 20);
};

Win32RegistryCalls Minus(const Win32RegistryCalls& a, const Win32RegistryCalls& b) {
  return {a.openKey - b.openKey, a.openKeyFailed - b.openKeyFailed, a.enumKey - b.enumKey,
          a.enumValue - b.enumValue, a.queryValue - b.queryValue, a.queryInfo - b.queryInfo,
          a.queryName - b.queryName, a.closeKey - b.closeKey};
}

struct Result {
  explicit Result(const char* n) : name(n) {}
  const char* name;
  double seconds = 1e30;  // the fastest turn
  size_t values = 0;
  Win32RegistryCalls calls;
};

template <typename Run>
void Turn(Result& result, Run&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.seconds = std::min(result.seconds, seconds);
}

}  // namespace

int main() {
  host::Win32Machine machine;
  const bool wow64 = machine.IsWow64();
  const std::vector<host::RegistryView> views = host::ViewsToScan(wow64, L"");
  std::vector<const host::Place*> places;
  for (const host::Place& place : host::ScanPlaces()) places.push_back(&place);
  auto& registry = static_cast<host::Win32Registry&>(machine.RegistryToScan());

  NullOutput out, err;
  host::ProgressLine progress(err, false);
  host::Io io{out, err, progress};
  host::Options options;
  options.command = host::Command::Scan;

  Result bare("bare walk"), walk("scan's walk, no validation"), scan("scan");
  for (int turn = 0; turn < kTurns; ++turn) {
    Win32RegistryCalls bareCalls;
    Turn(bare, [&] { bare.values = BareWalk(bareCalls).Run(views); });
    bare.calls = bareCalls;

    const Win32RegistryCalls beforeWalk = registry.Calls();
    Turn(walk, [&] {
      host::ScanCounts counts;
      host::WalkRegistry(registry, places, views, [](const host::ScanValue&) {}, [](const host::ScanCounts&) {},
                         counts);
      walk.values = counts.values;
    });
    walk.calls = Minus(registry.Calls(), beforeWalk);

    const Win32RegistryCalls beforeScan = registry.Calls();
    Turn(scan, [&] { host::RunScan(options, machine, io); });
    scan.calls = Minus(registry.Calls(), beforeScan);
    scan.values = walk.values;
  }

  std::printf("%s, registry view%s", wow64 ? "WOW64 (64-bit prefix)" : "32-bit Windows (32-bit prefix)",
              views.size() > 1 ? "s" : "");
  for (size_t i = 0; i < views.size(); ++i) std::printf("%s %ls", i ? " and" : "", views[i].name);
  std::printf(", %zu places, fastest of %d turns\n\n", places.size(), kTurns);
  std::printf("| | ms | values | values/s | against the bare walk |\n|---|---:|---:|---:|---:|\n");
  for (const Result* r : {&bare, &walk, &scan}) {
    std::printf("| %s | %.1f | %zu | %.0f | %.2fx |\n", r->name, r->seconds * 1000, r->values,
                static_cast<double>(r->values) / r->seconds, r->seconds / bare.seconds);
  }
  std::printf("\n(values: read in every view for the bare walk; for the scan, the values it checks, a value of a key "
              "both views share once)\n\n");
  std::printf("| registry calls | RegOpenKeyExW (failed) | RegEnumKeyExW | RegEnumValueW | RegQueryValueExW | "
              "RegQueryInfoKeyW | NtQueryKey | RegCloseKey | all |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Result* r : {&bare, &scan}) {
    const Win32RegistryCalls& c = r->calls;
    std::printf("| %s | %zu (%zu) | %zu | %zu | %zu | %zu | %zu | %zu | %zu |\n", r->name, c.openKey, c.openKeyFailed,
                c.enumKey, c.enumValue, c.queryValue, c.queryInfo, c.queryName, c.closeKey, c.Total());
  }
  return 0;
}
