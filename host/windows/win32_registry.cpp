#include "win32_registry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "value_formats.h"

namespace host {
namespace {

// Registry key names are documented to have at most 255 characters and value
// names 16383, but the registry itself accepts longer ones (Wine takes a key
// name of 256), so the buffers start at what the key reports and grow when the
// registry answers "more data", up to the longest name any registry call can
// carry (a UNICODE_STRING of 65534 bytes).
constexpr DWORD kFirstNameBuffer = 256;
constexpr DWORD kLongestName = 32767;
constexpr DWORD kFirstDataBuffer = 1024;
constexpr DWORD kLargestFirstDataBuffer = 64 * 1024;
// Asking again because a value grew between two calls is a race with a writer;
// after this many tries the value is counted as unreadable.
constexpr int kReadAttempts = 4;
// Without a count from RegQueryInfoKey, an enumeration that fails this many
// entries in a row is taken as broken as a whole.
constexpr DWORD kFailuresInARow = 64;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::wstring TextFromData(const std::vector<BYTE>& data, DWORD size) {
  const size_t chars = size / sizeof(wchar_t);
  std::wstring text(chars, L'\0');
  if (chars) std::memcpy(&text[0], data.data(), chars * sizeof(wchar_t));
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

// What RegQueryInfoKeyW tells about a key, as buffer sizes to start with.
struct KeyInfo {
  bool known = false;
  DWORD subkeys = 0;
  DWORD values = 0;
  DWORD nameBuffer = kFirstNameBuffer;  // characters, NUL included
  DWORD valueNameBuffer = kFirstNameBuffer;
  DWORD dataBuffer = kFirstDataBuffer;
};

KeyInfo QueryKeyInfo(HKEY key, Win32RegistryCalls& calls) {
  KeyInfo info;
  DWORD subkeys = 0, maxSubkey = 0, values = 0, maxValueName = 0, maxData = 0;
  ++calls.queryInfo;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxValueName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
    return info;
  }
  info.known = true;
  info.subkeys = subkeys;
  info.values = values;
  info.nameBuffer = std::min(std::max(maxSubkey + 1, kFirstNameBuffer), kLongestName + 1);
  info.valueNameBuffer = std::min(std::max(maxValueName + 1, kFirstNameBuffer), kLongestName + 1);
  // Larger data is read into a buffer grown for that one value, and only
  // when it is a string.
  info.dataBuffer = std::min(std::max(maxData, kFirstDataBuffer), kLargestFirstDataBuffer);
  return info;
}

// Doubles a name buffer after "more data"; false once it is as long as any
// name can be.
bool GrowName(std::vector<wchar_t>& name) {
  if (name.size() > kLongestName) return false;
  name.resize(std::min<size_t>(name.size() * 2, kLongestName + 1));
  return true;
}

// Counts a failure at `index` in a row of them and says whether the
// enumeration stops there (then cut, when the key gave no count). It goes on
// with the next entry while the key said it has more, or, when it did not
// say, while failures do not follow each other without end (a key deleted
// under the walk fails at every index).
bool StopsAfterFailure(const KeyInfo& info, DWORD index, DWORD total, DWORD& failuresInARow, ReadProblems& problems) {
  ++failuresInARow;
  const bool goOn = info.known ? index + 1 < total : failuresInARow < kFailuresInARow;
  if (!goOn) problems.enumerationCut = !info.known;
  return !goOn;
}

// One value by enumeration index: its name, type and data size without the
// data, the name buffer grown as needed.
LSTATUS EnumValueHeader(HKEY key, DWORD index, std::vector<wchar_t>& name, DWORD& nameLength, DWORD& type,
                        DWORD& size, Win32RegistryCalls& calls) {
  for (;;) {
    nameLength = static_cast<DWORD>(name.size());
    size = 0;
    ++calls.enumValue;
    const LSTATUS status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &size);
    if (status != ERROR_MORE_DATA || !GrowName(name)) return status;
  }
}

HKEY Handle(KeyHandle key) { return reinterpret_cast<HKEY>(key); }

REGSAM ViewFlag(ViewKind view) {
  switch (view) {
    case ViewKind::Native: return 0;
    case ViewKind::Bit32: return KEY_WOW64_32KEY;
    case ViewKind::Bit64: return KEY_WOW64_64KEY;
  }
  return 0;
}

}  // namespace

