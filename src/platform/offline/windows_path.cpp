#include "platform/offline/windows_path.h"

#include "platform/platform.h"
#include "platform/windows_name_rules.h"

namespace offline {
namespace {

bool StartsWith(std::u16string_view text, std::u16string_view head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

// A name with a colon names a data stream, which an image does not show:
// such a path is not answered rather than answered "not found".
bool NamesStream(std::u16string_view part) { return part.find(u':') != std::u16string_view::npos; }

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
  if (platform::BeginsWithDrive(path)) {
    out.drive = platform::AsciiUpper(path[0]);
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
  platform::AppendNames(rest, parts);
  // "file.txt. " is "file.txt"; a last component of dots and blanks goes.
  // After a final separator the last name is one on the way (read above):
  // "C:\ZiDot \" is no folder "ZiDot".
  if (!parts.empty() && !out.trailingSeparator) {
    parts.back() = std::u16string(platform::TrimLastName(parts.back()));
    if (parts.back().empty()) parts.pop_back();
  }
  for (const std::u16string& part : parts) {
    if (platform::HoldsReservedCharacter(part) || NamesStream(part)) return WindowsPath{};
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
