// A Windows path taken apart as the Win32 path functions qualify it, before
// anything is looked up: which drive, which components below its root.
//
//   "c:/Windows/./System32/../notepad.exe. " => drive C, {Windows, notepad.exe}
//   "\\?\C:\x"                               => drive C, {x}
//   "\\server\share\x", "\\?\UNC\server\x"   => a network path
//   "x.dll" (current folder C:\Windows)      => drive C, {Windows, x.dll}
//
// "." and ".." are resolved ("C:\..\x" is C:\x: nothing climbs above a root);
// the names are trimmed as Windows trims them (platform/windows_name_rules.h:
// the last loses trailing blanks and dots unless a separator ends the path,
// a folder on the way one trailing dot); "X:name" is relative to the current
// folder when X is its drive and to X:\ otherwise. A component holding a
// character no name may hold names nothing, and one holding a ":" (a data
// stream) is not taken apart either.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace offline {

struct WindowsPath {
  enum class Kind {
    kInvalid,  // names nothing: empty, bad characters, too long
    kDrive,    // a path on a drive letter
    kNetwork,  // \\server\share\..., never part of an image
    kDevice,   // \\.\..., a device namespace name
  };
  Kind kind = Kind::kInvalid;
  char16_t drive = 0;  // upper case, for kDrive
  std::vector<std::u16string> components;
  // The text ended in a separator: only a folder is found by it.
  bool trailingSeparator = false;
};

// `current` is the current folder, a kDrive path.
WindowsPath ParseWindowsPath(std::u16string_view text, const WindowsPath& current);

// "C:\Windows\System32" for drive C and {Windows, System32}; "C:\" for the
// root.
std::u16string JoinWindowsPath(char16_t drive, const std::vector<std::u16string>& components);

// True for a name that may be a short (8.3) alias NTFS keeps beside a long
// name: of 8.3 shape (1 to 8 characters, then at most one dot and 1 to 3
// more) and holding a "~" anywhere. Windows makes "PROGRA~1" and
// "ACME~1.EXE", Wine "PROG~FBU" and "ZISH~QU2.EXE", and NTFS lets anyone set
// any short name; not "Acme~Tools", which is too long for one.
bool MayBeShortName(std::u16string_view component);

}  // namespace offline
