// The files of the scan's folder places (place_files.h) as this process sees
// them: the known folders from the shell, the listings and reads of the file
// system, shortcuts through the shell's own shortcut object (with COM set up
// on this thread at the first shortcut, for as long as the object lives).
#pragma once

#include <memory>

#include "place_files.h"

namespace host {

class ComApartment;

class Win32PlaceFiles : public PlaceFiles {
 public:
  // wow64: whether this process runs under WOW64, where the native Tasks
  // folder is reached through Sysnative.
  explicit Win32PlaceFiles(bool wow64);
  ~Win32PlaceFiles() override;

  std::vector<ShortcutFolder> ShortcutFolders() override;
  std::wstring TasksFolder() override;
  void ListFiles(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                 const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts) override;
  FileRead ReadBytes(const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem) override;
  ShortcutLink ReadShortcut(const std::wstring& file) override;

 private:
  bool wow64_;
  std::unique_ptr<ComApartment> com_;
};

}  // namespace host