KeyHandle Win32Registry::Root(RootKey root) {
  switch (root) {
    case RootKey::LocalMachine: return reinterpret_cast<KeyHandle>(HKEY_LOCAL_MACHINE);
    case RootKey::CurrentUser: return reinterpret_cast<KeyHandle>(HKEY_CURRENT_USER);
    case RootKey::ClassesRoot: return reinterpret_cast<KeyHandle>(HKEY_CLASSES_ROOT);
  }
  return reinterpret_cast<KeyHandle>(HKEY_LOCAL_MACHINE);
}

OpenStatus Win32Registry::Open(KeyHandle parent, const std::wstring& subkey, ViewKind view, KeyHandle& key) {
  HKEY opened = nullptr;
  ++calls_.openKey;
  const LSTATUS status = RegOpenKeyExW(Handle(parent), subkey.c_str(), 0, KEY_READ | ViewFlag(view), &opened);
  if (status != ERROR_SUCCESS) ++calls_.openKeyFailed;
  key = status == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(opened) : 0;
  if (status == ERROR_SUCCESS) return OpenStatus::Opened;
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return OpenStatus::NotFound;
  if (status == ERROR_ACCESS_DENIED) return OpenStatus::AccessDenied;
  return OpenStatus::Failed;
}

void Win32Registry::Close(KeyHandle key) {
  if (key == 0) return;
  ++calls_.closeKey;
  RegCloseKey(Handle(key));
}

std::vector<std::wstring> Win32Registry::SubkeyNames(KeyHandle handle, ReadProblems& problems) {
  const HKEY key = Handle(handle);
  std::vector<std::wstring> names;
  const KeyInfo info = QueryKeyInfo(key, calls_);
  std::vector<wchar_t> name(info.nameBuffer);
  DWORD failuresInARow = 0;
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(name.size());
    ++calls_.enumKey;
    const LSTATUS status = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA && GrowName(name)) continue;
    if (status == ERROR_SUCCESS) {
      names.emplace_back(name.data(), length);
      failuresInARow = 0;
      ++index;
      continue;
    }
    ++problems.subkeysUnreadable;
    if (StopsAfterFailure(info, index, info.subkeys, failuresInARow, problems)) break;
    ++index;
  }
  return names;
}

std::vector<StringValue> Win32Registry::StringValues(KeyHandle handle, ReadProblems& problems) {
  const HKEY key = Handle(handle);
  std::vector<StringValue> values;
  const KeyInfo info = QueryKeyInfo(key, calls_);
  std::vector<wchar_t> name(info.valueNameBuffer);
  std::vector<BYTE> data(info.dataBuffer);
  DWORD failuresInARow = 0;
  int attempts = 0;
  for (DWORD index = 0;;) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    ++calls_.enumValue;
    LSTATUS status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // The name or the data did not fit. Asking without the data says
      // which, and gives the type and size without reading anything large.
      status = EnumValueHeader(key, index, name, nameLength, type, size, calls_);
      if (status == ERROR_SUCCESS) {
        if (IsStringType(type) && size <= kMaxValueBytes && ++attempts < kReadAttempts) {
          data.resize(std::max<size_t>(size, data.size()));
          continue;  // the same index again, with room for its name and data
        }
        if (!IsStringType(type)) {
          ++problems.valuesNotText;
        } else if (size > kMaxValueBytes) {
          ++problems.valuesTooLarge;
        } else {
          ++problems.valuesUnreadable;  // it grows at every try: a writer races with the walk
        }
        attempts = 0;
        failuresInARow = 0;
        ++index;
        continue;
      }
    }
    attempts = 0;
    if (status == ERROR_SUCCESS) {
      if (IsStringType(type)) {
        values.push_back({std::wstring(name.data(), nameLength), TextFromData(data, size)});
      } else {
        ++problems.valuesNotText;
      }
      failuresInARow = 0;
      ++index;
      continue;
    }
    ++problems.valuesUnreadable;
    if (StopsAfterFailure(info, index, info.values, failuresInARow, problems)) break;
    ++index;
  }
  return values;
}

