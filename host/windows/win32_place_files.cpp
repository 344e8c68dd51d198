#include "win32_place_files.h"

#include "folder_walk_win.h"
#include "shortcut_folders_win.h"
#include "shortcut_reader_win.h"
#include "task_folder_win.h"

namespace host {

Win32PlaceFiles::Win32PlaceFiles(bool wow64) : wow64_(wow64) {}

Win32PlaceFiles::~Win32PlaceFiles() = default;

std::vector<ShortcutFolder> Win32PlaceFiles::ShortcutFolders() {
  // The known folders come from the shell, which wants COM on the thread too.
  if (!com_) com_ = std::make_unique<ComApartment>();
  return KnownShortcutFolders();
}

std::wstring Win32PlaceFiles::TasksFolder() { return NativeTasksFolder(wow64_); }

void Win32PlaceFiles::ListFiles(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                                const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts) {
  WalkFolder(folder, recursive, skip, onFile, counts);
}

FileRead Win32PlaceFiles::ReadBytes(const std::wstring& path, size_t maxBytes, std::string& bytes,
                                    std::wstring& problem) {
  return ReadFileBytes(path, maxBytes, bytes, problem);
}

ShortcutLink Win32PlaceFiles::ReadShortcut(const std::wstring& file) {
  if (!com_) com_ = std::make_unique<ComApartment>();
  if (!com_->ok()) {
    ShortcutLink link;
    link.error = L"COM could not be set up on this thread";
    return link;
  }
  return host::ReadShortcut(file);
}

}  // namespace host
