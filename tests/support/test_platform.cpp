// The test platform: the functions of platform.h answered from the in-memory
// model described in test_platform.h.
#include "support/test_platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/wide_buffer.h"
#include "platform/windows_name_rules.h"

namespace test_platform {

namespace {

constexpr uint32_t kDeviceAttributes = kFileAttributeArchive;  // what Windows reports for NUL
constexpr platform::RegistryKey kFirstHandle = 0x1000;

using base::AsciiUpper;
using base::ToUpperAscii;

std::u16string Text(const char16_t* text) { return platform::TextOf(text); }

}  // namespace

std::u16string LowerASCII(std::u16string_view text) { return base::ToLowerAscii(text); }

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

const char* FnName(Fn fn) {
  switch (fn) {
    case Fn::kGetFileAttributes: return "GetFileAttributes";
    case Fn::kExpandEnvironmentStrings: return "ExpandEnvironmentStrings";
    case Fn::kGetLogicalDriveStrings: return "GetLogicalDriveStrings";
    case Fn::kGetSystemDirectory: return "GetSystemDirectory";
    case Fn::kGetWindowsDirectory: return "GetWindowsDirectory";
    case Fn::kGetEnvironmentVariable: return "GetEnvironmentVariable";
    case Fn::kIsRemoteDrive: return "IsRemoteDrive";
    case Fn::kGetSystemWow64Directory: return "GetSystemWow64Directory";
    case Fn::kSearchPath: return "SearchPath";
    case Fn::kPathFileExists: return "PathFileExists";
    case Fn::kPathIsFileSpec: return "PathIsFileSpec";
    case Fn::kPathIsNetworkPath: return "PathIsNetworkPath";
    case Fn::kPathGetArgs: return "PathGetArgs";
    case Fn::kPathFindOnPath: return "PathFindOnPath";
    case Fn::kPathSearchAndQualify: return "PathSearchAndQualify";
    case Fn::kSfcIsFileProtected: return "SfcIsFileProtected";
    case Fn::kRegOpenKeyEx: return "RegOpenKeyEx";
    case Fn::kRegQueryValueEx: return "RegQueryValueEx";
    case Fn::kRegCloseKey: return "RegCloseKey";
    case Fn::kQueryWow64Process: return "QueryWow64Process";
    case Fn::kGetInternetConnectedState: return "GetInternetConnectedState";
  }
  return "?";
}

// --- The model's state --------------------------------------------------------

struct RegistryValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct RegistryKeyData {
  std::map<std::u16string, RegistryValue> values;  // by lower-cased name
};

struct OpenKey {
  RegistryView view;
  std::u16string key;  // lower-cased
};

// A path as the model understands it.
struct ResolvedPath {
  std::u16string full;   // fully qualified, in the caller's letter case
  std::u16string key;    // `full` lower-cased: the entry's name in the model
  std::u16string last;   // the final component ("" for a root)
  std::u16string parent; // key of the folder holding it ("" for a root)
  bool validName = false;
  bool trailingSeparator = false;
};

struct Model::Impl {
  mutable std::mutex mutex;

  std::map<std::u16string, uint32_t> entries;  // key => attributes
  std::u16string currentDirectory = u"C:\\";
  std::u16string drives = u"C";
  std::u16string networkDrives;
  int failDriveStrings = 0;
  std::u16string systemDirectory = u"C:\\windows\\system32";
  std::u16string wow64SystemDirectory;
  std::vector<std::pair<std::u16string, std::u16string>> environment;
  std::vector<std::u16string> searchFolders;
  std::vector<std::u16string> protectedFiles;  // keys
  std::map<std::u16string, long> deniedPaths;  // keys, and the error asking fails with
  std::vector<std::u16string> caseSensitiveFolders;  // keys
  std::map<std::u16string, std::u16string> addedNames;  // key => last component as added
  std::map<std::u16string, std::u16string> shortNames;  // key of the short form => entry key
  std::vector<std::u16string> streams;                  // keys, "...\\name:stream"

  std::map<std::u16string, RegistryKeyData> registry[2];
  std::vector<std::pair<RegistryView, std::u16string>> deniedKeys;
  bool denyWrite = false;
  std::map<platform::RegistryKey, OpenKey> openKeys;
  platform::RegistryKey nextHandle = kFirstHandle;
  std::function<void(Model&)> queryHook;

