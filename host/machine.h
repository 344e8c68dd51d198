// What the commands that judge references (check, scan) use of the machine
// they run on: the library's answer, whether this process runs under WOW64
// (as the library answers), the registry, the program's own file lookups and
// the files of the places that are folders.
// refcheck.exe answers with refcheck.dll and the Win32 calls of this process
// (windows/win32_machine.h); it loads the library when a command first asks
// for it, so that what needs no library (scan --list-places, a wrong place
// name) works and is told without one.
#pragma once

#include <string>
#include <vector>

#include "place_files.h"
#include "registry.h"
#include "verdict.h"

namespace host {

class Machine {
 public:
  virtual ~Machine() = default;
  // Each throws RuntimeError (errors.h) when the library or its export is
  // missing.
  // The verdicts of the library's JudgeReference export (with libraryOnly,
  // its REFCHECK_JUDGE_LIBRARY_ONLY flag).
  virtual TextJudge JudgeText(bool libraryOnly) = 0;
  virtual bool IsWow64() = 0;
  virtual Registry& RegistryToScan() = 0;
  virtual const FileLookup& Files() = 0;
  // The files of the places that are folders (shortcuts, scheduled tasks).
  virtual PlaceFiles& PlaceFilesToScan() = 0;

  // The users whose own keys a scan reads, one after the other. Empty, as
  // for refcheck.exe: the one user this process runs as, whom no output
  // names. A machine that can read several profiles (an offline
  // installation) lists them; RunScan (commands.h) says how it reads them.
  virtual std::vector<std::wstring> UsersToScan() { return {}; }
  // From now on HKCU, HKCR (the user's classes merged over the machine's),
  // the environment and the library's answers are those of `user`, one of
  // UsersToScan.
  virtual void BecomeUser(const std::wstring& user) {}

  // What the machine could not read, or read only in part, of what the
  // places rest on (a hive of an offline installation that is missing, is
  // damaged, or lost keys to a cut), each a line that names it and says
  // why; asked once a scan has read everything. A scan with any is
  // incomplete (commands.h). refcheck.exe reads the live registry and has
  // none.
  virtual std::vector<std::wstring> NotRead() { return {}; }
};

}  // namespace host
