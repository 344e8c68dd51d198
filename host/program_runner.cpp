#include "program_runner.h"

#include <new>

#include "commands.h"
#include "errors.h"
#include "help.h"
#include "progress_line.h"
#include "text.h"

namespace host {
namespace {

int RunCommand(Program& program, const Options& options, Output& out, Output& err) {
  if (options.version) {
    out.Write(program.Version());
    return 0;
  }
  if (options.help) {
    const ProgramOptions& line = program.CommandLine();
    out.Write(options.command == Command::None ? ProgramHelp(line) : CommandHelp(line, options.command));
    return 0;
  }
  // Wiped when it goes, before an error is written.
  ProgressLine progress(err, !options.quiet);
  Io io{out, err, progress};
  switch (options.command) {
    case Command::Check: return RunCheck(options, program.MachineFor(options, io), program.Inputs(), io);
    case Command::Scan: return RunScan(options, program.MachineFor(options, io), io);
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
