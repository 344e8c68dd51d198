#include "registry_walk.h"

#include <cstring>

namespace host {
namespace {

// Registry key names have at most 255 characters; value names 16383.
constexpr DWORD kMaxKeyName = 256;
constexpr DWORD kMaxValueName = 16384;
// A value larger than this is no reference to a file; reading stops there
// rather than growing the buffer without end.
constexpr size_t kMaxValueData = 16 * 1024 * 1024;

// The buffer size to try after ERROR_MORE_DATA: what the registry asked for,
// or twice the current size when it did not say. False past the limit.
bool Grow(std::vector<BYTE>& data, DWORD asked) {
  const size_t next = asked > data.size() ? asked : data.size() * 2;
  if (next > kMaxValueData) return false;
  data.resize(next);
  return true;
}

std::wstring TextFromData(const std::vector<BYTE>& data, DWORD size) {
  const size_t chars = size / sizeof(wchar_t);
  std::wstring text(chars, L'\0');
  if (chars) std::memcpy(&text[0], data.data(), chars * sizeof(wchar_t));
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  if (this != &other) {
    Reset();
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

void RegKey::Reset() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

OpenStatus OpenKey(HKEY parent, const std::wstring& subkey, REGSAM viewFlag, RegKey& key) {
  HKEY opened = nullptr;
  const LSTATUS status = RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_READ | viewFlag, &opened);
  key = RegKey(status == ERROR_SUCCESS ? opened : nullptr);
  if (status == ERROR_SUCCESS) return OpenStatus::Opened;
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return OpenStatus::NotFound;
  if (status == ERROR_ACCESS_DENIED) return OpenStatus::AccessDenied;
  return OpenStatus::Failed;
}

std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  wchar_t name[kMaxKeyName];
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxKeyName;
    const LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

std::vector<StringValue> StringValues(HKEY key) {
  std::vector<StringValue> values;
  std::vector<wchar_t> name(kMaxValueName);
  std::vector<BYTE> data(1024);
  for (DWORD index = 0;;) {
    DWORD nameLength = kMaxValueName;
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      // The data did not fit: try the same index again with room for it,
      // or pass over a value too large to be a reference.
      if (!Grow(data, size)) ++index;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    if (IsStringType(type)) values.push_back({std::wstring(name.data(), nameLength), TextFromData(data, size)});
    ++index;
  }
  return values;
}

std::vector<std::wstring> ValueNames(HKEY key) {
  std::vector<std::wstring> names;
  std::vector<wchar_t> name(kMaxValueName);
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = kMaxValueName;
    const LSTATUS status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name.data(), nameLength);
  }
  return names;
}

bool ReadString(HKEY key, const std::wstring& name, std::wstring& text) {
  std::vector<BYTE> data(1024);
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      if (!Grow(data, size)) return false;
      continue;
    }
    if (status != ERROR_SUCCESS || !IsStringType(type)) return false;
    text = TextFromData(data, size);
    return true;
  }
}

std::wstring KernelKeyName(HKEY key) {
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
    const LONG status = query(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status >= 0) {
      ULONG length = 0;  // KEY_NAME_INFORMATION: ULONG NameLength (bytes), then the name.
      std::memcpy(&length, buffer.data(), sizeof length);
      if (length > buffer.size() - sizeof length) return std::wstring();
      std::wstring name(length / sizeof(wchar_t), L'\0');
      if (!name.empty()) std::memcpy(&name[0], buffer.data() + sizeof length, name.size() * sizeof(wchar_t));
      for (wchar_t& c : name) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
      }
      return name;
    }
    if (needed <= buffer.size()) return std::wstring();
    buffer.resize(needed);
  }
  return std::wstring();
}

}  // namespace host
