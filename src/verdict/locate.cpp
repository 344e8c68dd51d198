#include "verdict/locate.h"

#include "verdict/command_line.h"
#include "verdict/wide_text.h"

namespace verdict {
namespace {

bool Exists(const FileLookup& files, const std::wstring& path) { return files.Kind(path) != PathKind::Nothing; }

// Something is at the path that is not a folder.
bool IsExistingFile(const FileLookup& files, const std::wstring& path) {
  return files.Kind(path) == PathKind::File;
}

// "C:\..." : the only form of a full path the program looks at itself.
bool IsDriveRooted(std::wstring_view path) {
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

bool SeenWithExe(const FileLookup& files, const std::wstring& file, bool commandLine) {
  return commandLine && !HasExtension(file) && IsExistingFile(files, file + L".exe");
}

// exact: the text is the file's name and nothing else (a quoted program, a
// DLL); otherwise arguments may follow it.
bool Sees(const FileLookup& files, const std::wstring& text, bool exact, const SearchFolders& folders,
          bool commandLine) {
  if (IsDriveRooted(text)) {
    if (Exists(files, text)) return true;
    if (exact) return SeenWithExe(files, text, commandLine);
    for (size_t i = 3; i < text.size(); ++i) {
      const wchar_t c = text[i];
      if (!IsBlank(c) && c != L',' && c != L'\\' && c != L'/') continue;
      const std::wstring prefix(TrimBlanks(std::wstring_view(text).substr(0, i)));
      if (IsExistingFile(files, prefix)) return true;
      if (IsBlank(c) && SeenWithExe(files, prefix, commandLine)) return true;
    }
    return SeenWithExe(files, text, commandLine);
  }
  const std::wstring name = exact ? text : text.substr(0, text.find_first_of(L" \t,"));
  if (!IsBareName(name)) return false;
  for (const std::wstring& folder : folders.Get()) {
    const std::wstring file = folder + L"\\" + name;
    if (IsExistingFile(files, file) || SeenWithExe(files, file, commandLine)) return true;
  }
  return false;
}

bool HasJudgedNameExtension(std::wstring_view name) {
  const std::wstring lower = ToLowerAscii(name);
  for (const wchar_t* ext : {L".exe", L".dll", L".ocx", L".ax"}) {
    const std::wstring_view e = ext;
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// Texts of the kinds no one examines, when no file of them was seen.
bool IsNotJudgedKind(const FileLookup& files, const std::wstring& text, bool exact) {
  const std::wstring lower = ToLowerAscii(text);
  // A URL: "scheme://" with a scheme of letters; the library reads file: and
  // res: URLs and passes every other scheme.
  const size_t colon = lower.find(L"://");
  if (colon != std::wstring::npos && colon >= 2) {
    bool letters = true;
    for (size_t i = 0; i < colon; ++i) letters = letters && IsAsciiLetter(lower[i]);
    if (letters) return lower.compare(0, colon, L"file") != 0 && lower.compare(0, colon, L"res") != 0;
  }
  // Network paths, lists of paths, patterns.
  if (lower.rfind(L"\\\\", 0) == 0 || lower.rfind(L"//", 0) == 0) return true;
  if (lower.find_first_of(L";*?") != std::wstring::npos) return true;
  const std::wstring head = exact ? lower : lower.substr(0, lower.find_first_of(L" \t"));
  // A placeholder (%1, %*, %L) or a variable that has no value here.
  if (head.find(L'%') != std::wstring::npos) return true;
  if (IsDriveRooted(head)) {
    return files.IsNetworkDrive(std::wstring{head[0], L':', L'\\'});
  }
  const std::wstring name = exact ? lower : lower.substr(0, lower.find_first_of(L" \t,"));
  // A bare name found nowhere is judged only with a program's extension.
  if (IsBareName(name)) return !HasJudgedNameExtension(name);
  // A relative path of two levels or more.
  const size_t slash = name.find(L'\\');
  if (name.find(L':') == std::wstring::npos && slash != std::wstring::npos &&
      name.find(L'\\', slash + 1) != std::wstring::npos) {
    return true;
  }
  // A side-by-side assembly identity.
  int keys = 0;
  for (const wchar_t* key : {L"type=", L"version=", L"token=", L"architecture="}) {
    if (lower.find(key) != std::wstring::npos) ++keys;
  }
  return keys >= 2;
}

}  // namespace

std::vector<std::wstring> PathFolders(const FileLookup& files) {
  std::vector<std::wstring> folders;
  const std::optional<std::wstring> variable = files.Variable(L"PATH");
  if (!variable) return folders;
  const std::wstring& path = *variable;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder(TrimBlanks(std::wstring_view(path).substr(start, end - start)));
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    folder = files.Expand(folder);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    bool known = folder.empty();
    for (const std::wstring& f : folders) known = known || ToLowerAscii(f) == ToLowerAscii(folder);
    if (!known) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

bool SeesFile(const FileLookup& files, const std::wstring& file, const SearchFolders& searchFolders) {
  const std::wstring expanded = files.Expand(file);
  if (IsDriveRooted(expanded)) return IsExistingFile(files, expanded);
  return IsBareName(expanded) && Sees(files, expanded, true, searchFolders, false);
}

Sight Locate(const FileLookup& files, std::wstring_view text, const SearchFolders& searchFolders, bool commandLine) {
  std::wstring_view t = TrimBlanks(text);
  // The library does not look at texts this short.
  if (t.size() < 4) return Sight::NotJudged;
  if (t[0] == L'@' && (IsAsciiLetter(t[1]) || t[1] == L'%')) t.remove_prefix(1);
  std::wstring reference;
  bool exact = true;
  if (const auto line = ParseRundll32(t)) {
    if (!line->dll) return Sight::Unknown;
    if (line->programHasFolder && !Sees(files, files.Expand(line->program), true, searchFolders, false)) {
      return Sight::Unknown;
    }
    reference = DllAsLoaded(*line->dll);
  } else if (t[0] == L'"') {
    const size_t close = t.find(L'"', 1);
    // Unbalanced quotes and an empty pair name nothing.
    if (close == std::wstring_view::npos || close == 1) return Sight::NotJudged;
    reference = std::wstring(t.substr(1, close - 1));
  } else {
    reference = std::wstring(t);
    exact = false;
  }
  const std::wstring expanded = files.Expand(reference);
  if (Sees(files, expanded, exact, searchFolders, commandLine)) return Sight::Found;
  return IsNotJudgedKind(files, expanded, exact) ? Sight::NotJudged : Sight::Unknown;
}

}  // namespace verdict
