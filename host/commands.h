// The five commands of refcheck.exe. Each returns the exit status: 0 nothing
// missing, 1 something missing (or, for fingerprint, a file that gave a
// failure code). Usage and runtime errors are thrown (errors.h) and end in 2.
#pragma once

#include "options.h"
#include "console.h"
#include "refcheck.h"

namespace host {

// The program's version is the header's: both come from the project's.
inline constexpr const wchar_t* kProgramVersion = L"refcheck " REFCHECK_VERSION_STRING;

struct Io {
  OutputStream& out;
  OutputStream& err;
};

int RunCheck(const Options& options, Io& io);
int RunScan(const Options& options, Io& io);
int RunCrc(const Options& options, Io& io);
int RunFingerprint(const Options& options, Io& io);
int RunInfo(const Options& options, Io& io);

}  // namespace host
