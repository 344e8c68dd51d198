// The help texts of a program (options.h), each ending in a newline: its
// pages with the options of its table filled in.
#pragma once

#include <string>

#include "options.h"

namespace host {

// The program's page, then the options every command takes.
std::wstring ProgramHelp(const ProgramOptions& program);
// The command's page with its options; the program's help for a command
// without a page of its own.
std::wstring CommandHelp(const ProgramOptions& program, Command command);

}  // namespace host
