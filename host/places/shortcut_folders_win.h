// The folders where shortcuts that start or offer programs live, and the
// items of each that a scan judges.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "folder_walk_win.h"
#include "shortcut_link.h"

namespace host {

// The Startup folders, the Start Menu and the Desktop, each for all users
// and for the current user, in that order, as SHGetKnownFolderPath gives them
// (never created: a folder this machine does not have is left out).
std::vector<ShortcutFolder> KnownShortcutFolders();

// The items of `folder` that are references (ItemRole): the Start Menu with
// its subfolders but without the Startup folders below it, which are read
// as folders of their own (`otherFolders`: every folder of the scan); the
// Startup folders and the Desktop without subfolders.
void ListShortcutFolder(const ShortcutFolder& folder, const std::vector<std::wstring>& otherFolders,
                        const std::function<void(const ShortcutItem&)>& onItem, FolderWalkCounts& counts);

}  // namespace host
