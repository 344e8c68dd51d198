// The files of a folder, and of its subfolders when asked, for the places
// that are folders (shortcuts, task definitions). Only reads: nothing is
// opened but the listings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "folder_walk.h"

namespace host {

// Calls onFile for each file (not folder) in `folder`, in the order the
// system lists them; with `recursive`, also below it, except in the folders
// of `skip` (compared without ASCII case, as full paths) and in links.
// A folder that does not exist is no error: it is counted in none of the
// counts and has no files.
void WalkFolder(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts);

}  // namespace host
