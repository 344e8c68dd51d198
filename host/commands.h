// The five commands of refcheck.exe. Each returns the exit status: 0 nothing
// missing, 1 something missing (or, for crc and fingerprint, a file that
// could not be read or gave a failure code). Usage and runtime errors are
// thrown (errors.h) and end in 2.
//
// check and scan are portable: they judge through a Machine (machine.h) and
// write through the report writer (report.h). crc, fingerprint and info ask
// refcheck.dll and Windows directly (windows/).
#pragma once

#include <functional>
#include <memory>

#include "machine.h"
#include "options.h"
#include "output.h"
#include "report.h"
#include "text_source.h"

namespace host {

inline ReportFormat FormatOf(const Options& options) {
  if (options.json) return ReportFormat::Json;
  return options.csv ? ReportFormat::Csv : ReportFormat::Text;
}

// openTexts is called once the library is there, so that a missing library
// is told before anything about the input.
int RunCheck(const Options& options, Machine& machine, const std::function<std::unique_ptr<TextSource>()>& openTexts,
             Io& io);
int RunScan(const Options& options, Machine& machine, Io& io);

}  // namespace host
