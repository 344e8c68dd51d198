// A cmd.exe command line (Command Processor\AutoRun, which cmd.exe runs as if
// it were typed before its first prompt) taken apart into the commands it
// starts.
#pragma once

#include <string_view>
#include <vector>

#include "place_reference.h"

namespace host {

// cmd.exe splits the line at &, &&, || and | outside double quotes (a ^
// escapes the next character), so each part is a command of its own; a & right
// after > or < belongs to a redirection (2>&1). Each part then is:
//  - a command line (the reference), without its leading @ (echo off for this
//    one command), its ^ escapes and any redirection (> file, 2>nul), whose
//    file is written, not read;
//  - for "call X", the command line X;
//  - with a command line whose program has no extension, that program with
//    each other extension cmd.exe tries (PATHEXT) as places it is also found
//    at: "chcp 65001" is also found as "chcp.com 65001";
//  - with either, for a regsvr32 line, the DLLs it registers (CommandLineValue);
//  - not judged: a built-in command (echo, set, cd, if, for, start, ...), a
//    call of a label, a block in parentheses, or a part that is only a
//    redirection.
//   "@echo off & \"C:\x\init.cmd\" >nul 2>&1" => not judged "echo off", command line "\"C:\x\init.cmd\""
//   "call C:\x\a.bat arg || exit" => command line "C:\x\a.bat arg", not judged "exit"
std::vector<Reference> CmdCommands(std::wstring_view line);

}  // namespace host
