// The five commands of refcheck.exe. Each returns the exit status: 0 nothing
// missing, 1 something missing (or, for crc and fingerprint, a file that
// could not be read or gave a failure code), and for scan kIncomplete when
// nothing read was missing but a part of what it reads could not be read.
// Usage and runtime errors are thrown (errors.h) and end in 2.
//
// check and scan are portable: they judge through a Machine (machine.h) and
// write through the report writer (report.h). crc, fingerprint and info ask
// refcheck.dll and Windows directly (windows/).
#pragma once

#include "baseline.h"
#include "input_texts.h"
#include "machine.h"
#include "options.h"
#include "output.h"
#include "report.h"

namespace host {

inline ReportFormat FormatOf(const Options& options) {
  if (options.json) return ReportFormat::Json;
  if (options.jsonLines) return ReportFormat::JsonLines;
  return options.csv ? ReportFormat::Csv : ReportFormat::Text;
}

// The input is opened once the library is there, so that a missing library
// is told before anything about the input.
int RunCheck(const Options& options, Machine& machine, InputFiles& inputs, Io& io);
// With the users a machine lists (Machine::UsersToScan), the scan reads the
// machine's keys once, as the first user sees them (HKLM, and HKCR with that
// user's classes), then each further user's own keys: HKCU, and the user's
// classes as HKCU\Software\Classes. Each pass judges with its user's
// environment. With more than one user, every row names its user (empty for
// a key of HKLM), in a "user" field at the end of the CSV record and the JSON
// object and as "user NAME" on the text line; with one user or none the
// report is refcheck.exe's, unchanged.
// baseline (--baseline): the findings it holds are neither reported nor
// counted, only told in the summary ("set_aside").
//
// A scan is incomplete when a place could not be read at all (every key it
// reaches for denied or unreadable, or every folder of a folder place), or
// the machine says it could not read a part of what the places rest on
// (Machine::NotRead). It then never says "nothing missing": the summary
// names each part not read (text and CSV: a line "incomplete: ..." each;
// JSON: "complete" false, "not_read" the same lines, "places_not_read" the
// places' ids), and when nothing read was missing the exit status is
// kIncomplete. Something missing is still 1: what was found is certain.
inline constexpr int kIncomplete = 3;
int RunScan(const Options& options, Machine& machine, Io& io, const Baseline* baseline = nullptr);

}  // namespace host
