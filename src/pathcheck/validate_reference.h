// The reference validator: does a text that a host found (a registry value, a
// shortcut target, a stored command line) still refer to an existing file?
#pragma once

#include "base/cstring.h"
#include "pathcheck/reference_nesting.h"

namespace pathcheck {

// The validator's cascade on a working copy of `text` (the caller's text is
// never changed). The answer is one-sided:
//   false  the referenced file was found missing: every probe that applies
//          failed and Windows File Protection does not list the file;
//   true   it exists, or the text is of a kind not judged (fewer than four
//          characters, a list, a pattern, a URL of another scheme, a network
//          path, too long for a path, an unbalanced quote), or anything went
//          wrong while validating. No exception leaves this function.
//
// Options, in this order:
//   wow64ProgramFilesOnly  under WOW64, swap the program-files folders only for
//                          texts that name "program files" (else always);
//   skipSystemFolders      do not swap system32/syswow64, only program files;
//   checkArguments         examine a command line's arguments one by one
//                          instead of cutting it after the program's extension;
//   checkNetworkPaths      examine network paths instead of accepting them.
//
//   c:\program files\app\app.exe /run   => true when app.exe exists there
//   "c:\data\a.txt"                     => false when a.txt is missing
//   %windir%\notepad.exe                => expanded, then resolved
//   c:\a.txt;c:\b.txt                   => true (a list is not judged)
//   http://example.com/x                => true (another scheme)
bool ValidateReference(const CString& text, bool wow64ProgramFilesOnly, bool skipSystemFolders,
                       bool checkArguments, bool checkNetworkPaths);

// The same, as called back by CheckRundll32Reference for an argument tail:
// `nesting` carries the bounds of the one top-level validation it belongs to.
bool ValidateReference(const CString& text, bool wow64ProgramFilesOnly, bool skipSystemFolders,
                       bool checkArguments, bool checkNetworkPaths, Rundll32Nesting& nesting);

}  // namespace pathcheck
