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

// ListShortcutItems over this machine's folders (WalkFolder).
void ListShortcutFolder(const ShortcutFolder& folder, const std::vector<std::wstring>& otherFolders,
                        const std::function<void(const ShortcutItem&)>& onItem, FolderWalkCounts& counts);

}  // namespace host