  bool wow64 = false;
  Wow64Query wow64Query = Wow64Query::kAnswers;
  bool connectionResult = true;
  uint32_t connectionFlags = 0x02;

  std::vector<Call> calls;
  bool logCalls = true;

  void Log(Fn fn, std::u16string text = {}, std::u16string extra = {}, uint32_t number = 0) {
    if (!logCalls) return;
    calls.push_back(Call{fn, std::move(text), std::move(extra), number});
  }

  // Qualifies `path` the way the Windows path functions do (see the header).
  ResolvedPath Resolve(std::u16string_view input) const {
    ResolvedPath out;
    std::u16string path(input);
    for (char16_t& c : path) {
      if (c == u'/') c = u'\\';
    }
    if (path.compare(0, 4, u"\\\\?\\") == 0 || path.compare(0, 4, u"\\??\\") == 0) {
      path.erase(0, 4);
    }
    if (path.empty()) return out;
    out.trailingSeparator = path.back() == u'\\';

    std::u16string root;  // "C:\" or "\\"
    std::u16string rest;
    if (platform::BeginsWithDrive(path)) {
      root = std::u16string{AsciiUpper(path[0]), u':', u'\\'};
      if (path.size() >= 3 && path[2] == u'\\') {
        rest = path.substr(3);
      } else {
        // "X:name" is relative to the current folder of drive X; only the
        // model's current drive has a current folder other than its root.
        std::u16string base = AsciiUpper(currentDirectory[0]) == root[0] ? currentDirectory : root;
        rest = base.substr(3) + u"\\" + path.substr(2);
      }
    } else if (path.compare(0, 2, u"\\\\") == 0) {
      root = u"\\\\";
      rest = path.substr(2);
    } else if (path[0] == u'\\') {
      root = currentDirectory.substr(0, 3);
      rest = path.substr(1);
    } else {
      root = currentDirectory.substr(0, 3);
      rest = currentDirectory.substr(3) + u"\\" + path;
    }

    // The components are views into `rest`: a long text is resolved once
    // for every prefix of it, so this runs often and allocates little.
    // A folder's name on the way loses one trailing dot ("c:\windows.\x"
    // is c:\windows\x, "c:\windows..\x" is in the folder "windows."), and
    // keeps its trailing blanks.
    std::vector<std::u16string_view> parts;
    platform::AppendNames(rest, parts);
    // The final component loses trailing blanks and dots ("file.txt. " is
    // "file.txt"); a component that was only dots and blanks disappears.
    // After a final separator it is a name on the way, read above.
    if (!parts.empty() && !out.trailingSeparator) {
      parts.back() = platform::TrimLastName(parts.back());
      if (parts.back().empty()) parts.pop_back();
    }

    out.validName = true;
    for (const std::u16string_view part : parts) {
      if (platform::HoldsReservedCharacter(part)) out.validName = false;
    }
    if (root == u"\\\\" && parts.size() < 2) out.validName = false;  // no \\server\share

    size_t length = root.size();
    for (const std::u16string_view part : parts) length += part.size() + 1;
    out.full.reserve(length);
    out.full = root;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out.full += u'\\';
      out.full += parts[i];
    }
    out.key = LowerASCII(out.full);
    if (!parts.empty()) {
      out.last = std::u16string(parts.back());
      // The parent is the path without its last component (and without the
      // separator before it, unless what is left is the root).
      const size_t parentLength =
          parts.size() == 1 ? root.size() : out.key.size() - parts.back().size() - 1;
      out.parent = out.key.substr(0, parentLength);
    }
    return out;
  }

  bool DriveListed(char16_t letter) const {
    return drives.find(AsciiUpper(letter)) != std::u16string::npos;
  }

  bool IsFolder(const std::u16string& key) const {
    if (key.size() == 3 && key[1] == u':' && DriveListed(key[0])) return true;
    auto it = entries.find(key);
    return it != entries.end() && (it->second & platform::kFileAttributeDirectory) != 0;
  }

