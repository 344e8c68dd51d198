/*
 * Answers a 32-bit process's registry opens, queries and listings from loaded hives. A path goes
 * through Resolve to the resolver for its root, which picks a hive, applies the WOW64 view and
 * lets Walk descend; a link met on the way goes back through FollowLink to a resolver. The outcome
 * is a list of layers, each a node in one hive with its physical path, and the earlier layer wins.
 * Handles keep their layers and listings in open_. The resolvers and listing helpers take no lock
 * and rely on their callers holding mutex_. Resolve clears unreadable_, so that flag speaks only
 * for the latest resolution.
 */
#include "platform/offline/offline_registry.h"

#include <algorithm>
#include <cstring>

#include "platform/offline/name_folding.h"
#include "platform/platform.h"

namespace offline {
namespace {

constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
constexpr uint32_t kRegLink = 6;

// Rights that change a key: KEY_SET_VALUE, KEY_CREATE_SUB_KEY,
// KEY_CREATE_LINK, DELETE, WRITE_DAC, WRITE_OWNER.
constexpr uint32_t kChangingRights = 0x0002u | 0x0004u | 0x0020u | 0x00010000u | 0x00040000u |
                                     0x00080000u;

// Real links lead one or two steps; a loop of links ends here.
constexpr int kMaxLinkDepth = 8;

bool Same(const std::u16string& a, const char16_t* b) { return SameName(a, b); }

// A start at or past the end gives an empty path instead of an iterator out of range. Walk needs
// this when the link is the last component, and FollowLink when the target ends at the hive's own
// name.
KeyPath Tail(const KeyPath& path, size_t from) {
  return from >= path.size() ? KeyPath{} : KeyPath(path.begin() + static_cast<std::ptrdiff_t>(from), path.end());
}

KeyPath Join(KeyPath head, const KeyPath& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

size_t Length(const char16_t* text) {
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

// Copies data as RegQueryValueEx does: the size always, the bytes when they fit.
long CopyData(const RegistryValue& value, uint32_t* type, uint8_t* data, uint32_t* size) {
  if (type != nullptr) *type = value.type;
  const uint32_t stored = static_cast<uint32_t>(value.data.size());
  long status = platform::kErrorSuccess;
  if (data != nullptr) {
    // `size` is read here without a null check because QueryValue has already refused data without
    // a size. For a 10-byte value and *size 4, nothing is copied, *size becomes 10 and the answer
    // is kErrorMoreData; with null data the same call succeeds and just tells the 10.
    if (*size < stored) {
      status = platform::kErrorMoreData;
    } else if (stored != 0) {
      std::memcpy(data, value.data.data(), stored);
    }
  }
  if (size != nullptr) *size = stored;
  return status;
}

std::u16string Upper(std::u16string_view text) { return FoldName(text); }

static_assert(kLocalMachineHandle == platform::kLocalMachine, "one handle for HKEY_LOCAL_MACHINE");

}  // namespace

// Joins the bytes as little-endian UTF-16 and cuts at the first NUL, so a list of strings gives
// its first one alone. An odd last byte is dropped: 41 00 42 00 00 00 43 makes three units and the
// text "AB".
std::u16string TextOf(const RegistryValue& value) {
  std::u16string text(value.data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(value.data[2 * i] | value.data[2 * i + 1] << 8);
  }
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return text;
}

KeyPath SplitKeyPath(std::u16string_view path) {
  KeyPath out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    // Empty components are skipped, so leading, doubled and trailing backslashes do not matter:
    // "\A\\B\" gives A and B, and an empty text gives an empty path, which names the root itself.
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The body reads hives_, since the parameter has been moved from by then. A Wine key at the top of
// SOFTWARE switches the class rules to Wine's; without that hive wine_ stays false, and without
// SYSTEM controlSet_ keeps its default.
OfflineRegistry::OfflineRegistry(RegistryHives hives, bool is64Bit)
    : hives_(std::move(hives)), is64Bit_(is64Bit), wine_(false) {
  if (Hive* software = hives_.software.get()) {
    wine_ = software->FindChild(software->Root(), u"Wine") != nullptr;
  }
  if (Hive* system = hives_.system.get()) controlSet_ = ChooseControlSet(*system);
}

void OfflineRegistry::SetIs64Bit(bool is64Bit) {
  std::lock_guard<std::mutex> lock(mutex_);
  is64Bit_ = is64Bit;
  // Only the predefined roots are resolved anew at their next use. Handles that came from Open
  // keep the layers they were given under the earlier setting.
  ForgetRoots();
}

void OfflineRegistry::SetUser(std::unique_ptr<Hive> user, std::unique_ptr<Hive> userClasses,
                              std::u16string sid) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The roots go before the hives are replaced, because their kept layers point into those hives.
  // Other handles are not dropped, so none on the old user's keys may be used after this call.
  ForgetRoots();
  hives_.user = std::move(user);
  hives_.userClasses = std::move(userClasses);
  hives_.userSid = std::move(sid);
  // Set even when both hives are null. From then on a missing user hive means keys that cannot be
  // read, where before it meant there was no user to look for.
  userChosen_ = true;
}

size_t OfflineRegistry::ReadErrors(const Hive* hive) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Null stands for a hive that never loaded and counts no errors.
  return hive == nullptr ? 0 : hive->ReadErrors();
}

// --- Resolution ------------------------------------------------------------------

std::optional<OfflineRegistry::Layer> OfflineRegistry::Walk(Layer at, const KeyPath& rest,
                                                            int depth) {
  // Goes down one component at a time and builds the physical path from the names stored in the
  // hive, not from the caller's spelling, so that different spellings lead to the same path.
  for (size_t i = 0; i < rest.size(); ++i) {
    const Hive::Child* child = at.hive->FindChild(at.node, rest[i]);
    if (child == nullptr) {
      // A child that is not found proves nothing when the parent's list of children could not be
      // read. The flag lets Open answer with an I/O failure instead of "not found".
      if (at.hive->ChildrenUnreadable(at.node)) unreadable_ = true;
      return std::nullopt;
    }
    at.node = child->node;
    at.physical += u'\\';
    at.physical += child->name;
    // A link key stands for the key its target names.
    if (const Hive::ValueEntry* link = at.hive->FindValue(at.node, u"SymbolicLinkValue")) {
      uint32_t type = 0;
      std::vector<uint8_t> data;
      if (at.hive->Read(link->value, &type, &data) && type == kRegLink) {
        std::u16string target(data.size() / 2, u'\0');
        for (size_t k = 0; k < target.size(); ++k) {
          target[k] = static_cast<char16_t>(data[2 * k] | data[2 * k + 1] << 8);
        }
        while (!target.empty() && target.back() == u'\0') target.pop_back();
        // The walk so far is dropped and the rest is resolved afresh from the target. With rest
        // {A, L, B} and L linking to \REGISTRY\MACHINE\SOFTWARE\X, i is 1, the tail is {B}, and
        // the new path is SOFTWARE\X\B. A link value that cannot be read or has another type is
        // passed over, and the key is walked as an ordinary one.
        return FollowLink(target, Tail(rest, i + 1), depth + 1);
      }
    }
  }
  return at;
}

std::optional<OfflineRegistry::Layer> OfflineRegistry::FollowLink(const std::u16string& target,
                                                                  const KeyPath& rest, int depth) {
  // Walk adds one for each link and the resolvers hand the depth on unchanged, so eight links are
  // followed and the ninth ends the search as not found.
  if (depth > kMaxLinkDepth) return std::nullopt;
  const KeyPath parts = SplitKeyPath(target);
  if (parts.size() < 2 || !Same(parts[0], u"REGISTRY")) return std::nullopt;
  // The target already names a physical place, so it is resolved with view32 false; redirecting it
  // again could lead to a different key.
  if (Same(parts[1], u"MACHINE")) return ResolveMachine(Join(Tail(parts, 2), rest), false, depth);
  // Only the loaded user's SID can be followed, because no other user's hive is held. Links to
  // another SID end as not found.
  if (Same(parts[1], u"USER") && parts.size() >= 3 && !hives_.userSid.empty()) {
    if (SameName(parts[2], hives_.userSid)) return ResolveUser(Join(Tail(parts, 3), rest), false, depth);
    if (SameName(parts[2], hives_.userSid + u"_Classes")) {
      return ResolveUserClasses(Join(Tail(parts, 3), rest), false, depth);
    }
  }
  return std::nullopt;
}

KeyPath OfflineRegistry::ClassesPathFor32Bit(Hive* hive, Hive::Node classes, const KeyPath& rest) {
  // On Windows the 32-bit path follows from the names alone; under Wine it depends on what the
  // hive holds, which is why the hive and its Classes node are passed in.
  if (!wine_) return Classes32BitPath(rest);
  // Wine: the 32-bit class when there is one, else the shared one.
  if (rest.empty() || IsWow6432Node(rest[0])) return rest;
  if (const Hive::Child* wow = hive->FindChild(classes, u"Wow6432Node")) {
    // Only the first component decides. For {CLSID, Foo}, a Wow6432Node\CLSID key turns the path
    // into {Wow6432Node, CLSID, Foo}, even if Foo exists only in the shared CLSID; there is no
    // second try there.
    if (hive->FindChild(wow->node, rest[0]) != nullptr) {
      KeyPath out = rest;
      out.insert(out.begin(), u"Wow6432Node");
      return out;
    }
  }
  return rest;
}

// The first component chooses the hive. An empty path has no node in either hive, so Resolve deals
// with the bare root before calling here. A first name other than SOFTWARE or SYSTEM is plainly
// not found.
std::optional<OfflineRegistry::Layer> OfflineRegistry::ResolveMachine(KeyPath path, bool view32,
                                                                      int depth) {
  if (path.empty()) return std::nullopt;
  if (Same(path[0], u"SOFTWARE") && hives_.software) {
    Hive* hive = hives_.software.get();
    // Done before the view's redirection, so that the test for Classes below sees the path this
    // step yields.
    KeyPath rest = WithClassesLink(Tail(path, 1));
    if (view32 && is64Bit_) {
      if (!rest.empty() && Same(rest[0], u"Classes")) {
        if (const Hive::Child* classes = hive->FindChild(hive->Root(), u"Classes")) {
          // Classes has a mapping of its own that works on the path below it, so the component is
          // taken off for the call and put back afterwards. If the hive has no Classes key, the
          // path stays as it is and Walk fails on it.
          KeyPath inner = ClassesPathFor32Bit(hive, classes->node, Tail(rest, 1));
          inner.insert(inner.begin(), u"Classes");
          rest = inner;
        }
      } else {
        rest = Software32BitPath(rest);
      }
    }
    return Walk(Layer{hive, hive->Root(), u"\\REGISTRY\\MACHINE\\SOFTWARE"}, rest, depth);
  }
  if (Same(path[0], u"SYSTEM") && hives_.system) {
    Hive* hive = hives_.system.get();
    KeyPath rest = Tail(path, 1);
    // CurrentControlSet is a link the running system makes (control_set.h);
    // Wine keeps it as a key of its own, which is then read as it stands.
    if (!rest.empty() && Same(rest[0], u"CurrentControlSet")) {
      // Without a chosen control set nobody can say which keys CurrentControlSet holds, so they
      // count as unreadable, not absent. With ControlSet001 chosen, CurrentControlSet\Services is
      // read as ControlSet001\Services.
      if (controlSet_.how == ControlSetChoice::How::kNone) {
        unreadable_ = true;
        return std::nullopt;
      }
      if (!controlSet_.name.empty()) rest[0] = controlSet_.name;
    }
    return Walk(Layer{hive, hive->Root(), u"\\REGISTRY\\MACHINE\\SYSTEM"}, rest, depth);
  }
  // A machine hive that did not load holds its keys still: they cannot be
  // read, which is not that they are not there.
  if (Same(path[0], u"SOFTWARE") || Same(path[0], u"SYSTEM")) unreadable_ = true;
  return std::nullopt;
}

// Finds the node that holds the user's classes first, then applies the 32-bit view, since Wine's
// mapping has to look below that node. The user's own class hive is preferred; without it,
// Software\Classes in the user's main hive serves.
std::optional<OfflineRegistry::Layer> OfflineRegistry::ResolveUserClasses(KeyPath rest,
                                                                          bool view32, int depth) {
  Layer classes;
  if (userChosen_ && hives_.user == nullptr && hives_.userClasses == nullptr) {
    unreadable_ = true;
    return std::nullopt;
  }
  if (Hive* hive = hives_.userClasses.get()) {
    classes = Layer{hive, hive->Root(), u"\\REGISTRY\\USER\\" + hives_.userSid + u"_Classes"};
  } else if (Hive* user = hives_.user.get()) {
    // The depth is handed on because, with no class hive, a Software\Classes that links to the
    // user's _Classes key leads straight back here; the link limit ends that loop.
    auto found = Walk(Layer{user, user->Root(), u"\\REGISTRY\\USER\\" + hives_.userSid},
                      KeyPath{u"Software", u"Classes"}, depth);
    if (!found) return std::nullopt;
    classes = *found;
  } else {
    return std::nullopt;
  }
  if (view32 && is64Bit_) rest = ClassesPathFor32Bit(classes.hive, classes.node, rest);
  return Walk(classes, rest, depth);
}

std::optional<OfflineRegistry::Layer> OfflineRegistry::ResolveUser(const KeyPath& path,
                                                                   bool view32, int depth) {
  Hive* user = hives_.user.get();
  if (user == nullptr) {
    if (userChosen_) unreadable_ = true;
    return std::nullopt;
  }
  // The classes may live in a separate hive, so this subtree must be turned aside before the walk.
  // Outside it view32 is not used: the rest of the user's keys are the same in both views.
  if (path.size() >= 2 && Same(path[0], u"Software") && Same(path[1], u"Classes")) {
    return ResolveUserClasses(Tail(path, 2), view32, depth);
  }
  return Walk(Layer{user, user->Root(), u"\\REGISTRY\\USER\\" + hives_.userSid}, path, depth);
}

// Fills `out` with the layers for a path, the user's before the machine's, so that readers can
// take the first match. HKEY_LOCAL_MACHINE itself belongs to no hive and is marked by machineRoot
// with no layers. On false, unreadable_ tells a key that could not be read from one that is
// absent; on true it may still be set by a layer that was left out.
bool OfflineRegistry::Resolve(RegistryRoot root, const KeyPath& path, bool view32,
                              Resolved& out) {
  out = Resolved{};
  unreadable_ = false;
  switch (root) {
    case RegistryRoot::kLocalMachine: {
      if (path.empty()) {
        out.machineRoot = true;
        return true;
      }
      auto layer = ResolveMachine(path, view32, 0);
      if (!layer) return false;
      out.layers.push_back(std::move(*layer));
      return true;
    }
    case RegistryRoot::kCurrentUser: {
      auto layer = ResolveUser(path, view32, 0);
      if (!layer) return false;
      out.layers.push_back(std::move(*layer));
      return true;
    }
    case RegistryRoot::kClassesRoot: {
      if (!wine_) {
        if (auto user = ResolveUserClasses(path, view32, 0)) out.layers.push_back(std::move(*user));
      }
      if (auto machine = ResolveMachine(Join(KeyPath{u"SOFTWARE", u"Classes"}, path), view32, 0)) {
        // Links can bring both searches to the same node. Kept twice, the key would appear twice
        // in Identity and be read twice for each miss.
        const bool same = !out.layers.empty() && out.layers[0].hive == machine->hive &&
                          out.layers[0].node == machine->node;
        if (!same) out.layers.push_back(std::move(*machine));
      }
      return !out.layers.empty();
    }
  }
  return false;
}

// --- Handles ---------------------------------------------------------------------

namespace {

bool IsRootHandle(uintptr_t key) {
  return key == kLocalMachineHandle || key == kCurrentUserHandle || key == kClassesRootHandle;
}

}  // namespace

// A root's predefined handle is always open, as on Windows, where a host
// lists HKEY_CLASSES_ROOT through the root's own handle: it is resolved at
// its first use, in the view of this 32-bit process, and kept.
OfflineRegistry::OpenKey* OfflineRegistry::Find(uintptr_t key) {
  auto found = open_.find(key);
  if (found != open_.end()) return &found->second;
  if (!IsRootHandle(key)) return nullptr;
  const RegistryRoot base = key == kLocalMachineHandle  ? RegistryRoot::kLocalMachine
                            : key == kCurrentUserHandle ? RegistryRoot::kCurrentUser
                                                        : RegistryRoot::kClassesRoot;
  OpenKey record(base, KeyPath{}, is64Bit_);
  // A root that fails to resolve is not kept, so it is tried again at its next use. The pointer
  // returned below leads into open_ and holds only until that entry is erased, hence only under
  // the lock.
  if (!Resolve(base, KeyPath{}, is64Bit_, record.resolved)) return nullptr;
  return &open_.emplace(key, std::move(record)).first->second;
}

// What the roots were resolved to depends on the hives and the views.
void OfflineRegistry::ForgetRoots() {
  for (uintptr_t root : {kLocalMachineHandle, kCurrentUserHandle, kClassesRootHandle}) open_.erase(root);
}

size_t OfflineRegistry::OpenKeyCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t count = 0;
  // The predefined roots enter open_ by themselves at first use, so only handles given out by Open
  // are counted.
  for (const auto& entry : open_) count += IsRootHandle(entry.first) ? 0 : 1;
  return count;
}

long OfflineRegistry::Open(uintptr_t root, const char16_t* subKey, uint32_t access,
                           uintptr_t* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key == nullptr) return kErrorInvalidParameter;
  *key = 0;
  if ((access & kKeyWow64_32Key) != 0 && (access & kKeyWow64_64Key) != 0) {
    return kErrorInvalidParameter;
  }
  RegistryRoot base;
  KeyPath path;
  // The caller is a 32-bit process, so its view is the default unless the 64-bit flag is given.
  bool view32 = (access & kKeyWow64_64Key) == 0;
  if (root == kLocalMachineHandle) {
    base = RegistryRoot::kLocalMachine;
  } else if (root == kCurrentUserHandle) {
    base = RegistryRoot::kCurrentUser;
  } else if (root == kClassesRootHandle) {
    base = RegistryRoot::kClassesRoot;
  } else if (const OpenKey* parent = Find(root)) {
    base = parent->root;
    // This is the path as it was asked for, not where redirection led, so the joined path is
    // redirected once, from the root. The parent's view carries over unless a flag overrides it:
    // "Foo" opened without flags under a key opened with the 64-bit flag is also looked up in the
    // native view.
    path = parent->path;
    if ((access & (kKeyWow64_32Key | kKeyWow64_64Key)) == 0) {
      view32 = parent->view32;
    }
  } else {
    return kErrorInvalidHandle;
  }
  if (subKey != nullptr) {
    const KeyPath more = SplitKeyPath(std::u16string_view(subKey, Length(subKey)));
    path.insert(path.end(), more.begin(), more.end());
  }
  if (!is64Bit_) view32 = false;  // one view: the flags mean nothing
  OpenKey record(base, path, view32);
  if (!Resolve(base, path, view32, record.resolved)) {
    return unreadable_ ? kErrorRegistryIoFailed : platform::kErrorFileNotFound;
  }
  // Checked after resolving, so a missing key answers "not found" even when write access is asked
  // for, and only an existing one answers "access denied".
  if ((access & kChangingRights) != 0) return platform::kErrorAccessDenied;
  const uintptr_t handle = nextHandle_;
  // The count only goes up here, so the number of a closed handle is not soon given to another
  // key. Steps of four match the look of Windows' own handles.
  nextHandle_ += 4;
  open_.emplace(handle, std::move(record));
  *key = handle;
  return platform::kErrorSuccess;
}

