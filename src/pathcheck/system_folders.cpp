#include "pathcheck/system_folders.h"

#include <cstdint>

#include "platform/platform.h"

namespace pathcheck {

namespace {

CString& SystemDirectoryValue() {
  static CString value;
  return value;
}

CString& Wow64SystemDirectoryValue() {
  static CString value;
  return value;
}

}  // namespace

const CString& SystemDirectory() { return SystemDirectoryValue(); }
const CString& Wow64SystemDirectory() { return Wow64SystemDirectoryValue(); }

void LoadSystemDirectories() {
  char16_t buffer[platform::kMaxPath] = {};
  // A failed query (or one whose answer would not fit) leaves the directory
  // empty rather than a lone backslash, which would name the root of the
  // current drive.
  uint32_t n = platform::GetSystemDirectory(buffer, platform::kMaxPath);
  if (n > 0 && n < platform::kMaxPath) {
    buffer[platform::kMaxPath - 1] = u'\0';
    SystemDirectoryValue() = CString(buffer) + u'\\';
  } else {
    SystemDirectoryValue().Empty();
  }

  char16_t wow64[platform::kMaxPath] = {};
  n = platform::GetSystemWow64Directory(wow64, platform::kMaxPath);
  if (n > 0 && n < platform::kMaxPath) {
    wow64[platform::kMaxPath - 1] = u'\0';
    Wow64SystemDirectoryValue() = CString(wow64);
  } else {
    Wow64SystemDirectoryValue().Empty();  // 32-bit Windows has none
  }
}

void ReleaseSystemFolders() {
  SystemDirectoryValue().Empty();
  Wow64SystemDirectoryValue().Empty();
}

}  // namespace pathcheck
