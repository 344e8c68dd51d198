// The seam's registry walk (platform.h) answered by the real Windows calls.
//
// A file of its own: the DLL never enumerates keys, and as a member of the
// static core library this object is linked only into programs that call
// these, so refcheck.dll does not import RegEnumKeyExW or RegEnumValueW.
#include <windows.h>

// After the system headers, so that their name macros are undone.
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

HKEY Key(RegistryKey key) { return reinterpret_cast<HKEY>(key); }
wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

// kClassesRoot and kCurrentUser are HKEY_CLASSES_ROOT's and
// HKEY_CURRENT_USER's values (0x80000000, 0x80000001), predefined handles
// the registry functions accept as they stand (a cast from a number is no
// constant expression, so this is not asserted).
static_assert(kKeyRead == KEY_READ && kKeyWow64_32Key == KEY_WOW64_32KEY &&
                  kKeyWow64_64Key == KEY_WOW64_64KEY,
              "same access bits");
static_assert(kErrorNoMoreItems == ERROR_NO_MORE_ITEMS, "same error code");

// NtQueryKey with KeyNameInformation (3) gives a key's full name in the
// kernel's namespace. It is looked up at run time: MinGW's ntdll import
// library does not offer it.
using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
constexpr int kKeyNameInformation = 3;

NtQueryKeyFn LookUpNtQueryKey() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  FARPROC fn = ntdll != nullptr ? GetProcAddress(ntdll, "NtQueryKey") : nullptr;
  return reinterpret_cast<NtQueryKeyFn>(reinterpret_cast<void*>(fn));
}

}  // namespace

long RegEnumKeyEx(RegistryKey key, uint32_t index, char16_t* name, uint32_t* nameLength) {
  DWORD length = *nameLength;
  const LONG status =
      ::RegEnumKeyExW(Key(key), index, Wide(name), &length, nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) *nameLength = length;
  return status;
}

long RegEnumValue(RegistryKey key, uint32_t index, char16_t* name, uint32_t* nameLength,
                  uint32_t* type, uint8_t* data, uint32_t* size) {
  DWORD length = *nameLength;
  DWORD valueType = 0;
  DWORD byteCount = size != nullptr ? *size : 0;
  const LONG status = ::RegEnumValueW(Key(key), index, Wide(name), &length, nullptr, &valueType,
                                      data, size != nullptr ? &byteCount : nullptr);
  if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    if (status == ERROR_SUCCESS) *nameLength = length;
    if (type != nullptr) *type = valueType;
    if (size != nullptr) *size = byteCount;
  }
  return status;
}

long QueryRegistryKeyIdentity(RegistryKey key, char16_t* buffer, uint32_t* length) {
  static const NtQueryKeyFn query = LookUpNtQueryKey();
  if (query == nullptr) return ERROR_NOT_SUPPORTED;
  // KEY_NAME_INFORMATION: a ULONG byte count, then the name (not terminated).
  std::vector<BYTE> info(1024);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(Key(key), kKeyNameInformation, info.data(),
                              static_cast<ULONG>(info.size()), &needed);
    if (status >= 0) {
      ULONG bytes = 0;
      std::memcpy(&bytes, info.data(), sizeof bytes);
      if (bytes > info.size() - sizeof bytes) return ERROR_INVALID_DATA;
      const uint32_t chars = bytes / sizeof(wchar_t);
      if (chars + 1 > *length) {
        *length = chars + 1;
        return ERROR_MORE_DATA;
      }
      std::memcpy(buffer, info.data() + sizeof bytes, chars * sizeof(wchar_t));
      for (uint32_t i = 0; i < chars; ++i) {
        if (buffer[i] >= u'a' && buffer[i] <= u'z') buffer[i] = static_cast<char16_t>(buffer[i] - 32);
      }
      buffer[chars] = u'\0';
      *length = chars;
      return ERROR_SUCCESS;
    }
    // STATUS_BUFFER_OVERFLOW or STATUS_BUFFER_TOO_SMALL: `needed` says how much.
    if (needed <= info.size()) return ERROR_INVALID_DATA;
    info.resize(needed);
  }
  return ERROR_INVALID_DATA;
}

}  // namespace platform
