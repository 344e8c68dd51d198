// The five commands of refcheck.exe. Each returns the exit status: 0 nothing
// missing, 1 something missing (or, for fingerprint, a file that gave a
// failure code). Usage and runtime errors are thrown (errors.h) and end in 2.
#pragma once

#include "cli.h"
#include "console.h"

namespace host {

inline constexpr const wchar_t* kProgramVersion = L"refcheck 1.0.0";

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
