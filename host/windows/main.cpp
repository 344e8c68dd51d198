// refcheck.exe: finds registry entries that point at files that are gone,
// through refcheck.dll's exports as any host reaches them. The program runner
// (program_runner.h) does the rest; what is here is what only Windows has:
// the console, the DLL, the ANSI code page. See refcheck_options.cpp for
// what the program does.
#include <windows.h>

#include "console.h"
#include "errors.h"
#include "library.h"
#include "library_commands.h"
#include "module_version.h"
#include "program_runner.h"
#include "refcheck_options.h"
#include "win32_input_files.h"
#include "win32_machine.h"

using namespace host;

namespace {

// The second line of --version: the version in the resource of the
// refcheck.dll that this program loads, or why there is none. A missing DLL is
// reported here, not as an error, so --version still works without one.
std::wstring LibraryVersionLine() {
  try {
    Library library;
    const std::optional<ModuleVersion> version = ReadModuleVersion(library.Module());
    if (!version) return L"refcheck.dll: no version resource in " + library.Path();
    return L"refcheck.dll " + FormatVersion(*version) + L" (" + library.Path() + L")";
  } catch (const RuntimeError& e) {
    return L"refcheck.dll: " + e.message;
  }
}

class Refcheck : public Program {
 public:
  const ProgramOptions& CommandLine() const override { return RefcheckOptions(); }
  std::wstring Version() override { return std::wstring(kProgramVersion) + L"\n" + LibraryVersionLine() + L"\n"; }
  Machine& MachineFor(const Options&, Io&) override { return machine_; }
  InputFiles& Inputs() override { return inputs_; }
  int RunOwnCommand(const Options& options, Io& io) override {
    switch (options.command) {
      case Command::Crc: return RunCrc(options, io);
      case Command::Fingerprint: return RunFingerprint(options, io);
      case Command::Info: return RunInfo(options, io);
      default: break;
    }
    throw UsageError{L"no command given " + SeeHelp(options.program)};
  }

 private:
  Win32Machine machine_;
  Win32InputFiles inputs_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Never interactive: a file on a drive without a medium fails instead of
  // asking to insert one, and a crash ends the program without a dialog.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  OutputStream out(STD_OUTPUT_HANDLE);
  OutputStream err(STD_ERROR_HANDLE);
  Refcheck program;
  return RunProgram(program, std::vector<std::wstring>(argv + 1, argv + argc), out, err);
}
