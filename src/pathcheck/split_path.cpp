#include "pathcheck/split_path.h"

#include "pathcheck/text_match.h"

namespace pathcheck {

namespace {

// Writes NULs that the compiler may not drop. Plain stores into an object
// whose life is ending are dead to an optimiser (GCC removes the whole loop at
// -O2), and then the path would stay behind on the stack after the split.
template <int N>
void Wipe(char16_t (&buffer)[N]) noexcept {
  volatile char16_t* out = buffer;
  for (int i = 0; i < N; ++i) out[i] = u'\0';
}

// Copies [first, last) and a NUL into `out` (the caller has checked the room).
void CopyPart(const char16_t* first, const char16_t* last, char16_t* out) {
  while (first != last) *out++ = *first++;
  *out = u'\0';
}

}  // namespace

CSplitPath::CSplitPath(const char16_t* path) noexcept {
  Clear();
  if (path != nullptr) Split(path);
}

CSplitPath::~CSplitPath() {
  Wipe(drive);
  Wipe(dir);
  Wipe(fname);
  Wipe(ext);
}

void CSplitPath::Clear() noexcept {
  for (char16_t& c : drive) c = u'\0';
  for (char16_t& c : dir) c = u'\0';
  for (char16_t& c : fname) c = u'\0';
  for (char16_t& c : ext) c = u'\0';
}

void CSplitPath::Split(const char16_t* path) noexcept {
  Clear();
  const char16_t* rest = path;
  const bool hasDrive = path[0] != u'\0' && path[1] == u':';
  if (hasDrive) rest = path + 2;

  // One pass: where the file-name part starts and where the last dot is.
  const char16_t* nameStart = rest;
  const char16_t* lastDot = nullptr;
  const char16_t* end = rest;
  for (; *end != u'\0'; ++end) {
    if (IsPathSeparator(*end)) {
      nameStart = end + 1;
    } else if (*end == u'.') {
      lastDot = end;
    }
  }
  // A dot before the file-name part belongs to a directory: "dir.x\file".
  const char16_t* extStart = (lastDot != nullptr && lastDot >= nameStart) ? lastDot : end;

  if (nameStart - rest > kMaxPartLength || extStart - nameStart > kMaxPartLength ||
      end - extStart > kMaxPartLength) {
    return;  // a part that does not fit leaves every component empty
  }
  if (hasDrive) CopyPart(path, path + 2, drive);
  CopyPart(rest, nameStart, dir);
  CopyPart(nameStart, extStart, fname);
  CopyPart(extStart, end, ext);
}

void AppendPathComponent(CString& folder, CString name) {
  if (folder.IsEmpty() || name.IsEmpty()) {
    folder += name;
    return;
  }
  // Only one leading backslash goes: "C:\a" + "\\b" gives "C:\a\\b".
  if (name[0] == u'\\') name.Delete(0, 1);
  if (folder[folder.GetLength() - 1] != u'\\') folder += u'\\';
  folder += name;
}

}  // namespace pathcheck
