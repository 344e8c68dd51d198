// The files of the places that are folders (shortcuts, scheduled tasks), as
// the scan reads them: one small interface, read only, like the registry's
// (registry.h), so that which files are references and what each holds is the
// same portable code whatever answers it (places/shortcut_link.h,
// places/task_definition.h). refcheck.exe answers it with the shell and the
// file system of this process (windows/win32_place_files.h).
//
// Nothing here creates, changes or deletes a file. Every failure is an answer
// (a status, a count), never an exception.
#pragma once

#include <string>
#include <vector>

#include "folder_walk.h"
#include "shortcut_link.h"

namespace host {

class PlaceFiles {
 public:
  virtual ~PlaceFiles() = default;

  // The Startup folders, the Start Menu and the Desktop, each for all users
  // and then the current user, those this machine has (a folder that is not
  // there is left out).
  virtual std::vector<ShortcutFolder> ShortcutFolders() = 0;

  // The Task Scheduler's Tasks folder as this machine's native service keeps
  // it, in a form ListFiles and ReadBytes take; empty when there is none.
  virtual std::wstring TasksFolder() = 0;

  // FolderLister's contract (folder_walk.h).
  virtual void ListFiles(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                         const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts) = 0;

  // FileReader's contract (folder_walk.h).
  virtual FileRead ReadBytes(const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem) = 0;

  // A shortcut's stored target (ShortcutLink), never resolved: the shortcut
  // is loaded and read, nothing searched for, nothing saved.
  virtual ShortcutLink ReadShortcut(const std::wstring& file) = 0;
};

}  // namespace host