  // Whether a name on the way of `resolved` lies in a case-sensitive folder
  // and is written in another case than the entry's: 0 when none is, else
  // the error for the missing name (the last one, or a folder on the way).
  long HiddenByCase(const ResolvedPath& resolved) const {
    for (const std::u16string& folder : caseSensitiveFolders) {
      if (resolved.key.size() <= folder.size() + 1 || resolved.key.compare(0, folder.size(), folder) != 0 ||
          resolved.key[folder.size()] != u'\\') {
        continue;
      }
      const size_t start = folder.size() + 1;
      size_t end = resolved.key.find(u'\\', start);
      if (end == std::u16string::npos) end = resolved.key.size();
      const auto added = addedNames.find(resolved.key.substr(0, end));
      if (added == addedNames.end()) continue;  // not there in any case
      if (resolved.full.compare(start, end - start, added->second) == 0) continue;
      return end == resolved.key.size() ? platform::kErrorFileNotFound : platform::kErrorPathNotFound;
    }
    return 0;
  }

  // What GetFileAttributes answers for `path`, and why it fails.
  uint32_t Attributes(std::u16string_view path, long* error = nullptr) const {
    long ignored = 0;
    long& why = error != nullptr ? *error : ignored;
    why = 0;
    ResolvedPath resolved = Resolve(path);
    if (std::find(streams.begin(), streams.end(), resolved.key) != streams.end()) {
      const auto entry = entries.find(resolved.key.substr(0, resolved.key.rfind(u':')));
      if (entry != entries.end()) {
        const uint32_t attributes = entry->second & ~platform::kFileAttributeDirectory;
        return attributes != 0 ? attributes : kFileAttributeNormal;
      }
    }
    if (!resolved.validName) {
      why = platform::kErrorInvalidName;
      return platform::kInvalidFileAttributes;
    }
    if (const auto alias = shortNames.find(resolved.key); alias != shortNames.end()) {
      resolved.key = alias->second;
    }
    if (const auto denied = deniedPaths.find(resolved.key); denied != deniedPaths.end()) {
      why = denied->second;
      return platform::kInvalidFileAttributes;
    }
    if (resolved.last.empty()) {
      if (IsFolder(resolved.key)) return platform::kFileAttributeDirectory;
      why = platform::kErrorPathNotFound;
      return platform::kInvalidFileAttributes;
    }
    if (const long hidden = HiddenByCase(resolved); hidden != 0) {
      why = hidden;
      return platform::kInvalidFileAttributes;
    }
    auto it = entries.find(resolved.key);
    if (it != entries.end()) {
      bool folder = (it->second & platform::kFileAttributeDirectory) != 0;
      // "C:\app\app.exe\" names no file: only folders take a trailing separator.
      if (!resolved.trailingSeparator || folder) return it->second;
    } else if (platform::IsDosDeviceName(resolved.last) && IsFolder(resolved.parent) &&
               !resolved.trailingSeparator) {
      return kDeviceAttributes;
    }
    why = IsFolder(resolved.parent) && it == entries.end() ? platform::kErrorFileNotFound
                                                            : platform::kErrorPathNotFound;
    return platform::kInvalidFileAttributes;
  }

  bool Exists(std::u16string_view path) const {
    return Attributes(path) != platform::kInvalidFileAttributes;
  }

  // The full path of `name` in the first search folder holding it, or "".
  std::u16string Search(std::u16string_view name) const {
    for (const std::u16string& folder : searchFolders) {
      const std::u16string candidate = platform::InFolder(folder, name);
      if (Exists(candidate)) return Resolve(candidate).full;
    }
    return {};
  }

  void AddEntry(std::u16string_view path, uint32_t attributes) {
    ResolvedPath resolved = Resolve(path);
    if (resolved.full.empty()) return;
    entries[resolved.key] = attributes;
    addedNames[resolved.key] = resolved.last;
    // Parents become folders, up to the root ("c:\\" or "\\\\server").
    std::u16string parent = resolved.parent;
    while (!parent.empty()) {
      entries[parent] = platform::kFileAttributeDirectory;
      const bool driveRoot = parent.size() == 3 && parent[1] == u':';
      size_t cut = parent.rfind(u'\\');
      if (driveRoot || cut == std::u16string::npos || cut < 2) break;
      parent = (cut == 2 && parent[1] == u':') ? parent.substr(0, 3) : parent.substr(0, cut);
    }
  }

  const std::u16string* FindEnv(std::u16string_view name) const {
    std::u16string lower = LowerASCII(name);
    for (const auto& [key, value] : environment) {
      if (LowerASCII(key) == lower) return &value;
    }
    return nullptr;
  }

