#include "platform/offline/registry_views.h"

#include "platform/offline/name_folding.h"

namespace offline {
namespace {

// The keys below HKLM\SOFTWARE that 32-bit and 64-bit programs share, with
// everything below them.
const char16_t* const kSharedSoftwareKeys[] = {
    u"Clients",
    u"Microsoft\\COM3",
    u"Microsoft\\Cryptography\\Calais\\Current",
    u"Microsoft\\Cryptography\\Calais\\Readers",
    u"Microsoft\\Cryptography\\Services",
    u"Microsoft\\CTF\\SystemShared",
    u"Microsoft\\CTF\\TIP",
    u"Microsoft\\DFS",
    u"Microsoft\\Driver Signing",
    u"Microsoft\\EnterpriseCertificates",
    u"Microsoft\\EventSystem",
    u"Microsoft\\MSMQ",
    u"Microsoft\\Non-Driver Signing",
    u"Microsoft\\Notepad\\DefaultFonts",
    u"Microsoft\\OLE",
    u"Microsoft\\RAS",
    u"Microsoft\\RPC",
    u"Microsoft\\SOFTWARE\\Microsoft\\Shared Tools\\MSInfo",
    u"Microsoft\\SystemCertificates",
    u"Microsoft\\TermServLicensing",
    u"Microsoft\\Transaction Server",
    u"Microsoft\\Windows\\CurrentVersion\\App Paths",
    u"Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cursors\\Schemes",
    u"Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers",
    u"Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons",
    u"Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap",
    u"Microsoft\\Windows\\CurrentVersion\\Group Policy",
    u"Microsoft\\Windows\\CurrentVersion\\Policies",
    u"Microsoft\\Windows\\CurrentVersion\\PreviewHandlers",
    u"Microsoft\\Windows\\CurrentVersion\\Setup",
    u"Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations",
    u"Microsoft\\Windows NT\\CurrentVersion\\Console",
    u"Microsoft\\Windows NT\\CurrentVersion\\FontDpi",
    u"Microsoft\\Windows NT\\CurrentVersion\\FontLink",
    u"Microsoft\\Windows NT\\CurrentVersion\\FontMapper",
    u"Microsoft\\Windows NT\\CurrentVersion\\Fonts",
    u"Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
    u"Microsoft\\Windows NT\\CurrentVersion\\Gre_Initialize",
    u"Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
    u"Microsoft\\Windows NT\\CurrentVersion\\LanguagePack",
    u"Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
    u"Microsoft\\Windows NT\\CurrentVersion\\Perflib",
    u"Microsoft\\Windows NT\\CurrentVersion\\Ports",
    u"Microsoft\\Windows NT\\CurrentVersion\\Print",
    u"Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
    u"Microsoft\\Windows NT\\CurrentVersion\\Time Zones",
    u"Policies",
    u"RegisteredApplications",
    u"Registered Applications",  // Wine's spelling
};

const char16_t* const kRedirectedClassesKeys[] = {u"CLSID", u"DirectShow", u"Interface",
                                                  u"Media Type", u"MediaFoundation"};

KeyPath Split(const char16_t* path) {
  KeyPath out;
  std::u16string part;
  for (const char16_t* c = path; *c != u'\0'; ++c) {
    if (*c == u'\\') {
      out.push_back(part);
      part.clear();
    } else {
      part += *c;
    }
  }
  out.push_back(part);
  return out;
}

const std::vector<KeyPath>& SharedKeys() {
  static const std::vector<KeyPath> keys = [] {
    std::vector<KeyPath> out;
    for (const char16_t* key : kSharedSoftwareKeys) out.push_back(Split(key));
    return out;
  }();
  return keys;
}

bool BeginsWith(const KeyPath& path, const KeyPath& head) {
  if (path.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    if (!SameName(path[i], head[i])) return false;
  }
  return true;
}

KeyPath Prepend(const char16_t* head, KeyPath path) {
  path.insert(path.begin(), head);
  return path;
}

}  // namespace

bool IsWow6432Node(const std::u16string& name) { return SameName(name, u"Wow6432Node"); }

bool IsSharedSoftwareKey(const KeyPath& path) {
  for (const KeyPath& shared : SharedKeys()) {
    if (BeginsWith(path, shared)) return true;
  }
  return false;
}

bool IsRedirectedClassesKey(const std::u16string& name) {
  for (const char16_t* key : kRedirectedClassesKeys) {
    if (SameName(name, key)) return true;
  }
  return false;
}

KeyPath Classes32BitPath(const KeyPath& path) {
  if (path.empty() || IsWow6432Node(path[0])) return path;
  if (IsRedirectedClassesKey(path[0])) return Prepend(u"Wow6432Node", path);
  return path;
}

KeyPath Software32BitPath(const KeyPath& path) {
  if (!path.empty() && IsWow6432Node(path[0])) return path;
  if (!path.empty() && SameName(path[0], u"Classes")) {
    KeyPath rest(path.begin() + 1, path.end());
    return Prepend(u"Classes", Classes32BitPath(rest));
  }
  if (IsSharedSoftwareKey(path)) return path;
  return Prepend(u"Wow6432Node", path);
}

KeyPath WithClassesLink(const KeyPath& path) {
  if (path.size() >= 2 && IsWow6432Node(path[0]) && SameName(path[1], u"Classes")) {
    KeyPath out = path;
    out[0] = u"Classes";
    out[1] = u"Wow6432Node";
    return out;
  }
  return path;
}

}  // namespace offline
