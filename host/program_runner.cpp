#include "program_runner.h"

#include <new>

#include "commands.h"
#include "errors.h"
#include "help.h"
#include "progress_line.h"
#include "text.h"

namespace host {
namespace {

int RunCommand(Program& program, Options options, Output& out, Output& err) {
  options.programVersion = program.VersionNumber();
  // Wiped when it goes, before an error is written.
  ProgressLine progress(err, !options.quiet);
  Io io{out, err, progress};
  if (options.version) {
    // --csv has no columns for it.
    Report report(options.csv ? ReportFormat::Text : FormatOf(options), options, io, "version");
    program.WriteVersion(report);
    report.End();
    return 0;
  }
  if (options.help) {
    const ProgramOptions& line = program.CommandLine();
    out.Write(options.command == Command::None ? ProgramHelp(line) : CommandHelp(line, options.command));
    return 0;
  }
  switch (options.command) {
    case Command::Check: return RunCheck(options, program.MachineFor(options, io), program.Inputs(), io);
    case Command::Scan: {
      if (options.baselineFile.empty() || options.listPlaces) return RunScan(options, program.MachineFor(options, io), io);
      // Read before the scan, so that a bad file costs no scan.
      const Baseline baseline = Baseline::Read(options.baselineFile, program.Inputs());
      return RunScan(options, program.MachineFor(options, io), io, &baseline);
    }
    case Command::None: break;
    default: return program.RunOwnCommand(options, io);
  }
  throw UsageError{L"no command given " + SeeHelp(options.program)};
}

}  // namespace

int RunProgram(Program& program, const std::vector<std::wstring>& args, Output& out, Output& err) {
  std::wstring failure;
  int status = 2;
  try {
    status = RunCommand(program, ParseCommandLine(args, program.CommandLine()), out, err);
  } catch (const UsageError& e) {
    failure = e.message;
  } catch (const RuntimeError& e) {
    failure = e.message;
  } catch (const std::bad_alloc&) {
    failure = L"out of memory";
  } catch (const std::exception& e) {
    failure = L"internal error: " + FromUtf8(e.what());
  }
  out.Flush();
  if (status != 2 && out.Failed()) failure = L"cannot write to standard output";
  if (failure.empty()) return status;
  // One line, whatever the message holds.
  for (wchar_t& c : failure) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  err.Write(program.CommandLine().name + L": " + failure + L"\n");
  err.Flush();
  return 2;
}

}  // namespace host