  RegistryView ViewFor(uint32_t access) const {
    if (!wow64) return RegistryView::k32;
    return (access & kKeyWow64_64Key) != 0 ? RegistryView::k64 : RegistryView::k32;
  }

  void Reset() {
    Impl fresh;
    entries = std::move(fresh.entries);
    addedNames = std::move(fresh.addedNames);
    currentDirectory = fresh.currentDirectory;
    drives = fresh.drives;
    networkDrives.clear();
    failDriveStrings = 0;
    systemDirectory = fresh.systemDirectory;
    wow64SystemDirectory.clear();
    environment.clear();
    searchFolders.clear();
    protectedFiles.clear();
    deniedPaths.clear();
    caseSensitiveFolders.clear();
    shortNames.clear();
    streams.clear();
    registry[0].clear();
    registry[1].clear();
    deniedKeys.clear();
    denyWrite = false;
    openKeys.clear();
    nextHandle = kFirstHandle;
    queryHook = nullptr;
    wow64 = false;
    wow64Query = Wow64Query::kAnswers;
    connectionResult = true;
    connectionFlags = 0x02;
    calls.clear();
    logCalls = true;
  }
};

// --- Model --------------------------------------------------------------------

Model::Model() : impl_(new Impl) {}
Model::~Model() { delete impl_; }

void Model::Reset() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Reset();
}

void Model::AddFile(std::u16string_view path, uint32_t attributes) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->AddEntry(path, attributes & ~platform::kFileAttributeDirectory);
}

void Model::AddFolder(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->AddEntry(path, platform::kFileAttributeDirectory);
}

void Model::Remove(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::u16string key = impl_->Resolve(path).key;
  std::u16string below = key + u"\\";
  for (auto it = impl_->entries.begin(); it != impl_->entries.end();) {
    if (it->first == key || it->first.compare(0, below.size(), below) == 0) {
      it = impl_->entries.erase(it);
    } else {
      ++it;
    }
  }
}

void Model::DenyFileQuery(std::u16string_view path, long error) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->deniedPaths[impl_->Resolve(path).key] = error;
}

void Model::SetCaseSensitiveFolder(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->caseSensitiveFolders.push_back(impl_->Resolve(path).key);
}

void Model::SetShortName(std::u16string_view path, std::u16string_view shortName) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const ResolvedPath resolved = impl_->Resolve(path);
  std::u16string alias = resolved.parent;
  if (alias.back() != u'\\') alias += u'\\';
  alias += LowerASCII(shortName);
  impl_->shortNames[alias] = resolved.key;
}

void Model::AddStream(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->streams.push_back(impl_->Resolve(path).key);
}

void Model::SetCurrentDirectory(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->currentDirectory = impl_->Resolve(path).full;
}

void Model::SetDrives(std::u16string_view letters) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->drives = ToUpperAscii(letters);
}

void Model::AddNetworkDrive(char16_t letter) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->drives += AsciiUpper(letter);
  impl_->networkDrives += AsciiUpper(letter);
}

void Model::FailLogicalDriveStrings(int times) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->failDriveStrings = times;
}

void Model::SetSystemDirectory(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->systemDirectory = std::u16string(path);
}

void Model::SetWow64SystemDirectory(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->wow64SystemDirectory = std::u16string(path);
}

void Model::SetEnv(std::u16string_view name, std::u16string_view value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::u16string lower = LowerASCII(name);
  for (auto& entry : impl_->environment) {
    if (LowerASCII(entry.first) == lower) {
      entry.second = std::u16string(value);
      return;
    }
  }
  impl_->environment.emplace_back(std::u16string(name), std::u16string(value));
}

void Model::AddSearchFolder(std::u16string_view folder) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->searchFolders.emplace_back(folder);
}

void Model::AddProtectedFile(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->protectedFiles.push_back(impl_->Resolve(path).key);
}

void Model::AddRegistryKey(RegistryView view, std::u16string_view key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::u16string lower = LowerASCII(key);
  auto& tree = impl_->registry[static_cast<int>(view)];
  tree[lower];
  for (size_t cut = lower.rfind(u'\\'); cut != std::u16string::npos && cut > 0;
       cut = lower.rfind(u'\\', cut - 1)) {
    tree[lower.substr(0, cut)];
  }
}

