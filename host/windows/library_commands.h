// The commands that ask refcheck.dll and Windows directly: crc and
// fingerprint over files (command_files.cpp), info (command_info.cpp). Each
// returns the exit status, as the commands of commands.h do.
#pragma once

#include "options.h"
#include "output.h"
#include "refcheck.h"

namespace host {

// The program's version is the header's: both come from the project's.
inline constexpr const wchar_t* kProgramVersion = L"refcheck " REFCHECK_VERSION_STRING;

int RunCrc(const Options& options, Io& io);
int RunFingerprint(const Options& options, Io& io);
int RunInfo(const Options& options, Io& io);

}  // namespace host
