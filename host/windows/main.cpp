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
#include "text.h"
#include "win32_input_files.h"
#include "win32_machine.h"

using namespace host;

namespace {

// What --version says of the refcheck.dll that this program loads: its
// version and path, or why there is none. A missing DLL is reported there,
// not as an error, so --version still works without one.
struct LibraryVersion {
  std::wstring version;
  std::wstring path;
  std::wstring problem;
};

LibraryVersion FindLibraryVersion() {
  try {
    Library library;
    const std::optional<ModuleVersion> version = ReadModuleVersion(library.Module());
    if (!version) return {L"", library.Path(), L"no version resource in " + library.Path()};
    return {FormatVersion(*version), library.Path(), L""};
  } catch (const RuntimeError& e) {
    return {L"", L"", e.message};
  }
}

class Refcheck : public Program {
 public:
  const ProgramOptions& CommandLine() const override { return RefcheckOptions(); }
  std::wstring VersionNumber() override { return FromUtf8(REFCHECK_VERSION_STRING); }
  void WriteVersion(Report& report) override {
    const LibraryVersion library = FindLibraryVersion();
    const std::wstring second = library.problem.empty()
                                    ? L"refcheck.dll " + library.version + L" (" + library.path + L")"
                                    : L"refcheck.dll: " + library.problem;
    const std::wstring text = std::wstring(kProgramVersion) + L"\n" + second + L"\n";
    auto textOrNull = [](const std::wstring& t) { return t.empty() ? Value::Null() : Value::Text(t); };
    report.Head({{"library_version", textOrNull(library.version)},
                 {"library_path", textOrNull(library.path)},
                 {"library_problem", textOrNull(library.problem)}},
                text);
  }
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
