#include "sight.h"

#include <optional>

#include "platform/platform.h"
#include "text.h"

namespace image {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string Expand(const std::u16string& text) {
  if (text.find(u'%') == std::u16string::npos) return text;
  std::vector<char16_t> buffer(text.size() + 512);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint32_t n = platform::ExpandEnvironmentStrings(text.c_str(), buffer.data(),
                                                          static_cast<uint32_t>(buffer.size()));
    if (n == 0) return text;
    if (n <= buffer.size()) return std::u16string(buffer.data());
    buffer.resize(n);
  }
  return text;
}

bool Exists(const std::u16string& path) {
  long error = 0;
  return platform::GetFileAttributes(path.c_str(), &error) != platform::kInvalidFileAttributes;
}

bool IsExistingFile(const std::u16string& path) {
  long error = 0;
  const uint32_t attributes = platform::GetFileAttributes(path.c_str(), &error);
  return attributes != platform::kInvalidFileAttributes &&
         (attributes & platform::kFileAttributeDirectory) == 0;
}

// "C:\..." : the only form of a full path the program looks at itself.
bool IsDriveRooted(std::u16string_view path) {
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && path[2] == u'\\';
}

bool IsBareName(std::u16string_view text) {
  return !text.empty() && text.find_first_of(u"\\/:%") == std::u16string_view::npos;
}

bool HasExtension(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  const std::u16string_view last = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  return last.find(u'.') != std::u16string_view::npos;
}

std::u16string DllAsLoaded(std::u16string_view dll) {
  return HasExtension(dll) ? std::u16string(dll) : std::u16string(dll) + u".dll";
}

struct FirstToken {
  std::u16string token;
  std::u16string rest;
};

std::optional<FirstToken> SplitFirstToken(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  FirstToken out;
  size_t end;
  if (text[start] == u'"') {
    const size_t close = text.find(u'"', start + 1);
    if (close == std::u16string_view::npos || close == start + 1) return std::nullopt;
    out.token = std::u16string(text.substr(start + 1, close - start - 1));
    end = close + 1;
  } else {
    end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    out.token = std::u16string(text.substr(start, end - start));
  }
  while (end < text.size() && IsBlank(text[end])) ++end;
  out.rest = std::u16string(text.substr(end));
  return out;
}

struct Rundll32Line {
  std::u16string program;
  bool programHasFolder = false;
  std::optional<std::u16string> dll;
};

// A rundll32 line whatever its program token looks like: rundll32,
// RunDll32.exe, "C:\Windows\System32\rundll32.exe", %SystemRoot%\...\rundll32.exe.
std::optional<Rundll32Line> ParseRundll32(std::u16string_view text) {
  const auto first = SplitFirstToken(text);
  if (!first) return std::nullopt;
  const size_t slash = first->token.find_last_of(u"\\/");
  const std::u16string name =
      ToLowerAscii(slash == std::u16string::npos ? first->token : first->token.substr(slash + 1));
  if (name != u"rundll32" && name != u"rundll32.exe") return std::nullopt;
  Rundll32Line line;
  line.program = first->token;
  line.programHasFolder = !IsBareName(first->token);
  const std::u16string& args = first->rest;
  if (!args.empty() && args.front() == u'"') {
    const size_t close = args.find(u'"', 1);
    if (close != std::u16string::npos && close > 1) line.dll = args.substr(1, close - 1);
    return line;
  }
  const size_t comma = args.find(u',');
  std::u16string dll = args.substr(0, comma);
  if (comma == std::u16string::npos) dll = dll.substr(0, dll.find_first_of(u" \t"));
  if (!dll.empty() && dll.find_first_of(u" \t") == std::u16string::npos) line.dll = dll;
  return line;
}

// exact: the text is the file's name and nothing else (a quoted program, a
// DLL); otherwise arguments may follow it.
bool Sees(const std::u16string& text, bool exact, const std::vector<std::u16string>& folders) {
  if (IsDriveRooted(text)) {
    if (Exists(text)) return true;
    if (exact) return false;
    for (size_t i = 3; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (!IsBlank(c) && c != u',' && c != u'\\' && c != u'/') continue;
      if (IsExistingFile(std::u16string(TrimBlanks(std::u16string_view(text).substr(0, i))))) return true;
    }
    return false;
  }
  const std::u16string name = exact ? text : text.substr(0, text.find_first_of(u" \t,"));
  if (!IsBareName(name)) return false;
  for (const std::u16string& folder : folders) {
    if (IsExistingFile(folder + u"\\" + name)) return true;
  }
  return false;
}

