#include "pathcheck/program_lookup.h"

#include <vector>

#include "pathcheck/file_probe.h"
#include "pathcheck/split_path.h"
#include "probes/probes.h"

namespace pathcheck {

namespace {

// Far beyond any path, and small enough that the buffer's size in bytes
// stays within 32 bits and the string type's int lengths.
constexpr uint32_t kMaxValueBuffer = 0x10000000u;

bool IsStringType(uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// Reads the value into `text` and its type into `*typeRead`; leaves `text`
// empty when it is missing, of another type or malformed.
void ReadStringValue(platform::RegistryKey key, const CString& valueName, CString& text,
                     uint32_t* typeRead) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (platform::RegQueryValueEx(key, valueName.c_str(), &type, nullptr, &size) !=
          platform::kErrorSuccess ||
      !IsStringType(type)) {
    return;
  }
  // The size is in bytes; taking it as a count of characters leaves room to
  // spare, and a buffer of at least MAX_PATH characters holds any path.
  const uint32_t capacity = size > platform::kMaxPath ? size : platform::kMaxPath;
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
  *typeRead = type;
  text = value;
  if (!text.IsEmpty()) {
    text.TrimRight();
    text.TrimLeft();
  }
}

bool ReadWithAccess(platform::RegistryKey root, const CString& keyPath, const CString& valueName,
                    CString& text, uint32_t firstAccess, uint32_t retryAccess,
                    uint32_t* type) {
  text.Empty();
  *type = 0;
  platform::UniqueRegistryKey key;
  long status = platform::RegOpenKeyEx(root, keyPath.c_str(), firstAccess, key.Put());
  // A process that may not write the key (not elevated) still reads it.
  if (status == platform::kErrorAccessDenied) {
    status = platform::RegOpenKeyEx(root, keyPath.c_str(), retryAccess, key.Put());
  }
  if (status != platform::kErrorSuccess || key.Get() == 0) return false;
  ReadStringValue(key.Get(), valueName, text, type);
  return true;
}

// No path is longer than this, so a longer expansion names nothing.
constexpr uint32_t kLongestPath = 32767;
constexpr uint32_t kExpansionFirstTry = 1024;

// The text with its environment variables expanded, or the text itself when
// the expansion fails or comes out longer than any path.
CString ExpandValue(const CString& text) {
  std::vector<char16_t> buffer(kExpansionFirstTry, u'\0');
  uint32_t needed = platform::ExpandEnvironmentStrings(text.c_str(), buffer.data(),
                                                       kExpansionFirstTry);
  if (needed > kExpansionFirstTry && needed <= kLongestPath + 1) {
    buffer.assign(needed, u'\0');
    needed = platform::ExpandEnvironmentStrings(text.c_str(), buffer.data(), needed);
  }
  // The count includes the terminating NUL.
  if (needed == 0 || needed > buffer.size()) return text;
  buffer.back() = u'\0';
  return CString(buffer.data());
}

// What a registration names, as Windows reads it when it starts the program:
// a REG_EXPAND_SZ value with its variables expanded
// (%ProgramFiles%\Acme\acme.exe), and without one pair of double quotes
// around the whole ("C:\Program Files\Acme\acme.exe"), which many installers
// write. Taken literally, either names no file, though the program is there.
CString RegisteredPath(CString text, uint32_t type) {
  if (type == platform::kRegExpandSz && text.Find(u'%') >= 0) {
    text = ExpandValue(text);
    text.Trim();
  }
  const int length = text.GetLength();
  if (length >= 2 && text.GetAt(0) == u'"' && text.GetAt(length - 1) == u'"') {
    text = text.Mid(1, length - 2);
  }
  return text;
}

}  // namespace

bool ReadRegistryString(platform::RegistryKey root, CString keyPath, CString valueName,
                        CString& text) {
  uint32_t type = 0;
  return ReadWithAccess(root, keyPath, valueName, text, kAccessReadWrite, kAccessRead, &type);
}

bool ReadRegistryString32(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text) {
  uint32_t type = 0;
  return ReadWithAccess(root, keyPath, valueName, text, kAccessReadWrite32, kAccessRead32, &type);
}

bool ReadRegistryString64(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text) {
  uint32_t type = 0;
  return ReadWithAccess(root, keyPath, valueName, text, kAccessReadWrite64, kAccessRead64, &type);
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

  // The access masks of ReadRegistryString, ReadRegistryString32 and
  // ReadRegistryString64, whose reads these are; the lookup also needs the
  // value's type.
  struct Attempt {
    uint32_t firstAccess;
    uint32_t retryAccess;
    const char16_t* valueName;
  };
  static const Attempt kNative[] = {{kAccessReadWrite, kAccessRead, u""},
                                    {kAccessReadWrite, kAccessRead, u"Path"}};
  // A 32-bit process sees its own registrations first, then the 64-bit ones.
  static const Attempt kWow64[] = {{kAccessReadWrite32, kAccessRead32, u""},
                                   {kAccessReadWrite32, kAccessRead32, u"Path"},
                                   {kAccessReadWrite64, kAccessRead64, u""},
                                   {kAccessReadWrite64, kAccessRead64, u"Path"}};
  const bool wow64 = probes::IsWow64();
  const Attempt* attempts = wow64 ? kWow64 : kNative;
  const int count = wow64 ? 4 : 2;

  for (int i = 0; i < count; ++i) {
    // "Path" is tested as one path, like the default value: a folder it names
    // counts, a list of folders names nothing. An empty text names nothing.
    uint32_t type = 0;
    if (!ReadWithAccess(platform::kLocalMachine, keyPath, CString(attempts[i].valueName), found,
                        attempts[i].firstAccess, attempts[i].retryAccess, &type)) {
      continue;
    }
    found = RegisteredPath(found, type);
    if (!found.IsEmpty() && FileExistsOrProtected(found.c_str())) {
      name = found;
      return true;
    }
  }
  return false;
}

}  // namespace pathcheck
