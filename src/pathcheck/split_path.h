// Taking a path apart and putting one together: CSplitPath, a path split
// into drive, directory, file name and extension, and AppendPathComponent.
//
//     CSplitPath parts(u"C:\\dir\\sub\\file.txt");
//     // parts.drive == u"C:", parts.dir == u"\\dir\\sub\\",
//     // parts.fname == u"file",  parts.ext == u".txt"
//
// CSplitPath is a plain value object with fixed buffers that callers keep on
// their own stack; it holds no resources. Callers read the four fields
// directly.
#pragma once

#include "base/wide_string.h"
#include "platform/platform.h"

namespace pathcheck {

class CSplitPath {
 public:
  static constexpr int kDriveCapacity = 3;   // "C:" and its NUL
  static constexpr int kPartCapacity = platform::kMaxPath;
  // Longest dir, fname or ext that Split keeps (256 with the NUL).
  static constexpr int kMaxPartLength = 255;

  // Splits `path`; a null path leaves all four components empty.
  explicit CSplitPath(const char16_t* path = nullptr) noexcept;
  // Clears the buffers again, so a split path does not linger on the stack.
  virtual ~CSplitPath();

  CSplitPath(const CSplitPath&) = default;
  CSplitPath& operator=(const CSplitPath&) = default;

  // Overwrites the four components with the parts of `path` (not null):
  //   - drive: the first two characters when the second is ':', else empty;
  //   - dir: from after the drive up to and including the last '\' or '/';
  //   - fname, ext: the rest, split at its last '.', ext keeping the dot
  //     ("a.b.c" gives "a.b" and ".c"; ".profile" is all extension; a dot
  //     inside a directory name is no extension).
  // If dir, fname or ext would be longer than kMaxPartLength, all four are
  // left empty, drive included. Never reports an error.
  void Split(const char16_t* path) noexcept;

  char16_t drive[kDriveCapacity];
  char16_t dir[kPartCapacity];
  char16_t fname[kPartCapacity];
  char16_t ext[kPartCapacity];

 private:
  void Clear() noexcept;
};

// Joins with exactly one backslash between non-empty parts; one leading
// backslash of `name` is dropped:
//     C:\a + b => C:\a\b      C:\a\ + \b => C:\a\b     C:\a + \\b => C:\a\\b
//     "" + b   => b           C:\a + ""  => C:\a       C:\a + \   => C:\a\  .
// Only "\" counts as a separator here. Errors of the string type pass out.
void AppendPathComponent(CString& folder, CString name);

}  // namespace pathcheck
