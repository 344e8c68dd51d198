// refcheck.exe: finds registry entries that point at files that are gone,
// through refcheck.dll's exports as any host reaches them. See ProgramHelp()
// in help.cpp for what it does.
#include <windows.h>

#include <cstring>
#include <new>

#include "commands.h"
#include "console.h"
#include "errors.h"
#include "help.h"
#include "input_texts.h"
#include "library.h"
#include "library_commands.h"
#include "module_version.h"
#include "options.h"
#include "progress_line.h"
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

int Dispatch(const Options& options, Output& out, Output& err) {
  if (options.version) {
    out.Write(std::wstring(kProgramVersion) + L"\n" + LibraryVersionLine() + L"\n");
    return 0;
  }
  if (options.help) {
    out.Write(options.command == Command::None ? ProgramHelp() : CommandHelp(options.command));
    return 0;
  }
  // Wiped when it goes, before main writes an error.
  ProgressLine progress(err, !options.quiet);
  Io io{out, err, progress};
  Win32Machine machine;
  switch (options.command) {
    case Command::Check:
      return RunCheck(options, machine, [&] { return OpenInputTexts(options, progress); }, io);
    case Command::Scan: return RunScan(options, machine, io);
    case Command::Crc: return RunCrc(options, io);
    case Command::Fingerprint: return RunFingerprint(options, io);
    case Command::Info: return RunInfo(options, io);
    case Command::None: break;
  }
  throw UsageError{L"no command given (see refcheck --help)"};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Never interactive: a file on a drive without a medium fails instead of
  // asking to insert one, and a crash ends the program without a dialog.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  OutputStream out(STD_OUTPUT_HANDLE);
  OutputStream err(STD_ERROR_HANDLE);
  std::wstring failure;
  int status = 2;
  try {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    status = Dispatch(ParseCommandLine(args), out, err);
  } catch (const UsageError& e) {
    failure = e.message;
  } catch (const RuntimeError& e) {
    failure = e.message;
  } catch (const std::bad_alloc&) {
    failure = L"out of memory";
  } catch (const std::exception& e) {
    failure = L"internal error: " + std::wstring(e.what(), e.what() + std::strlen(e.what()));
  }
  out.Flush();
  if (status != 2 && out.Failed()) failure = L"cannot write to standard output";
  if (!failure.empty()) {
    // One line, whatever the message holds.
    for (wchar_t& c : failure) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    err.Write(L"refcheck: " + failure + L"\n");
    err.Flush();
    return 2;
  }
  return status;
}
