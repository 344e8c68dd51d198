// refcheck.exe's command line: its name, its five commands, its help pages
// and its one option of its own (--version names the DLL too). Portable, so
// that the native tests read the same table and help as the program.
#pragma once

#include "options.h"

namespace host {

const ProgramOptions& RefcheckOptions();

}  // namespace host
