#include "pathcheck/program_lookup.h"

#include "boundary/probes.h"
#include "pathcheck/path_utils.h"
#include "pathcheck/split_path.h"

namespace pathcheck {

namespace {

// Closes the key on every way out.
class OpenRegistryKey {
 public:
  OpenRegistryKey() = default;
  OpenRegistryKey(const OpenRegistryKey&) = delete;
  OpenRegistryKey& operator=(const OpenRegistryKey&) = delete;
  ~OpenRegistryKey() {
    if (key_ != 0) platform::RegCloseKey(key_);
  }
  platform::RegistryKey* out() { return &key_; }
  platform::RegistryKey get() const { return key_; }

 private:
  platform::RegistryKey key_ = 0;
};

// Every value read goes through a buffer at least this many characters long.
constexpr uint32_t kMinValueBuffer = 260;
// Far beyond any path, and small enough that the buffer's size in bytes
// stays within 32 bits and the string type's int lengths.
constexpr uint32_t kMaxValueBuffer = 0x10000000u;

bool IsStringType(uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// Reads the value into `text`; leaves `text` empty when it is missing, of
// another type or malformed.
void ReadStringValue(platform::RegistryKey key, const CString& valueName, CString& text) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (platform::RegQueryValueEx(key, valueName.c_str(), &type, nullptr, &size) !=
          platform::kErrorSuccess ||
      !IsStringType(type)) {
    return;
  }
  // The size is in bytes; taking it as a count of characters leaves room to
  // spare, and a buffer of at least MAX_PATH characters holds any path.
  const uint32_t capacity = size > kMinValueBuffer ? size : kMinValueBuffer;
  if (capacity > kMaxValueBuffer) return;

  CString value;
  char16_t* buffer = value.GetBuffer(static_cast<int>(capacity));
  buffer[0] = u'\0';
  uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(char16_t));
  // The value may have changed since the size query: a larger value no longer
  // fits, a new type is refused.
  const long status = platform::RegQueryValueEx(key, valueName.c_str(), &type,
                                                reinterpret_cast<uint8_t*>(buffer), &bytes);
  const uint32_t chars = bytes / sizeof(char16_t);
  const bool ok = status == platform::kErrorSuccess && IsStringType(type) &&
                  bytes <= capacity * sizeof(char16_t) && bytes % sizeof(char16_t) == 0 &&
                  (bytes == 0 || buffer[chars - 1] == u'\0');
  // A value stored without its NUL is refused rather than read past its end.
  if (!ok || bytes == 0) buffer[0] = u'\0';
  buffer[capacity] = u'\0';
  value.ReleaseBuffer();
  if (!ok) return;
  text = value;
  if (!text.IsEmpty()) {
    text.TrimRight();
    text.TrimLeft();
  }
}

bool ReadWithAccess(platform::RegistryKey root, const CString& keyPath, const CString& valueName,
                    CString& text, uint32_t firstAccess, uint32_t retryAccess) {
  text.Empty();
  OpenRegistryKey key;
  long status = platform::RegOpenKeyEx(root, keyPath.c_str(), firstAccess, key.out());
  // A process that may not write the key (not elevated) still reads it.
  if (status == platform::kErrorAccessDenied) {
    status = platform::RegOpenKeyEx(root, keyPath.c_str(), retryAccess, key.out());
  }
  if (status != platform::kErrorSuccess || key.get() == 0) return false;
  ReadStringValue(key.get(), valueName, text);
  return true;
}

}  // namespace

bool ReadRegistryString(platform::RegistryKey root, CString keyPath, CString valueName,
                        CString& text) {
  return ReadWithAccess(root, keyPath, valueName, text, kAccessReadWrite, kAccessRead);
}

bool ReadRegistryString32(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text) {
  return ReadWithAccess(root, keyPath, valueName, text, kAccessReadWrite32, kAccessRead32);
}

bool ReadRegistryString64(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text) {
  return ReadWithAccess(root, keyPath, valueName, text, kAccessReadWrite64, kAccessRead64);
}

void AppendPathComponent(CString& folder, CString name) {
  if (folder.IsEmpty() || name.IsEmpty()) {
    folder += name;
    return;
  }
  // Only one leading backslash goes: "C:\a" + "\\b" gives "C:\a\\b".
  if (name[0] == u'\\') name.Delete(0, 1);
  if (folder[folder.GetLength() - 1] != u'\\') folder += u'\\';
  folder += name;
}

bool FindAppPath(CString& name) {
  CString keyPath(kAppPathsKey);
  CString found;

  // Registrations are by bare file name: C:\Tools\tool.exe is App Paths\tool.exe.
  // A name without a backslash is used as it stands, even "c:tool.exe".
  if (name.Find(u'\\') >= 0) {
    CSplitPath split(name.c_str());
    name = CString(split.fname) + split.ext;
    if (name.IsEmpty()) return true;  // "C:\dir\": no program to look up
  }
  AppendPathComponent(keyPath, name);

  using Reader = bool (*)(platform::RegistryKey, CString, CString, CString&);
  struct Attempt {
    Reader read;
    const char16_t* valueName;
  };
  static const Attempt kNative[] = {{ReadRegistryString, u""}, {ReadRegistryString, u"Path"}};
  // A 32-bit process sees its own registrations first, then the 64-bit ones.
  static const Attempt kWow64[] = {{ReadRegistryString32, u""},
                                   {ReadRegistryString32, u"Path"},
                                   {ReadRegistryString64, u""},
                                   {ReadRegistryString64, u"Path"}};
  const bool wow64 = boundary::IsWow64();
  const Attempt* attempts = wow64 ? kWow64 : kNative;
  const int count = wow64 ? 4 : 2;

  for (int i = 0; i < count; ++i) {
    // "Path" is tested as one path, like the default value: a folder it names
    // counts, a list of folders names nothing. An empty text names nothing.
    if (attempts[i].read(platform::kLocalMachine, keyPath, CString(attempts[i].valueName), found) &&
        !found.IsEmpty() && FileExistsOrProtected(found.c_str())) {
      name = found;
      return true;
    }
  }
  return false;
}

}  // namespace pathcheck