void OfflineRegistry::Close(uintptr_t key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown handle is ignored. Closing a predefined root drops just its kept record, and the
  // next use resolves it again.
  open_.erase(key);
}

long OfflineRegistry::QueryValue(uintptr_t key, const char16_t* valueName, uint32_t* type,
                                 uint8_t* data, uint32_t* size) {
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  RegistryValue value;
  const std::u16string_view name =
      valueName == nullptr ? std::u16string_view() : std::u16string_view(valueName, Length(valueName));
  // No lock is held here because the overload takes mutex_ itself, and a std::mutex must not be
  // locked twice by one thread. A null name asks for the key's default value, whose name is empty.
  const long status = QueryValue(key, name, value);
  if (status != platform::kErrorSuccess) return status;
  return CopyData(value, type, data, size);
}

long OfflineRegistry::QueryValue(uintptr_t key, std::u16string_view valueName, RegistryValue& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  OpenKey* open = Find(key);
  if (open == nullptr) return kErrorInvalidHandle;
  bool unreadable = false;
  for (const Layer& layer : open->resolved.layers) {
    const Hive::ValueEntry* entry = layer.hive->FindValue(layer.node, valueName);
    if (entry == nullptr) {
      unreadable = unreadable || layer.hive->ValuesUnreadable(layer.node);
      continue;
    }
    if (!layer.hive->Read(entry->value, &value.type, &value.data)) {
      // A value that cannot be read does not end the search; a later layer may still answer. The
      // I/O failure is reported only when no layer gave a value, so a user's unreadable entry
      // gives way to the machine's.
      unreadable = true;
      continue;
    }
    return platform::kErrorSuccess;
  }
  return unreadable ? kErrorRegistryIoFailed : platform::kErrorFileNotFound;
}

