// The platform seam answered by the real Windows functions.
//
// Each function passes its arguments straight on; the only work here is the
// char16_t/wchar_t cast (both are UTF-16 code units on Windows), the run-time
// lookups of the functions the library must not import, and turning every
// failure into the negative answer documented in platform.h.
#include <shlwapi.h>
#include <windows.h>
#include <wininet.h>

#include "platform/fault_guard_win.h"
#include "platform/platform.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");
static_assert(platform::kMaxPath == MAX_PATH, "the seam's path length is the system's");

namespace platform {
namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

HKEY Key(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

// kLocalMachine is HKEY_LOCAL_MACHINE's value (0x80000002), a predefined
// handle that the registry functions accept as it stands.
static_assert(kInvalidFileAttributes == INVALID_FILE_ATTRIBUTES, "same failure value");
static_assert(kFileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY, "same directory bit");
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
                  kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorInvalidName == ERROR_INVALID_NAME,
              "the system's error codes");

using SfcIsFileProtectedFn = BOOL(WINAPI*)(HANDLE, LPCWSTR);
using GetSystemWow64DirectoryFn = UINT(WINAPI*)(LPWSTR, UINT);

// Loads a DLL from the system directory by its full path. A bare name would
// go through the DLL search order, which starts with the host's own folder
// and may include the current one: a planted sfc.dll there would run inside
// the host.
HMODULE LoadSystemLibrary(const wchar_t* fileName) {
  wchar_t path[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  size_t length = n;
  if (path[length - 1] != L'\\') path[length++] = L'\\';
  for (const wchar_t* c = fileName; *c != L'\0'; ++c) {
    if (length + 1 >= MAX_PATH) return nullptr;
    path[length++] = *c;
  }
  path[length] = L'\0';
  return LoadLibraryW(path);
}

}  // namespace

uint32_t GetFileAttributes(const char16_t* path, long* error) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path));
  *error = attributes == INVALID_FILE_ATTRIBUTES ? static_cast<long>(::GetLastError()) : 0;
  return attributes;
}

uint32_t ExpandEnvironmentStrings(const char16_t* text, char16_t* buffer, uint32_t size) {
  return ::ExpandEnvironmentStringsW(Wide(text), Wide(buffer), size);
}

uint32_t GetLogicalDriveStrings(uint32_t length, char16_t* buffer) {
  return ::GetLogicalDriveStringsW(length, Wide(buffer));
}

uint32_t GetSystemDirectory(char16_t* buffer, uint32_t size) {
  return ::GetSystemDirectoryW(Wide(buffer), size);
}

uint32_t GetWindowsDirectory(char16_t* buffer, uint32_t size) {
  return ::GetSystemWindowsDirectoryW(Wide(buffer), size);
}

bool GetEnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size, uint32_t* length) {
  // 0 means "not defined" only with ERROR_ENVVAR_NOT_FOUND: a defined empty
  // variable also gives 0. Too small a buffer gives the size with the NUL.
  SetLastError(ERROR_SUCCESS);
  const DWORD n = ::GetEnvironmentVariableW(Wide(name), Wide(buffer), size);
  if (n == 0) {
    if (GetLastError() != ERROR_SUCCESS) return false;
    *length = 0;
    return true;
  }
  *length = n < size ? n : n - 1;
  return true;
}

bool IsRemoteDrive(const char16_t* root) { return ::GetDriveTypeW(Wide(root)) == DRIVE_REMOTE; }

uint32_t GetSystemWow64Directory(char16_t* buffer, uint32_t size) {
  // Looked up on each call: it runs once per process (at load), and kernel32
  // is always loaded, so GetModuleHandleW cannot miss it.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return 0;
  auto fn = reinterpret_cast<GetSystemWow64DirectoryFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "GetSystemWow64DirectoryW")));
  if (fn == nullptr) return 0;
  return fn(Wide(buffer), size);
}