bool HasJudgedNameExtension(std::u16string_view name) {
  const std::u16string lower = ToLowerAscii(name);
  for (const char16_t* ext : {u".exe", u".dll", u".ocx", u".ax"}) {
    const std::u16string_view e = ext;
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// Texts of the kinds no one examines, when no file of them was seen.
bool IsNotJudgedKind(const std::u16string& text, bool exact) {
  const std::u16string lower = ToLowerAscii(text);
  // A URL with a scheme of letters; the library reads file: and res: URLs.
  const size_t colon = lower.find(u"://");
  if (colon != std::u16string::npos && colon >= 2) {
    bool letters = true;
    for (size_t i = 0; i < colon; ++i) letters = letters && IsAsciiLetter(lower[i]);
    if (letters) return lower.compare(0, colon, u"file") != 0 && lower.compare(0, colon, u"res") != 0;
  }
  if (lower.rfind(u"\\\\", 0) == 0 || lower.rfind(u"//", 0) == 0) return true;
  if (lower.find_first_of(u";*?") != std::u16string::npos) return true;
  const std::u16string head = exact ? lower : lower.substr(0, lower.find_first_of(u" \t"));
  if (head.find(u'%') != std::u16string::npos) return true;
  // A path whose files are not here to look at: on a network drive; on an
  // image, on a drive it does not map or through a link out of it.
  if (IsDriveRooted(head)) return platform::PathIsNetworkPath(head.c_str());
  const std::u16string name = exact ? lower : lower.substr(0, lower.find_first_of(u" \t,"));
  if (IsBareName(name)) return !HasJudgedNameExtension(name);
  const size_t slash = name.find(u'\\');
  if (name.find(u':') == std::u16string::npos && slash != std::u16string::npos &&
      name.find(u'\\', slash + 1) != std::u16string::npos) {
    return true;
  }
  int keys = 0;
  for (const char16_t* key : {u"type=", u"version=", u"token=", u"architecture="}) {
    if (lower.find(key) != std::u16string::npos) ++keys;
  }
  return keys >= 2;
}

void AddFolder(std::vector<std::u16string>& folders, std::u16string folder) {
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  if (folder.empty()) return;
  for (const std::u16string& known : folders) {
    if (ToLowerAscii(known) == ToLowerAscii(folder)) return;
  }
  folders.push_back(std::move(folder));
}

}  // namespace

std::vector<std::u16string> SearchFolders() {
  std::vector<std::u16string> folders;
  char16_t buffer[platform::kMaxPath + 1] = {};
  const uint32_t n = platform::GetSystemDirectory(buffer, platform::kMaxPath + 1);
  if (n > 0 && n <= platform::kMaxPath) AddFolder(folders, std::u16string(buffer, n));
  const std::u16string windows = Expand(u"%SystemRoot%");
  if (windows != u"%SystemRoot%") AddFolder(folders, windows);
  const std::u16string path = Expand(u"%PATH%");
  if (path == u"%PATH%") return folders;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u';', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string folder(TrimBlanks(std::u16string_view(path).substr(start, end - start)));
    if (folder.size() >= 2 && folder.front() == u'"' && folder.back() == u'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    AddFolder(folders, Expand(folder));
    start = end + 1;
  }
  return folders;
}

Sight Locate(std::u16string_view text, const std::vector<std::u16string>& searchFolders) {
  std::u16string_view t = TrimBlanks(text);
  // The library does not look at texts this short.
  if (t.size() < 4) return Sight::kNotJudged;
  if (t[0] == u'@' && (IsAsciiLetter(t[1]) || t[1] == u'%')) t.remove_prefix(1);
  std::u16string reference;
  bool exact = true;
  if (const auto line = ParseRundll32(t)) {
    if (!line->dll) return Sight::kUnknown;
    if (line->programHasFolder && !Sees(Expand(line->program), true, searchFolders)) {
      return Sight::kUnknown;
    }
    reference = DllAsLoaded(*line->dll);
  } else if (t[0] == u'"') {
    const size_t close = t.find(u'"', 1);
    if (close == std::u16string_view::npos || close == 1) return Sight::kNotJudged;
    reference = std::u16string(t.substr(1, close - 1));
  } else {
    reference = std::u16string(t);
    exact = false;
  }
  const std::u16string expanded = Expand(reference);
  if (Sees(expanded, exact, searchFolders)) return Sight::kFound;
  return IsNotJudgedKind(expanded, exact) ? Sight::kNotJudged : Sight::kUnknown;
}

}  // namespace image
