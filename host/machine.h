// What the commands that judge references (check, scan) use of the machine
// they run on: the library's answer, whether this process runs under WOW64
// (as the library answers), the registry, the program's own file lookups and
// the files of the places that are folders.
// refcheck.exe answers with refcheck.dll and the Win32 calls of this process
// (windows/win32_machine.h); it loads the library when a command first asks
// for it, so that what needs no library (scan --list-places, a wrong place
// name) works and is told without one.
#pragma once

#include "file_lookup.h"
#include "place_files.h"
#include "registry.h"
#include "verdict.h"

namespace host {

class Machine {
 public:
  virtual ~Machine() = default;
  // Each throws RuntimeError (errors.h) when the library or its export is
  // missing.
  virtual LibraryCheck CheckPathReference() = 0;
  virtual bool IsWow64() = 0;
  virtual Registry& RegistryToScan() = 0;
  virtual const FileLookup& Files() = 0;
  // The files of the places that are folders (shortcuts, scheduled tasks).
  virtual PlaceFiles& PlaceFilesToScan() = 0;
};

}  // namespace host
