// The files of a folder, and of its subfolders when asked, for the places
// that are folders (shortcuts, task definitions). Only reads: nothing is
// opened but the listings.
#pragma once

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

// Calls onFile for each file (not folder) in `folder`, in the order the
// system lists them; with `recursive`, also below it, except in the folders
// of `skip` (compared without ASCII case, as full paths) and in links.
// A folder that does not exist is no error: it is counted in none of the
// counts and has no files.
void WalkFolder(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts);

}  // namespace host