void OfflineRegistry::ListSubkeys(OpenKey& key) {
  if (key.namesListed) return;
  // The list is made once and kept with the key. Resolve does not touch open_, so `key` stays
  // valid through the calls below even when it lies in that map.
  key.namesListed = true;
  std::vector<std::u16string> candidates;
  if (key.resolved.machineRoot) {
    if (hives_.software) candidates.push_back(u"SOFTWARE");
    if (hives_.system) candidates.push_back(u"SYSTEM");
  }
  for (const Layer& layer : key.resolved.layers) {
    for (const Hive::Child& child : layer.hive->Children(layer.node)) candidates.push_back(child.name);
    if (layer.hive->ChildrenUnreadable(layer.node)) key.subkeysIncomplete = true;
  }
  // In the 32-bit view a key's subkeys may lie in two places (a redirected
  // key's own, and the shared ones beside the native key): each candidate
  // counts when it opens in that view, and Wow6432Node itself is not shown.
  const bool mapped = key.view32 && is64Bit_;
  if (mapped) {
    Resolved native;
    if (Resolve(key.root, key.path, false, native)) {
      for (const Layer& layer : native.layers) {
        for (const Hive::Child& child : layer.hive->Children(layer.node)) {
          candidates.push_back(child.name);
        }
        if (layer.hive->ChildrenUnreadable(layer.node)) key.subkeysIncomplete = true;
      }
    }
  }
  std::vector<std::pair<std::u16string, std::u16string>> sorted;  // folded, name
  // The move takes effect inside emplace_back, after FoldName has read the name.
  for (std::u16string& name : candidates) sorted.emplace_back(FoldName(name), std::move(name));
  // Stable, so among names that differ only in case the earliest candidate comes first and is the
  // one kept: a user's "Foo" before the machine's "foo".
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0 && sorted[i].first == sorted[i - 1].first) continue;
    if (mapped) {
      if (IsWow6432Node(sorted[i].second)) continue;
      Resolved child;
      KeyPath path = key.path;
      path.push_back(sorted[i].second);
      // Drops native keys that the 32-bit view does not show. A key Bar found only directly under
      // SOFTWARE is looked for as Wow6432Node\Bar, is not there, and is left out, while a shared
      // key resolves and stays.
      if (!Resolve(key.root, path, true, child)) continue;
    }
    key.subkeys.push_back(sorted[i].second);
  }
}

