#include "shortcut_folders_win.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace host {
namespace {

// The known folder's path without creating or checking it; empty when the
// system has no such folder for this user.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::wstring out = SUCCEEDED(hr) && path ? path : L"";
  CoTaskMemFree(path);
  return out;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::vector<ShortcutFolder> KnownShortcutFolders() {
  const struct {
    ShortcutFolderKind kind;
    bool allUsers;
    const KNOWNFOLDERID* id;
  } kFolders[] = {
      {ShortcutFolderKind::Startup, true, &FOLDERID_CommonStartup},
      {ShortcutFolderKind::Startup, false, &FOLDERID_Startup},
      {ShortcutFolderKind::StartMenu, true, &FOLDERID_CommonStartMenu},
      {ShortcutFolderKind::StartMenu, false, &FOLDERID_StartMenu},
      {ShortcutFolderKind::Desktop, true, &FOLDERID_PublicDesktop},
      {ShortcutFolderKind::Desktop, false, &FOLDERID_Desktop},
  };
  std::vector<ShortcutFolder> out;
  for (const auto& folder : kFolders) {
    std::wstring path = KnownFolderPath(*folder.id);
    if (!path.empty() && IsFolder(path)) out.push_back({folder.kind, folder.allUsers, std::move(path)});
  }
  return out;
}

void ListShortcutFolder(const ShortcutFolder& folder, const std::vector<std::wstring>& otherFolders,
                        const std::function<void(const ShortcutItem&)>& onItem, FolderWalkCounts& counts) {
  ListShortcutItems(folder, otherFolders, WalkFolder, onItem, counts);
}

}  // namespace host
