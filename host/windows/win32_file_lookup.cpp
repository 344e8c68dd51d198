#include "win32_file_lookup.h"

#include <windows.h>

#include <vector>

namespace host {
namespace {

std::wstring Folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = get(buffer, MAX_PATH + 1);
  return (n == 0 || n > MAX_PATH) ? std::wstring() : std::wstring(buffer, n);
}

}  // namespace

PathKind Win32FileLookup::Kind(const std::wstring& path) const {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Nothing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool Win32FileLookup::IsNetworkDrive(const std::wstring& root) const {
  return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

std::wstring Win32FileLookup::Expand(const std::wstring& text) const {
  if (text.find(L'%') == std::wstring::npos) return text;
  std::vector<wchar_t> buffer(text.size() + 512);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return text;
    if (n <= buffer.size()) return std::wstring(buffer.data());
    buffer.resize(n);
  }
  return text;
}

std::optional<std::wstring> Win32FileLookup::Variable(const std::wstring& name) const {
  // The first call gives the size with the NUL (1 for a variable that is
  // defined and empty); the value may change in between, which the second
  // call's answer shows.
  const DWORD n = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  SetLastError(ERROR_SUCCESS);
  const DWORD got = GetEnvironmentVariableW(name.c_str(), &value[0], n);
  if (got >= n || (got == 0 && GetLastError() != ERROR_SUCCESS)) return std::nullopt;
  value.resize(got);
  return value;
}

std::wstring Win32FileLookup::SystemFolder() const { return Folder(GetSystemDirectoryW); }

std::wstring Win32FileLookup::WindowsFolder() const { return Folder(GetSystemWindowsDirectoryW); }

std::wstring Win32FileLookup::Wow64SystemFolder() const { return Folder(GetSystemWow64DirectoryW); }

}  // namespace host