uint32_t SearchPath(const char16_t* fileName, const char16_t* defaultExtension,
                    uint32_t bufferLength, char16_t* buffer) {
  return ::SearchPathW(nullptr, Wide(fileName), Wide(defaultExtension), bufferLength, Wide(buffer),
                       nullptr);
}

bool PathFileExists(const char16_t* path) { return ::PathFileExistsW(Wide(path)) != FALSE; }

bool PathIsFileSpec(const char16_t* text) { return ::PathIsFileSpecW(Wide(text)) != FALSE; }

bool PathIsNetworkPath(const char16_t* text) { return ::PathIsNetworkPathW(Wide(text)) != FALSE; }

const char16_t* PathGetArgs(const char16_t* text) {
  const wchar_t* args = ::PathGetArgsW(Wide(text));
  return reinterpret_cast<const char16_t*>(args);
}

bool PathFindOnPath(char16_t* buffer) { return ::PathFindOnPathW(Wide(buffer), nullptr) != FALSE; }

bool PathSearchAndQualify(const char16_t* text, char16_t* buffer, uint32_t size) {
  return ::PathSearchAndQualifyW(Wide(text), Wide(buffer), size) != FALSE;
}

// sfc.dll is loaded for each question and freed after it (MinGW ships no
// import library for it, and a static import would take it from the DLL
// search order). The library so holds no reference to it between calls,
// and unloading the library leaves nothing of sfc.dll behind: a reference
// kept for later questions could only be given back in DllMain, where
// FreeLibrary must not be called. While the host or another module has
// sfc.dll loaded, the load only counts a reference; otherwise each question
// maps and unmaps it, which costs more than the question (a host that asks
// about many missing files may keep sfc.dll loaded itself, as refcheck.exe
// does). The question comes only before a file is called missing.
bool SfcIsFileProtected(const char16_t* path) {
  HMODULE sfc = LoadSystemLibrary(L"sfc.dll");
  if (sfc == nullptr) return false;
  auto fn = reinterpret_cast<SfcIsFileProtectedFn>(
      reinterpret_cast<void*>(GetProcAddress(sfc, "SfcIsFileProtected")));
  const bool listed = fn != nullptr && fn(nullptr, Wide(path)) != FALSE;
  FreeLibrary(sfc);
  return listed;
}

long RegOpenKeyEx(RegistryKey root, const char16_t* subKey, uint32_t access, RegistryKey* key) {
  HKEY opened = nullptr;
  LONG status = ::RegOpenKeyExW(Key(root), Wide(subKey), 0, access, &opened);
  *key = (status == ERROR_SUCCESS) ? reinterpret_cast<RegistryKey>(opened) : 0;
  return status;
}

long RegQueryValueEx(RegistryKey key, const char16_t* valueName, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  DWORD valueType = 0;
  DWORD byteCount = (size != nullptr) ? *size : 0;
  LONG status = ::RegQueryValueExW(Key(key), Wide(valueName), nullptr, &valueType, data,
                                   size != nullptr ? &byteCount : nullptr);
  if (type != nullptr) *type = valueType;
  if (size != nullptr) *size = byteCount;
  return status;
}

void RegCloseKey(RegistryKey key) {
  if (key != 0) ::RegCloseKey(Key(key));
}

bool QueryWow64Process(bool* isWow64) {
  HMODULE kernel = GetModuleHandleA("kernel32");
  if (kernel == nullptr) return false;
  auto fn = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  if (fn == nullptr) return false;
  BOOL flag = *isWow64 ? TRUE : FALSE;
  BOOL succeeded = FALSE;
  if (CallCatchingFaults(fn, GetCurrentProcess(), &flag, &succeeded)) {
    // The call faulted: the flag is taken with whatever value it holds.
    *isWow64 = flag != FALSE;
    return true;
  }
  if (!succeeded) return false;
  *isWow64 = flag != FALSE;
  return true;
}

bool GetInternetConnectedState(uint32_t* flags) {
  DWORD state = 0;
  BOOL connected = ::InternetGetConnectedState(&state, 0);
  *flags = state;
  return connected != FALSE;
}

}  // namespace platform