std::vector<std::wstring> Win32Registry::ValueNames(KeyHandle handle, ReadProblems& problems) {
  const HKEY key = Handle(handle);
  std::vector<std::wstring> names;
  const KeyInfo info = QueryKeyInfo(key, calls_);
  std::vector<wchar_t> name(info.valueNameBuffer);
  DWORD failuresInARow = 0;
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = 0, type = 0, size = 0;
    const LSTATUS status = EnumValueHeader(key, index, name, nameLength, type, size, calls_);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) {
      names.emplace_back(name.data(), nameLength);
      failuresInARow = 0;
      continue;
    }
    ++problems.valuesUnreadable;
    if (StopsAfterFailure(info, index, info.values, failuresInARow, problems)) break;
  }
  return names;
}

namespace {

// One value's data when its type is one of `wanted` (REG_SZ and
// REG_EXPAND_SZ, or REG_MULTI_SZ), type and size asked first when the first
// buffer is too small, so that a value too large is never read.
ReadStatus ReadTyped(HKEY key, const std::wstring& name, bool (*wanted)(DWORD), std::vector<BYTE>& data, DWORD& size,
                     Win32RegistryCalls& calls) {
  data.assign(kFirstDataBuffer, 0);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD type = 0;
    size = static_cast<DWORD>(data.size());
    ++calls.queryValue;
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      ++calls.queryValue;
      status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
      if (status == ERROR_SUCCESS) {
        if (!wanted(type)) return ReadStatus::NotText;
        if (size > kMaxValueBytes) return ReadStatus::TooLarge;
        data.resize(std::max<size_t>(size, data.size()));
        continue;
      }
    }
    if (status == ERROR_FILE_NOT_FOUND) return ReadStatus::Absent;
    if (status != ERROR_SUCCESS) return ReadStatus::Unreadable;
    if (!wanted(type)) return ReadStatus::NotText;
    return ReadStatus::Read;
  }
  return ReadStatus::Unreadable;
}

bool IsMultiStringType(DWORD type) { return type == REG_MULTI_SZ; }

}  // namespace

ReadStatus Win32Registry::ReadString(KeyHandle handle, const std::wstring& name, std::wstring& text) {
  std::vector<BYTE> data;
  DWORD size = 0;
  const ReadStatus status = ReadTyped(Handle(handle), name, IsStringType, data, size, calls_);
  if (status == ReadStatus::Read) text = TextFromData(data, size);
  return status;
}

ReadStatus Win32Registry::ReadMultiString(KeyHandle handle, const std::wstring& name, std::vector<std::wstring>& items) {
  std::vector<BYTE> data;
  DWORD size = 0;
  const ReadStatus status = ReadTyped(Handle(handle), name, IsMultiStringType, data, size, calls_);
  if (status != ReadStatus::Read) return status;
  std::wstring units(size / sizeof(wchar_t), L'\0');
  if (!units.empty()) std::memcpy(&units[0], data.data(), units.size() * sizeof(wchar_t));
  items = MultiStringItems(units);
  return status;
}

std::wstring Win32Registry::Identity(KeyHandle key) {
  // NtQueryKey with KeyNameInformation (3) gives the full name; it is looked
  // up at run time as ntdll offers no import library entry for it here.
  using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  static const NtQueryKeyFn query = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC fn = ntdll ? GetProcAddress(ntdll, "NtQueryKey") : nullptr;
    return reinterpret_cast<NtQueryKeyFn>(reinterpret_cast<void*>(fn));
  }();
  if (!query) return std::wstring();
  constexpr int kKeyNameInformation = 3;
  std::vector<BYTE> buffer(1024);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ULONG needed = 0;
    ++calls_.queryName;
    const LONG status = query(Handle(key), kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status >= 0) {
      ULONG length = 0;  // KEY_NAME_INFORMATION: ULONG NameLength (bytes), then the name.
      std::memcpy(&length, buffer.data(), sizeof length);
      if (length > buffer.size() - sizeof length) return std::wstring();
      std::wstring name(length / sizeof(wchar_t), L'\0');
      if (!name.empty()) std::memcpy(&name[0], buffer.data() + sizeof length, name.size() * sizeof(wchar_t));
      return base::ToUpperAscii(name);
    }
    if (needed <= buffer.size()) return std::wstring();
    buffer.resize(needed);
  }
  return std::wstring();
}

}  // namespace host