void Model::SetRegistryValue(RegistryView view, std::u16string_view key,
                             std::u16string_view valueName, uint32_t type,
                             std::vector<uint8_t> data) {
  AddRegistryKey(view, key);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  RegistryValue& value =
      impl_->registry[static_cast<int>(view)][LowerASCII(key)].values[LowerASCII(valueName)];
  value.type = type;
  value.data = std::move(data);
}

void Model::SetRegistryString(RegistryView view, std::u16string_view key,
                              std::u16string_view valueName, std::u16string_view text,
                              uint32_t type) {
  std::vector<uint8_t> data((text.size() + 1) * sizeof(char16_t), 0);
  if (!text.empty()) std::memcpy(data.data(), text.data(), text.size() * sizeof(char16_t));
  SetRegistryValue(view, key, valueName, type, std::move(data));
}

void Model::SetRegistryDword(RegistryView view, std::u16string_view key,
                             std::u16string_view valueName, uint32_t value) {
  std::vector<uint8_t> data(4);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
  SetRegistryValue(view, key, valueName, kRegDword, std::move(data));
}

void Model::DenyRegistryWriteAccess(bool deny) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->denyWrite = deny;
}

void Model::DenyRegistryKey(RegistryView view, std::u16string_view key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->deniedKeys.emplace_back(view, LowerASCII(key));
}

void Model::OnRegistryQuery(std::function<void(Model&)> hook) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->queryHook = std::move(hook);
}

void Model::SetWow64(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->wow64 = on;
}

void Model::SetWow64Query(Wow64Query behaviour) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->wow64Query = behaviour;
}

void Model::SetConnection(bool result, uint32_t flags) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->connectionResult = result;
  impl_->connectionFlags = flags;
}

int Model::Count(Fn fn) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<int>(std::count_if(impl_->calls.begin(), impl_->calls.end(),
                                        [fn](const Call& call) { return call.fn == fn; }));
}

std::vector<Call> Model::CallsTo(Fn fn) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<Call> out;
  for (const Call& call : impl_->calls) {
    if (call.fn == fn) out.push_back(call);
  }
  return out;
}

std::vector<Call> Model::Calls() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->calls;
}

void Model::ClearCalls() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->calls.clear();
}

void Model::SetCallLog(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->logCalls = on;
}

int Model::FileSystemCallCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  int n = 0;
  for (const Call& call : impl_->calls) {
    switch (call.fn) {
      case Fn::kGetFileAttributes:
      case Fn::kPathFileExists:
      case Fn::kPathFindOnPath:
      case Fn::kSearchPath:
      case Fn::kPathSearchAndQualify:
      case Fn::kSfcIsFileProtected:
      case Fn::kGetLogicalDriveStrings:
        ++n;
        break;
      default:
        break;
    }
  }
  return n;
}

int Model::OpenKeyCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<int>(impl_->openKeys.size());
}

Model& CurrentModel() {
  static Model model;
  return model;
}

Model& ResetModel() {
  Model& model = CurrentModel();
  model.Reset();
  return model;
}

}  // namespace test_platform

// --- The platform functions ------------------------------------------------------

namespace platform {

using test_platform::CurrentModel;
using test_platform::Fn;
using test_platform::Text;

namespace {

test_platform::Model::Impl& Locked(std::unique_lock<std::mutex>& lock) {
  test_platform::Model::Impl& impl = CurrentModel().impl();
  lock = std::unique_lock<std::mutex>(impl.mutex);
  return impl;
}

}  // namespace

uint32_t GetFileAttributes(const char16_t* path, long* error) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string text = Text(path);
  m.Log(Fn::kGetFileAttributes, text);
  return m.Attributes(text, error);
}

uint32_t ExpandEnvironmentStrings(const char16_t* text, char16_t* buffer, uint32_t size) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string in = Text(text);
  m.Log(Fn::kExpandEnvironmentStrings, in, {}, size);
  if (text == nullptr) return 0;
  const std::u16string out =
      ExpandVariables(in, [&m](std::u16string_view name) { return m.FindEnv(name); });
  const uint32_t needed = static_cast<uint32_t>(out.size() + 1);
  CopyOut(out, buffer, size);  // a buffer too small is left as it was
  return needed;
}

uint32_t GetLogicalDriveStrings(uint32_t length, char16_t* buffer) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kGetLogicalDriveStrings, {}, {}, length);
  if (m.failDriveStrings != 0) {
    if (m.failDriveStrings > 0) --m.failDriveStrings;
    return 0;
  }
  return AnswerDriveStrings(m.drives, length, buffer);
}

