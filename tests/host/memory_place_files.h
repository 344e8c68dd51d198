// The files of the folder places (place_files.h) answered from memory, for
// the host's portable tests: shortcut folders, the shortcuts in them by path,
// and other files (task definitions, a Startup folder's programs) by path with
// their bytes. A folder's files are the paths below it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "place_files.h"
#include "text.h"

namespace host {

class MemoryPlaceFiles : public PlaceFiles {
 public:
  std::vector<ShortcutFolder> folders;
  std::map<std::wstring, ShortcutLink> shortcuts;  // by path
  std::map<std::wstring, std::string> files;       // by path
  std::wstring tasksFolder;
  std::vector<std::wstring> deniedFolders;  // listing them is refused

  std::vector<ShortcutFolder> ShortcutFolders() override { return folders; }
  std::wstring TasksFolder() override { return tasksFolder; }

  void ListFiles(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                 const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts) override {
    for (const std::wstring& denied : deniedFolders) {
      if (ToLowerAscii(denied) == ToLowerAscii(folder)) {
        ++counts.foldersDenied;
        return;
      }
    }
    ++counts.foldersRead;
    std::vector<std::wstring> paths;
    for (const auto& entry : shortcuts) paths.push_back(entry.first);
    for (const auto& entry : files) paths.push_back(entry.first);
    const std::wstring prefix = ToLowerAscii(folder) + L"\\";
    for (const std::wstring& path : paths) {
      const std::wstring lower = ToLowerAscii(path);
      if (lower.compare(0, prefix.size(), prefix) != 0) continue;
      const std::wstring relative = path.substr(prefix.size());
      const size_t slash = relative.rfind(L'\\');
      if (slash != std::wstring::npos && !recursive) continue;
      bool skipped = false;
      for (const std::wstring& other : skip) {
        const std::wstring below = ToLowerAscii(other) + L"\\";
        skipped = skipped || (below.size() > prefix.size() && lower.compare(0, below.size(), below) == 0);
      }
      if (skipped) continue;
      onFile({path, relative, slash == std::wstring::npos ? relative : relative.substr(slash + 1), 0});
    }
  }

  FileRead ReadBytes(const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem) override {
    const auto found = files.find(path);
    if (found == files.end()) {
      problem = L"no such file";
      return FileRead::Unreadable;
    }
    if (found->second.size() > maxBytes) return FileRead::TooLarge;
    bytes = found->second;
    return FileRead::Read;
  }

  ShortcutLink ReadShortcut(const std::wstring& file) override {
    const auto found = shortcuts.find(file);
    if (found != shortcuts.end()) return found->second;
    ShortcutLink link;
    link.error = L"not a shortcut";
    return link;
  }
};

}  // namespace host
