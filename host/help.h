// The help texts of refcheck.exe, each ending in a newline.
#pragma once

#include <string>

#include "options.h"

namespace host {

std::wstring ProgramHelp();
std::wstring CommandHelp(Command command);

}  // namespace host
