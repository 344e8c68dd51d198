// The reference validator: does a text that a host found (a registry value, a
// shortcut target, a stored command line) still refer to an existing file?
#pragma once

#include "base/wide_string.h"
#include "pathcheck/validation_call.h"
#include "pathcheck/validation_options.h"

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
// The options are those of validation_options.h.
//
//   c:\program files\app\app.exe /run   => true when app.exe exists there
//   "c:\data\a.txt"                     => false when a.txt is missing
//   %windir%\notepad.exe                => expanded, then resolved
//   c:\a.txt;c:\b.txt                   => true (a list is not judged)
//   http://example.com/x                => true (another scheme)
bool ValidateReference(const CString& text, const ValidationOptions& options);

// The same, as called back by CheckRundll32Reference for an argument tail:
// `call` carries the memo and the bounds of the one top-level validation it
// belongs to.
bool ValidateReference(const CString& text, const ValidationOptions& options,
                       ValidationCall& call);

// One step of the cascade, declared here for its tests: the cut of a command
// line after its program's extension (when checkArguments is off).
//
// Lower-cases `command` in place (on every call, cut or not), then looks for
// the first occurrence of the lower-cased `extension` that ends a name: one
// followed by the end of the text, white space, a double quote, a comma or a
// path separator ("\" or "/"). When it lies at an index p > 0 and the command
// is longer than p + 4, the command is cut to its first p + 4 characters and
// the result is true. A command that begins with a double quote whose partner
// (the first double quote after it) is the character right after the cut
// keeps that quote too, p + 5 characters, so that its quotes stay balanced:
//
//     "c:\app\tool.exe /x",    ".exe"  =>  true,  "c:\app\tool.exe"
//     "c:\app\tool.exe",       ".exe"  =>  false (nothing follows the extension)
//     "\"c:\app\a.exe\" /x",   ".exe"  =>  true,  "\"c:\app\a.exe\""
//     "\"c:\app\a.exe\"",      ".exe"  =>  true,  the whole command again
//     "\"c:\x.dll\y.txt\"",    ".dll"  =>  true,  "\"c:\x.dll" (the quote closes
//                                        elsewhere: four characters are kept)
//     "c:\x\f.ax /s",          ".ax"   =>  true,  "c:\x\f.ax " (the cut keeps
//                                        four characters from the dot, whatever
//                                        the extension's length)
//     "c:\my.exec\a.exe /x",   ".exe"  =>  true,  "c:\my.exec\a.exe"
//     "c:\x.exe.bak /x",       ".exe"  =>  false (".exe" ends no name there)
//
// Errors of the string type pass out to the caller.
bool CutAfterExtension(CString& command, CString extension);

}  // namespace pathcheck
