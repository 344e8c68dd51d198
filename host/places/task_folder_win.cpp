#include "task_folder_win.h"

#include <windows.h>

#include <string>

namespace host {
namespace {

// An open file handle, closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

std::wstring ErrorText(const wchar_t* what, DWORD error) {
  return std::wstring(what) + L" failed, error " + std::to_wstring(error);
}

}  // namespace

FileRead ReadFileBytes(const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return FileRead::Denied;
    problem = ErrorText(L"opening", error);
    return FileRead::Unreadable;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) {
    problem = ErrorText(L"asking the size", GetLastError());
    return FileRead::Unreadable;
  }
  if (size.QuadPart > static_cast<LONGLONG>(maxBytes)) return FileRead::TooLarge;
  // One byte more than the size said, to see a file that grew meanwhile.
  bytes.resize(static_cast<size_t>(size.QuadPart) + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    DWORD chunk = 0;
    if (!ReadFile(file.Get(), &bytes[got], static_cast<DWORD>(bytes.size() - got), &chunk, nullptr)) {
      problem = ErrorText(L"reading", GetLastError());
      return FileRead::Unreadable;
    }
    if (chunk == 0) break;
    got += chunk;
  }
  if (got > maxBytes) return FileRead::TooLarge;
  bytes.resize(got);
  return FileRead::Read;
}

std::wstring NativeTasksFolder(bool wow64) {
  wchar_t buffer[MAX_PATH];
  if (wow64) {
    const UINT n = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return std::wstring(buffer, n) + L"\\Sysnative\\Tasks";
  }
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return std::wstring(buffer, n) + L"\\Tasks";
}

void ReadTaskFolder(const std::wstring& folder, const std::function<void(const TaskFile&)>& onTask,
                    FolderWalkCounts& counts) {
  ReadTaskFiles(folder, WalkFolder, ReadFileBytes, onTask, counts);
}

}  // namespace host