uint32_t GetSystemDirectory(char16_t* buffer, uint32_t size) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kGetSystemDirectory, {}, {}, size);
  return AnswerPath(m.systemDirectory, buffer, size);
}

uint32_t GetWindowsDirectory(char16_t* buffer, uint32_t size) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kGetWindowsDirectory, {}, {}, size);
  // The system directory's parent, as on Windows.
  const size_t slash = m.systemDirectory.find_last_of(u'\\');
  return slash == std::u16string::npos ? 0 : AnswerPath(m.systemDirectory.substr(0, slash), buffer, size);
}

bool GetEnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size, uint32_t* length) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  const std::u16string in = Text(name);
  m.Log(Fn::kGetEnvironmentVariable, in, {}, size);
  const std::u16string* value = name == nullptr ? nullptr : m.FindEnv(in);
  if (value == nullptr) return false;
  *length = static_cast<uint32_t>(value->size());
  if (value->size() < size) CopyOut(*value, buffer, size);
  return true;
}

bool IsRemoteDrive(const char16_t* root) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  const std::u16string in = Text(root);
  m.Log(Fn::kIsRemoteDrive, in);
  return BeginsWithDrive(in) && m.networkDrives.find(AsciiUpper(in[0])) != std::u16string::npos;
}

uint32_t GetSystemWow64Directory(char16_t* buffer, uint32_t size) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kGetSystemWow64Directory, {}, {}, size);
  return AnswerPath(m.wow64SystemDirectory, buffer, size);
}

uint32_t SearchPath(const char16_t* fileName, const char16_t* defaultExtension,
                    uint32_t bufferLength, char16_t* buffer) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  const std::u16string extension = Text(defaultExtension);
  m.Log(Fn::kSearchPath, Text(fileName), extension, bufferLength);
  if (fileName == nullptr || fileName[0] == u'\0') return 0;
  const std::u16string name = WithDefaultExtension(Text(fileName), extension);
  std::u16string found;
  if (IsSearchedForInFolders(name)) {
    found = m.Search(name);
  } else if (m.Exists(name)) {
    found = m.Resolve(name).full;
  }
  return AnswerPath(found, buffer, bufferLength);
}

bool PathFileExists(const char16_t* path) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string text = Text(path);
  m.Log(Fn::kPathFileExists, text);
  return path != nullptr && m.Exists(text);
}

bool PathIsFileSpec(const char16_t* text) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string in = Text(text);
  m.Log(Fn::kPathIsFileSpec, in);
  return text != nullptr && HoldsNoDriveOrBackslash(in);
}

bool PathIsNetworkPath(const char16_t* text) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string in = Text(text);
  m.Log(Fn::kPathIsNetworkPath, in);
  if (BeginsAsNetworkPath(in)) return true;
  return BeginsWithDrive(in) && m.networkDrives.find(AsciiUpper(in[0])) != std::u16string::npos;
}

const char16_t* PathGetArgs(const char16_t* text) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kPathGetArgs, Text(text));
  return text == nullptr ? nullptr : platform::ArgumentsOf(text);
}

bool PathFindOnPath(char16_t* buffer) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string name = Text(buffer);
  m.Log(Fn::kPathFindOnPath, name, {}, kPathSearchBufferLength);
  // Only a name without a drive or a backslash is searched for; a path
  // answers false.
  if (buffer == nullptr || name.empty() || !HoldsNoDriveOrBackslash(name)) return false;
  std::u16string found = m.Search(name);
  if (found.empty()) return false;
  return CopyOut(found, buffer, kPathSearchBufferLength);
}

bool PathSearchAndQualify(const char16_t* text, char16_t* buffer, uint32_t size) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string in = Text(text);
  m.Log(Fn::kPathSearchAndQualify, in, {}, size);
  if (text == nullptr || in.empty()) return false;
  // A name found by the search comes back as found; anything else is
  // qualified against the current directory without asking whether it exists.
  std::u16string found;
  if (IsSearchedForInFolders(in)) found = m.Search(in);
  if (found.empty()) found = m.Resolve(in).full;
  // A qualified path that does not fit: success, and the buffer as it was,
  // as Wine answers.
  CopyOut(found, buffer, size);
  return true;
}

