// Small file-system queries and the extension cut shared by the path checks.
#pragma once

#include "base/cstring.h"

namespace pathcheck {

// What exists at `path`: -1 nothing (or any failure of the query: bad syntax,
// access denied), 0 a directory, 1 anything else (files, devices, ...).
int GetFileKind(CString path);

// Whether Windows File Protection lists the file. `handle` is passed on to
// the platform as it stands; every caller passes null.
bool IsProtectedFile(void* handle, const char16_t* path);

// True when a file or folder exists at `path` or, failing that, when Windows
// File Protection lists it. The protection list is asked only when the file
// system says no: a protected file counts as existing even where this
// process cannot see it.
bool FileExistsOrProtected(const char16_t* path);

// Lower-cases `command` in place (on every call, cut or not), then looks for
// the lower-cased `extension` in it. When it occurs at an index p > 0 and the
// command is longer than p + 4, the command is cut to its first p + 4
// characters and the result is true:
//
//     "c:\app\tool.exe /x", ".exe"  =>  true,  "c:\app\tool.exe"
//     "c:\app\tool.exe",    ".exe"  =>  false (nothing follows the extension)
//     "c:\x\f.ax /s",       ".ax"   =>  true,  "c:\x\f.ax " (the cut keeps
//                                     four characters from the dot, whatever
//                                     the extension's length)
//
// Errors of the string type pass out to the caller.
bool CutAfterExtension(CString& command, CString extension);

}  // namespace pathcheck
