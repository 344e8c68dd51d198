#include "image_place_files.h"

#include <algorithm>

#include "platform/platform_offline.h"
#include "image_registry.h"
#include "shell_link_file.h"
#include "text.h"

namespace image {
namespace {

constexpr const wchar_t* kExplorer = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
// A shortcut is a few kilobytes; one larger than this is not read.
constexpr size_t kMaxShortcutBytes = 1024 * 1024;

std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring FromUtf8Problem(const std::string& text) { return host::FromUtf8(text); }

}  // namespace

std::vector<host::ShortcutFolder> ImagePlaceFiles::ShortcutFolders() {
  const struct {
    host::ShortcutFolderKind kind;
    bool allUsers;
    const wchar_t* value;
    const wchar_t* byDefault;
  } kFolders[] = {
      {host::ShortcutFolderKind::Startup, true, L"Common Startup",
       L"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {host::ShortcutFolderKind::Startup, false, L"Startup", L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {host::ShortcutFolderKind::StartMenu, true, L"Common Start Menu", L"%ProgramData%\\Microsoft\\Windows\\Start Menu"},
      {host::ShortcutFolderKind::StartMenu, false, L"Start Menu", L"%APPDATA%\\Microsoft\\Windows\\Start Menu"},
      {host::ShortcutFolderKind::Desktop, true, L"Common Desktop", L"%PUBLIC%\\Desktop"},
      {host::ShortcutFolderKind::Desktop, false, L"Desktop", L"%USERPROFILE%\\Desktop"},
  };
  const auto image = offline::CurrentImage();
  std::vector<host::ShortcutFolder> out;
  if (!image) return out;
  for (const auto& folder : kFolders) {
    const host::KeyHandle root =
        registry_.Root(folder.allUsers ? host::RootKey::LocalMachine : host::RootKey::CurrentUser);
    std::wstring path;
    for (const wchar_t* key : {L"\\User Shell Folders", L"\\Shell Folders"}) {
      host::OpenKey opened(registry_);
      if (opened.Open(root, std::wstring(kExplorer) + key, host::ViewKind::Native) != host::OpenStatus::Opened) continue;
      std::wstring text;
      if (registry_.ReadString(opened.Get(), folder.value, text) == host::ReadStatus::Read &&
          !host::TrimBlanks(text).empty()) {
        path = text;
        break;
      }
    }
    if (path.empty()) path = folder.byDefault;
    path = WithoutTrailingSlash(files_.Expand(path));
    const std::u16string seamPath = ToSeamText(path);
    if (path.find(L'%') != std::wstring::npos || image->LeadsOutOfImage(seamPath.c_str())) continue;
    if (files_.Kind(path) != host::PathKind::Folder) continue;
    out.push_back({folder.kind, folder.allUsers, std::move(path)});
  }
  return out;
}

std::wstring ImagePlaceFiles::TasksFolder() {
  const auto image = offline::CurrentImage();
  if (!image) return std::wstring();
  if (image->Is64Bit()) return FromSeamText(image->WindowsFolder()) + L"\\Sysnative\\Tasks";
  return FromSeamText(image->SystemFolder()) + L"\\Tasks";
}

void ImagePlaceFiles::ListFiles(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                                const std::function<void(const host::FolderFile&)>& onFile,
                                host::FolderWalkCounts& counts) {
  const auto image = offline::CurrentImage();
  if (!image) return;
  std::vector<std::wstring> skipped;
  for (const std::wstring& path : skip) skipped.push_back(host::ToLowerAscii(WithoutTrailingSlash(path)));
  const std::function<void(const std::wstring&, const std::wstring&, int)> walk =
      [&](const std::wstring& at, const std::wstring& relative, int depth) {
        std::vector<offline::ImageFiles::Entry> entries;
        const std::u16string seamPath = ToSeamText(at);
        switch (image->ListFolder(seamPath.c_str(), entries)) {
          case offline::ImageFiles::ListResult::kListed: break;
          case offline::ImageFiles::ListResult::kNotThere: return;  // no error
          // What lies beyond a link out of the image is not known, so it is
          // not entered.
          case offline::ImageFiles::ListResult::kCannotSee: ++counts.foldersNotEntered; return;
          case offline::ImageFiles::ListResult::kUnreadable: ++counts.foldersUnreadable; return;
        }
        ++counts.foldersRead;
        std::vector<std::wstring> subfolders;
        for (const offline::ImageFiles::Entry& entry : entries) {
          const std::wstring name = FromSeamText(entry.name);
          const std::wstring path = Join(at, name);
          const std::wstring below = relative.empty() ? name : relative + L"\\" + name;
          switch (entry.kind) {
            case offline::ImageFiles::Entry::Kind::kFile:
              onFile({path, below, name, 0x20});
              break;
            case offline::ImageFiles::Entry::Kind::kFolder:
              if (!recursive) break;
              if (depth + 1 > host::kMaxFolderDepth) {
                ++counts.foldersNotEntered;
                break;
              }
              if (std::find(skipped.begin(), skipped.end(), host::ToLowerAscii(path)) == skipped.end()) {
                subfolders.push_back(name);
              }
              break;
            case offline::ImageFiles::Entry::Kind::kLinkedFolder:
              if (recursive) ++counts.foldersNotEntered;
              break;
            case offline::ImageFiles::Entry::Kind::kLinkOut:
              ++counts.foldersNotEntered;
              break;
          }
        }
        for (const std::wstring& name : subfolders) {
          walk(Join(at, name), relative.empty() ? name : relative + L"\\" + name, depth + 1);
        }
      };
  walk(WithoutTrailingSlash(folder), std::wstring(), 0);
}

host::FileRead ImagePlaceFiles::ReadBytes(const std::wstring& path, size_t maxBytes, std::string& bytes,
                                          std::wstring& problem) {
  const auto image = offline::CurrentImage();
  if (!image) {
    problem = L"no image";
    return host::FileRead::Unreadable;
  }
  std::string why;
  const std::u16string seamPath = ToSeamText(path);
  switch (image->ReadFile(seamPath.c_str(), maxBytes, bytes, why)) {
    case offline::Image::ReadResult::kRead: return host::FileRead::Read;
    case offline::Image::ReadResult::kTooLarge: return host::FileRead::TooLarge;
    case offline::Image::ReadResult::kNotThere: problem = L"not in the image"; break;
    case offline::Image::ReadResult::kOutside: problem = L"it leads out of the image"; break;
    case offline::Image::ReadResult::kFailed: problem = FromUtf8Problem(why); break;
  }
  return host::FileRead::Unreadable;
}

host::ShortcutLink ImagePlaceFiles::ReadShortcut(const std::wstring& file) {
  host::ShortcutLink link;
  std::string bytes;
  std::wstring problem;
  switch (ReadBytes(file, kMaxShortcutBytes, bytes, problem)) {
    case host::FileRead::Read: break;
    case host::FileRead::TooLarge: link.error = L"larger than a shortcut can be (over 1 MiB)"; return link;
    case host::FileRead::Denied: link.error = L"reading it was refused"; return link;
    case host::FileRead::Unreadable: link.error = L"reading it failed: " + problem; return link;
  }
  const auto image = offline::CurrentImage();
  const bool wine = image && image->Registry().ReadAsWine();
  return host::ShortcutFromShellLink(bytes, wine ? host::EnvironmentBlock::Ignored : host::EnvironmentBlock::Used);
}

}  // namespace image
