#include "shortcut_link.h"

#include "text.h"

namespace host {
namespace {

std::wstring Extension(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring_view name = path.substr(slash == std::wstring_view::npos ? 0 : slash + 1);
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring() : ToLowerAscii(name.substr(dot));
}

bool NamesProgram(std::wstring_view path) {
  const std::wstring extension = Extension(path);
  for (const wchar_t* program : {L".exe", L".com", L".bat", L".cmd", L".pif", L".scr"}) {
    if (extension == program) return true;
  }
  return false;
}

}  // namespace

bool HoldsReplacementMark(std::wstring_view path) {
  const bool prefixed = path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0;
  return path.find(L'?', prefixed ? 4 : 0) != std::wstring_view::npos;
}

Reference ShortcutReference(const ShortcutLink& link) {
  if (link.target != ShortcutLink::Target::FileSystem || TrimBlanks(link.path).empty()) {
    return {std::wstring(), ReferenceKind::NotJudged, {}};
  }
  if (HoldsReplacementMark(link.path)) return {link.path, ReferenceKind::NotJudged, {}};
  const std::wstring_view arguments = TrimBlanks(link.arguments);
  if (!NamesProgram(link.path) || arguments.empty()) return {link.path, ReferenceKind::File, {}};
  const bool blank = link.path.find_first_of(L" \t") != std::wstring::npos;
  return {(blank ? L"\"" + link.path + L"\"" : link.path) + L" " + std::wstring(arguments), ReferenceKind::CommandLine,
          {}};
}

FolderItemRole ItemRole(ShortcutFolderKind folder, std::wstring_view fileName) {
  const std::wstring name = ToLowerAscii(fileName);
  if (name == L"desktop.ini") return FolderItemRole::Ignored;
  if (Extension(name) == L".lnk") return FolderItemRole::Shortcut;
  return folder == ShortcutFolderKind::Startup ? FolderItemRole::SelfReference : FolderItemRole::Ignored;
}

void ListShortcutItems(const ShortcutFolder& folder, const std::vector<std::wstring>& otherFolders,
                       const FolderLister& list, const std::function<void(const ShortcutItem&)>& onItem,
                       FolderWalkCounts& counts) {
  const bool recursive = folder.kind != ShortcutFolderKind::Desktop;
  list(folder.path, recursive, otherFolders,
       [&](const FolderFile& file) {
         // Startup\Acme\Acme.lnk is the Start Menu's Programs\Startup\Acme.
         const bool below = file.relative.find(L'\\') != std::wstring::npos;
         const ShortcutFolderKind kind =
             folder.kind == ShortcutFolderKind::Startup && below ? ShortcutFolderKind::StartMenu : folder.kind;
         const FolderItemRole role = ItemRole(kind, file.name);
         if (role != FolderItemRole::Ignored) onItem({file.path, file.relative, role});
       },
       counts);
}

}  // namespace host