void OfflineRegistry::ListValues(OpenKey& key) {
  if (key.valuesListed) return;
  key.valuesListed = true;
  std::vector<std::u16string> seen;
  for (const Layer& layer : key.resolved.layers) {
    for (const Hive::ValueEntry& entry : layer.hive->Values(layer.node)) {
      const std::u16string folded = FoldName(entry.name);
      if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
      seen.push_back(folded);
      // Only the place of the value is kept, and Values reads the data at each call. A name seen
      // in an earlier layer hides the same name in later ones, whatever its case.
      key.values.push_back({entry.name, {layer.hive, entry.value}});
    }
    if (layer.hive->ValuesUnreadable(layer.node)) key.valuesIncomplete = true;
  }
}

std::optional<std::vector<std::u16string>> OfflineRegistry::Subkeys(uintptr_t key, bool* incomplete) {
  std::lock_guard<std::mutex> lock(mutex_);
  OpenKey* open = Find(key);
  // No result means an unknown handle; a key without subkeys gives an empty list.
  if (open == nullptr) return std::nullopt;
  ListSubkeys(*open);
  if (incomplete != nullptr) *incomplete = open->subkeysIncomplete;
  return open->subkeys;
}

std::optional<std::vector<OfflineRegistry::ListedValue>> OfflineRegistry::Values(uintptr_t key, bool* incomplete) {
  std::lock_guard<std::mutex> lock(mutex_);
  OpenKey* open = Find(key);
  if (open == nullptr) return std::nullopt;
  ListValues(*open);
  if (incomplete != nullptr) *incomplete = open->valuesIncomplete;
  std::vector<ListedValue> values;
  values.reserve(open->values.size());
  for (const auto& [name, where] : open->values) {
    ListedValue listed{name, RegistryValue{}};
    // A value whose data cannot be read stays in the list with its name and no content, so the
    // caller can tell it from one that does not exist.
    if (!where.first->Read(where.second, &listed.value->type, &listed.value->data)) listed.value.reset();
    values.push_back(std::move(listed));
  }
  return values;
}

