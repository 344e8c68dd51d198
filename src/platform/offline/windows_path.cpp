#include "platform/offline/windows_path.h"

#include "platform/platform.h"
#include "platform/windows_name_rules.h"

namespace offline {
namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool StartsWith(std::u16string_view text, std::u16string_view head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

// Appends the components of `rest` to `parts`, resolving "." and "..". A
// name on the way (a separator follows it) loses one trailing dot, its
// blanks kept: "C:\ZiDot.\x" is in C:\ZiDot, "C:\ZiDot..\x" in "ZiDot.".
void AddComponents(std::u16string_view rest, std::vector<std::u16string>& parts) {
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string_view::npos) end = rest.size();
    std::u16string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (end < rest.size() && !part.empty() && part.back() == u'.' &&
        part.find_first_not_of(u'.') != std::u16string_view::npos) {
      part.remove_suffix(1);
    }
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

}  // namespace

WindowsPath ParseWindowsPath(std::u16string_view input, const WindowsPath& current) {
  WindowsPath out;
  if (input.empty() || input.size() > platform::kLongestPath) return out;
  std::u16string path(input);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  if (StartsWith(path, u"\\\\?\\") || StartsWith(path, u"\\??\\")) {
    path.erase(0, 4);
    if (StartsWith(path, u"UNC\\")) {
      out.kind = WindowsPath::Kind::kNetwork;
      return out;
    }
  } else if (StartsWith(path, u"\\\\.\\")) {
    out.kind = WindowsPath::Kind::kDevice;
    return out;
  } else if (StartsWith(path, u"\\\\")) {
    out.kind = WindowsPath::Kind::kNetwork;
    return out;
  }
  if (path.empty()) return out;
  out.trailingSeparator = path.back() == u'\\';

  std::vector<std::u16string> parts;
  std::u16string_view rest;
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == u':') {
    out.drive = Upper(path[0]);
    if (path.size() >= 3 && path[2] == u'\\') {
      rest = std::u16string_view(path).substr(3);
    } else {
      // "X:name": the current folder of drive X; only the current drive has
      // one other than its root.
      if (current.drive == out.drive) parts = current.components;
      rest = std::u16string_view(path).substr(2);
    }
  } else if (path[0] == u'\\') {
    out.drive = current.drive;
    rest = std::u16string_view(path).substr(1);
  } else {
    out.drive = current.drive;
    parts = current.components;
    rest = path;
  }
  if (out.drive == 0) return out;
  AddComponents(rest, parts);
  // "file.txt. " is "file.txt"; a last component of dots and blanks goes.
  // After a final separator the last name is one on the way, read above.
  if (!parts.empty() && !out.trailingSeparator) {
    std::u16string& last = parts.back();
    while (!last.empty() && (last.back() == u' ' || last.back() == u'.')) last.pop_back();
    if (last.empty()) parts.pop_back();
  }
  for (const std::u16string& part : parts) {
    if (platform::HasInvalidNameCharacter(part)) return WindowsPath{};
  }
  out.kind = WindowsPath::Kind::kDrive;
  out.components = std::move(parts);
  return out;
}

std::u16string JoinWindowsPath(char16_t drive, const std::vector<std::u16string>& components) {
  std::u16string out{drive, u':', u'\\'};
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += u'\\';
    out += components[i];
  }
  return out;
}

bool MayBeShortName(std::u16string_view component) {
  const size_t dot = component.find(u'.');
  const std::u16string_view base = component.substr(0, dot);
  if (dot != std::u16string_view::npos) {
    const std::u16string_view extension = component.substr(dot + 1);
    if (extension.empty() || extension.size() > 3 || extension.find(u'.') != std::u16string_view::npos) return false;
  }
  return !base.empty() && base.size() <= 8 && component.find(u'~') != std::u16string_view::npos;
}

}  // namespace offline
