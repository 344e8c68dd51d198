// The extension cut and the decoding of "%" escapes.
#pragma once

#include "base/cstring.h"

namespace pathcheck {

// Lower-cases `command` in place (on every call, cut or not), then looks for
// the first occurrence of the lower-cased `extension` that ends a name: one
// followed by the end of the text, white space, a double quote, a comma or a
// path separator ("\" or "/"). When it lies at an index p > 0 and the command
// is longer than p + 4, the command is cut to its first p + 4 characters and
// the result is true:
//
//     "c:\app\tool.exe /x", ".exe"   =>  true,  "c:\app\tool.exe"
//     "c:\app\tool.exe",    ".exe"   =>  false (nothing follows the extension)
//     "c:\x\f.ax /s",       ".ax"    =>  true,  "c:\x\f.ax " (the cut keeps
//                                      four characters from the dot, whatever
//                                      the extension's length)
//     "c:\my.exec\a.exe /x", ".exe"  =>  true,  "c:\my.exec\a.exe"
//     "c:\x.exe.bak /x",     ".exe"   =>  false (".exe" ends no name there)
//
// Errors of the string type pass out to the caller.
bool CutAfterExtension(CString& command, CString extension);

// `text` with every "%" followed by two hex digits replaced by what it
// encodes, as in the path of a file URL: "c:/program%20files/a.htm" =>
// "c:/program files/a.htm". Escapes that together form UTF-8 give the
// character they encode ("%c3%a9" => U+00E9); an escaped byte that is not
// part of valid UTF-8 gives the character of that number. A "%" not followed
// by two hex digits stays, and so does "%00", which would end the path.
CString DecodePercentEscapes(const CString& text);

}  // namespace pathcheck