bool SfcIsFileProtected(const char16_t* path) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string text = Text(path);
  m.Log(Fn::kSfcIsFileProtected, text);
  if (path == nullptr) return false;
  std::u16string key = m.Resolve(text).key;
  return std::find(m.protectedFiles.begin(), m.protectedFiles.end(), key) !=
         m.protectedFiles.end();
}

long RegOpenKeyEx(RegistryKey root, const char16_t* subKey, uint32_t access, RegistryKey* key) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  std::u16string path = Text(subKey);
  m.Log(Fn::kRegOpenKeyEx, path, {}, access);
  if (key != nullptr) *key = 0;
  if (key == nullptr) return test_platform::kErrorInvalidParameter;
  if (root != kLocalMachine) return test_platform::kErrorInvalidHandle;
  if ((access & test_platform::kKeyWow64_32Key) != 0 &&
      (access & test_platform::kKeyWow64_64Key) != 0) {
    return test_platform::kErrorInvalidParameter;
  }
  const test_platform::RegistryView view = m.ViewFor(access);
  std::u16string lower = test_platform::LowerASCII(path);
  while (!lower.empty() && lower.back() == u'\\') lower.pop_back();
  for (const auto& [deniedView, denied] : m.deniedKeys) {
    if (deniedView == view &&
        (lower == denied || lower.compare(0, denied.size() + 1, denied + u"\\") == 0)) {
      return kErrorAccessDenied;
    }
  }
  const auto& tree = m.registry[static_cast<int>(view)];
  if (!lower.empty() && tree.find(lower) == tree.end()) return kErrorFileNotFound;
  if (m.denyWrite && (access & test_platform::kKeyWriteBits) != 0) return kErrorAccessDenied;
  const RegistryKey handle = m.nextHandle;
  m.nextHandle += 4;
  m.openKeys[handle] = test_platform::OpenKey{view, lower};
  *key = handle;
  return kErrorSuccess;
}

long RegQueryValueEx(RegistryKey key, const char16_t* valueName, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  std::function<void(test_platform::Model&)> hook;
  long status = kErrorSuccess;
  {
    std::unique_lock<std::mutex> lock;
    auto& m = Locked(lock);
    std::u16string name = Text(valueName);
    m.Log(Fn::kRegQueryValueEx, name, data != nullptr ? u"data" : u"",
          size != nullptr ? *size : 0);
    hook = m.queryHook;
    auto open = m.openKeys.find(key);
    if (open == m.openKeys.end()) {
      status = test_platform::kErrorInvalidHandle;
    } else if (data != nullptr && size == nullptr) {
      status = test_platform::kErrorInvalidParameter;
    } else {
      const auto& tree = m.registry[static_cast<int>(open->second.view)];
      auto keyIt = tree.find(open->second.key);
      const test_platform::RegistryValue* value = nullptr;
      if (keyIt != tree.end()) {
        auto valueIt = keyIt->second.values.find(test_platform::LowerASCII(name));
        if (valueIt != keyIt->second.values.end()) value = &valueIt->second;
      }
      if (value == nullptr) {
        status = kErrorFileNotFound;
      } else {
        if (type != nullptr) *type = value->type;
        const uint32_t stored = static_cast<uint32_t>(value->data.size());
        if (data != nullptr) {
          if (*size < stored) {
            status = kErrorMoreData;
          } else if (stored != 0) {
            std::memcpy(data, value->data.data(), stored);
          }
        }
        if (size != nullptr) *size = stored;
      }
    }
  }
  if (hook) hook(CurrentModel());
  return status;
}

void RegCloseKey(RegistryKey key) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kRegCloseKey, {}, {}, static_cast<uint32_t>(key));
  m.openKeys.erase(key);
}

bool QueryWow64Process(bool* isWow64) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kQueryWow64Process);
  switch (m.wow64Query) {
    case test_platform::Wow64Query::kAnswers:
      *isWow64 = m.wow64;
      return true;
    case test_platform::Wow64Query::kFaults:
      return true;  // the flag stays as the caller set it
    case test_platform::Wow64Query::kMissing:
    case test_platform::Wow64Query::kFails:
      return false;
  }
  return false;
}

bool GetInternetConnectedState(uint32_t* flags) {
  std::unique_lock<std::mutex> lock;
  auto& m = Locked(lock);
  m.Log(Fn::kGetInternetConnectedState);
  *flags = m.connectionFlags;
  return m.connectionResult;
}

}  // namespace platform
