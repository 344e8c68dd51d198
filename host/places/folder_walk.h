// What a walk over a folder of files gives and counts, as plain data, for the
// places that are folders (shortcuts, task definitions). The walk itself asks
// the system (folder_walk_win.h); an offline machine can give the same.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

// What a walk could not read or chose not to enter. Nothing here ends it.
struct FolderWalkCounts {
  size_t foldersRead = 0;
  size_t foldersDenied = 0;      // listing refused to this user
  size_t foldersUnreadable = 0;  // listing failed for another reason
  // Subfolders not entered: links (junctions, symbolic links), which can lead
  // anywhere on the disk or round in a circle, and folders deeper than
  // kMaxFolderDepth.
  size_t foldersNotEntered = 0;
};

inline constexpr int kMaxFolderDepth = 32;

struct FolderFile {
  std::wstring path;      // the folder's path as given, then "\" and the names below it
  std::wstring relative;  // below the folder: "Sub\name.lnk"
  std::wstring name;
  unsigned long attributes = 0;
};

// Lists the files of `folder` (and below it, when recursive, but not in the
// folders of `skip` nor in links) as WalkFolder does (folder_walk_win.h): a
// folder that does not exist has no files and is no error.
using FolderLister = std::function<void(const std::wstring& folder, bool recursive,
                                        const std::vector<std::wstring>& skip,
                                        const std::function<void(const FolderFile&)>& onFile,
                                        FolderWalkCounts& counts)>;

// Reading one file whole, for reading only.
enum class FileRead {
  Read,
  TooLarge,    // larger than the most asked for: not read
  Denied,      // opening it refused to this user
  Unreadable,  // another failure; `problem` says which
};
using FileReader =
    std::function<FileRead(const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem)>;

}  // namespace host
