#include "pathcheck/program_lookup.h"

#include <cstdint>
#include <vector>

#include "pathcheck/file_kind.h"
#include "pathcheck/registry_strings.h"
#include "pathcheck/split_path.h"
#include "platform/platform.h"
#include "probes/probes.h"

namespace pathcheck {

namespace {

constexpr uint32_t kExpansionFirstTry = 1024;

// The text with its environment variables expanded, or the text itself when
// the expansion fails or comes out longer than any path.
CString ExpandValue(const CString& text) {
  std::vector<char16_t> buffer(kExpansionFirstTry, u'\0');
  uint32_t needed = platform::ExpandEnvironmentStrings(text.c_str(), buffer.data(),
                                                       kExpansionFirstTry);
  if (needed > kExpansionFirstTry && needed <= platform::kLongestPath + 1) {
    buffer.assign(needed, u'\0');
    needed = platform::ExpandEnvironmentStrings(text.c_str(), buffer.data(), needed);
  }
  // The count includes the terminating NUL.
  if (needed == 0 || needed > buffer.size()) return text;
  buffer.back() = u'\0';
  return CString(buffer.data());
}

// What a registration names, as Windows reads it when it starts the program:
// a REG_EXPAND_SZ value with its variables expanded
// (%ProgramFiles%\Acme\acme.exe), and without one pair of double quotes
// around the whole ("C:\Program Files\Acme\acme.exe"), which many installers
// write. Taken literally, either names no file, though the program is there.
CString RegisteredPath(CString text, uint32_t type) {
  if (type == platform::kRegExpandSz && text.Find(u'%') >= 0) {
    text = ExpandValue(text);
    text.Trim();
  }
  const int length = text.GetLength();
  if (length >= 2 && text.GetAt(0) == u'"' && text.GetAt(length - 1) == u'"') {
    text = text.Mid(1, length - 2);
  }
  return text;
}

}  // namespace

bool FindAppPath(CString& name, QueryMemo& memo) {
  CString keyPath(kAppPathsKey);
  CString found;

  // Registrations are by bare file name: C:\Tools\tool.exe is App Paths\tool.exe.
  // A name without a backslash is used as it stands, even "c:tool.exe".
  if (name.Find(u'\\') >= 0) {
    CSplitPath split(name.c_str());
    name = CString(split.fname) + split.ext;
    if (name.IsEmpty()) return true;  // "C:\dir\": no program to look up
  }
  AppendPathComponent(keyPath, name);

  struct Attempt {
    RegistryView view;
    const char16_t* valueName;
  };
  static const Attempt kNative[] = {{RegistryView::kProcess, u""},
                                    {RegistryView::kProcess, u"Path"}};
  // A 32-bit process sees its own registrations first, then the 64-bit ones.
  static const Attempt kWow64[] = {{RegistryView::k32, u""},
                                   {RegistryView::k32, u"Path"},
                                   {RegistryView::k64, u""},
                                   {RegistryView::k64, u"Path"}};
  const bool wow64 = probes::IsWow64();
  const Attempt* attempts = wow64 ? kWow64 : kNative;
  const int count = wow64 ? 4 : 2;

  for (int i = 0; i < count; ++i) {
    // "Path" is tested as one path, like the default value: a folder it names
    // counts, a list of folders names nothing. An empty text names nothing.
    uint32_t type = 0;
    if (!ReadRegistryStringValue(platform::kLocalMachine, keyPath, CString(attempts[i].valueName),
                                 attempts[i].view, found, &type)) {
      continue;
    }
    found = RegisteredPath(found, type);
    if (!found.IsEmpty() && FileExistsOrProtected(found.c_str(), memo)) {
      name = found;
      return true;
    }
  }
  return false;
}

}  // namespace pathcheck