// Joins the folded physical paths of the layers with '|'. Two handles that reach the same keys
// through different links, views or spellings get the same text, and a merged class key names both
// its user and its machine place.
std::optional<std::u16string> OfflineRegistry::Identity(uintptr_t key) {
  std::lock_guard<std::mutex> lock(mutex_);
  OpenKey* open = Find(key);
  if (open == nullptr) return std::nullopt;
  std::u16string identity;
  if (open->resolved.machineRoot) identity = u"\\REGISTRY\\MACHINE";
  for (const Layer& layer : open->resolved.layers) {
    if (!identity.empty()) identity += u'|';
    identity += Upper(layer.physical);
  }
  return identity;
}

// --- Direct reads ----------------------------------------------------------------

std::optional<RegistryValue> OfflineRegistry::ReadValue(RegistryRoot root, std::u16string_view path,
                                                        std::u16string_view valueName, bool view32) {
  std::lock_guard<std::mutex> lock(mutex_);
  Resolved resolved;
  // Without a handle or an error code, an absent value and an unreadable one both come back as
  // nothing. On a 32-bit image view32 is ignored, as there is one view.
  if (!Resolve(root, SplitKeyPath(path), view32 && is64Bit_, resolved)) return std::nullopt;
  for (const Layer& layer : resolved.layers) {
    const Hive::ValueEntry* entry = layer.hive->FindValue(layer.node, valueName);
    if (entry == nullptr) continue;
    RegistryValue value;
    if (layer.hive->Read(entry->value, &value.type, &value.data)) return value;
  }
  return std::nullopt;
}

