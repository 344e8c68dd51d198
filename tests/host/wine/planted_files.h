// Files that a test of the host program plants under a folder of its own and
// removes again, folders and all (first leftovers of an earlier run that
// failed, then its own at the end).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

inline void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

// Every file and folder made through Plant is removed by the destructor,
// also the ones outside `root` (a file in the system folder).
class PlantedFiles {
 public:
  PlantedFiles() = default;
  PlantedFiles(const PlantedFiles&) = delete;
  PlantedFiles& operator=(const PlantedFiles&) = delete;
  ~PlantedFiles() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) RemoveTree(*it);
  }

  // A file with a few bytes, its missing folders made first. Leftovers at
  // the path are removed before. False when it cannot be made.
  bool Plant(const std::wstring& path) {
    RemoveTree(path);
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
      const std::wstring folder = path.substr(0, slash);
      if (CreateDirectoryW(folder.c_str(), nullptr)) made_.push_back(folder);
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, "MZ", 2, &written, nullptr);
    CloseHandle(h);
    made_.push_back(path);
    return true;
  }

  // A folder to remove at the end whatever is in it (leftovers removed now).
  void Own(const std::wstring& folder) {
    RemoveTree(folder);
    made_.insert(made_.begin(), folder);
  }

 private:
  std::vector<std::wstring> made_;
};

inline std::wstring TempFolderPath(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  std::wstring path(temp, n);
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path + L"\\" + name;
}

inline std::wstring WindowsFolderPath() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetSystemWindowsDirectoryW(buffer, MAX_PATH));
}

inline std::wstring SystemFolderPath() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
}

inline bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The folder where 64-bit programs find their system files, as this 32-bit
// process reaches it: Sysnative under WOW64, the system folder otherwise.
inline std::wstring NativeSystemFolderPath() {
  return RunsUnderWow64() ? WindowsFolderPath() + L"\\Sysnative" : SystemFolderPath();
}

}  // namespace host
