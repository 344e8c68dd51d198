#include "pathcheck/file_kind.h"

#include "platform/platform.h"

namespace pathcheck {

FileKind KindOf(const FileAnswer& answer) {
  if (answer.attributes == platform::kInvalidFileAttributes) return FileKind::kNothing;
  return (answer.attributes & platform::kFileAttributeDirectory) != 0 ? FileKind::kDirectory
                                                                      : FileKind::kFile;
}

FileKind GetFileKind(const char16_t* path, QueryMemo& memo) {
  return KindOf(AskFileAttributes(memo, path));
}

bool IsProtectedFile(const char16_t* path, QueryMemo& memo) {
  return AskIsProtectedFile(memo, path);
}

bool FileExistsOrProtected(const char16_t* path, QueryMemo& memo) {
  if (AskFileExists(memo, path)) return true;
  return IsProtectedFile(path, memo);
}

}  // namespace pathcheck
