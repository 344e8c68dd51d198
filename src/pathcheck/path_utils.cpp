#include "pathcheck/path_utils.h"

#include "platform/platform.h"

namespace pathcheck {

int GetFileKind(CString path) {
  const uint32_t attributes = platform::GetFileAttributes(path.c_str());
  if (attributes == platform::kInvalidFileAttributes) return -1;
  return (attributes & platform::kFileAttributeDirectory) != 0 ? 0 : 1;
}

bool IsProtectedFile(void* handle, const char16_t* path) {
  return platform::SfcIsFileProtected(handle, path);
}

bool FileExistsOrProtected(const char16_t* path) {
  if (platform::PathFileExists(path)) return true;
  return IsProtectedFile(nullptr, path);
}

bool CutAfterExtension(CString& command, CString extension) {
  command.MakeLowerASCII();
  extension.MakeLowerASCII();
  const int p = command.Find(extension);
  // The cut keeps four characters from the match whatever the extension's
  // length: the extensions looked for are ".exe", ".dll", ".ocx", ".sys" and
  // ".ax", and for ".ax" one character after it stays. Requiring the command
  // to be longer than p + 4 keeps the cut inside it.
  constexpr int kCutLength = 4;
  if (p > 0 && command.GetLength() > p + kCutLength) {
    command = command.Left(p + kCutLength);
    return true;
  }
  return false;
}

}  // namespace pathcheck
