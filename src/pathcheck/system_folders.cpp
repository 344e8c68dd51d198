#include "pathcheck/system_folders.h"

#include <cstdint>

#include "pathcheck/drive_root_search.h"
#include "platform/platform.h"

namespace pathcheck {

namespace {

// Objects of the namespace, not statics of a function: in refcheck.dll the
// guard of a function's static takes a lock of the C++ runtime whose
// semaphore no unload gives back.
CString g_systemDirectory;
CString g_wow64SystemDirectory;

void LoadSystemFolders() {
  char16_t buffer[platform::kMaxPath] = {};
  // A failed query (or one whose answer would not fit) leaves the directory
  // empty rather than a lone backslash, which would name the root of the
  // current drive.
  uint32_t n = platform::GetSystemDirectory(buffer, platform::kMaxPath);
  if (n > 0 && n < platform::kMaxPath) {
    buffer[platform::kMaxPath - 1] = u'\0';
    g_systemDirectory = CString(buffer) + u'\\';
  } else {
    g_systemDirectory.Empty();
  }

  char16_t wow64[platform::kMaxPath] = {};
  n = platform::GetSystemWow64Directory(wow64, platform::kMaxPath);
  if (n > 0 && n < platform::kMaxPath) {
    wow64[platform::kMaxPath - 1] = u'\0';
    g_wow64SystemDirectory = CString(wow64);
  } else {
    g_wow64SystemDirectory.Empty();  // 32-bit Windows has none
  }
}

}  // namespace

const CString& SystemDirectory() { return g_systemDirectory; }
const CString& Wow64SystemDirectory() { return g_wow64SystemDirectory; }

void LoadProcessFacts() {
  ReleaseDriveList();
  LoadSystemFolders();
}

void ReleaseProcessFacts() {
  g_systemDirectory.Empty();
  g_wow64SystemDirectory.Empty();
  ReleaseDriveList();
}

}  // namespace pathcheck
