#include "folder_walk_win.h"

#include <windows.h>

#include "text.h"

namespace host {
namespace {

// Folder paths past MAX_PATH are listed through the \\?\ form, which the
// listing functions accept for a full drive path.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring ListingPattern(const std::wstring& folder) {
  std::wstring pattern = Join(folder, L"*");
  if (pattern.size() >= MAX_PATH && folder.size() >= 3 && folder[1] == L':' && folder[2] == L'\\') {
    pattern = L"\\\\?\\" + pattern;
  }
  return pattern;
}

std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

class Walker {
 public:
  Walker(bool recursive, const std::vector<std::wstring>& skip, const std::function<void(const FolderFile&)>& onFile,
         FolderWalkCounts& counts)
      : recursive_(recursive), onFile_(onFile), counts_(counts) {
    for (const std::wstring& folder : skip) skip_.push_back(ToLowerAscii(WithoutTrailingSlash(folder)));
  }

  void Walk(const std::wstring& folder, const std::wstring& relative, int depth) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(ListingPattern(folder).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
      if (error == ERROR_ACCESS_DENIED) {
        ++counts_.foldersDenied;
      } else {
        ++counts_.foldersUnreadable;
      }
      return;
    }
    ++counts_.foldersRead;
    std::vector<std::wstring> subfolders;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = Join(folder, name);
      const std::wstring below = relative.empty() ? name : relative + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!recursive_) continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || depth + 1 > kMaxFolderDepth) {
          ++counts_.foldersNotEntered;
          continue;
        }
        if (IsSkipped(path)) continue;
        subfolders.push_back(name);
        continue;
      }
      onFile_({path, below, name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Below only once this folder's listing is closed, so that at most one
    // listing handle is open at a time.
    for (const std::wstring& name : subfolders) {
      Walk(Join(folder, name), relative.empty() ? name : relative + L"\\" + name, depth + 1);
    }
  }

 private:
  bool IsSkipped(const std::wstring& path) const {
    const std::wstring lower = ToLowerAscii(path);
    for (const std::wstring& skipped : skip_) {
      if (lower == skipped) return true;
    }
    return false;
  }

  bool recursive_;
  std::vector<std::wstring> skip_;
  const std::function<void(const FolderFile&)>& onFile_;
  FolderWalkCounts& counts_;
};

}  // namespace

void WalkFolder(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts) {
  Walker(recursive, skip, onFile, counts).Walk(WithoutTrailingSlash(folder), std::wstring(), 0);
}

}  // namespace host