std::vector<NamedValue> OfflineRegistry::ReadValues(RegistryRoot root, std::u16string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<NamedValue> out;
  Resolved resolved;
  if (!Resolve(root, SplitKeyPath(path), false, resolved)) return out;
  std::vector<std::u16string> seen;
  for (const Layer& layer : resolved.layers) {
    for (const Hive::ValueEntry& entry : layer.hive->Values(layer.node)) {
      const std::u16string folded = FoldName(entry.name);
      if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
      // Noted before the read, so a user's value that cannot be read still hides the machine's and
      // the name is missing from the result. ReadValue differs: it goes on to the next layer.
      seen.push_back(folded);
      NamedValue named{entry.name, {}};
      if (layer.hive->Read(entry.value, &named.value.type, &named.value.data)) {
        out.push_back(std::move(named));
      }
    }
  }
  return out;
}

std::vector<std::u16string> OfflineRegistry::SubkeyNames(RegistryRoot root, std::u16string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A record that never enters open_, so there is no handle to close. It uses the native view, in
  // which ListSubkeys does no filtering and shows Wow6432Node like any other key.
  OpenKey record(root, SplitKeyPath(path), false);
  if (!Resolve(root, record.path, false, record.resolved)) return {};
  ListSubkeys(record);
  return record.subkeys;
}

}  // namespace offline
