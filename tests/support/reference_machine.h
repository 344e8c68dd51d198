// One small Windows machine, described once for the tests of the path
// validation and for its fuzzer, so that every table reads against the same
// files, folders, variables and App Paths registrations.
//
//   c:\windows\notepad.exe
//   c:\windows\system32\{notepad.exe, shell32.dll, rundll32.exe, msiexec.exe}
//   c:\windows\syswow64\{shell32.dll, wow64only.dll}
//   c:\program files\app\{app.exe, filter.ax}
//   c:\program files\x64\x64.exe
//   c:\program files (x86)\legacy\legacy.exe
//   c:\program files\acme\help.htm
//   c:\tools\{tool.exe, panel.cpl, registered.exe}
//   c:\acme\{my.exec\run.exe, x.exe.bak, data.axml, sub dir\y.dll}
//   c:\data\a.txt, c:\data\my docs\b.txt, c:\some-file.txt
//   c:\temp\ (an empty folder), d:\ (an empty drive)
//   n:\ a network drive, \\server\share\here.txt a file on a share
//   protected by Windows File Protection, not on disk:
//     c:\windows\system32\protected.dll
//   environment: windir, SystemRoot = C:\Windows; DATA = c:\data;
//     TOOLS = C:\Tools; ProgramFiles as a 32-bit process sees it;
//     GONE_DRIVER = \??\C:\Drivers\gone.sys (a missing service image);
//     SHARE = N:\Share (on the network drive)
//   search order (PathFindOnPath, SearchPath): c:\windows\system32, c:\windows
//   App Paths (the 32-bit view, the only one without WOW64):
//     registered.exe -> c:\tools\registered.exe
//     stale.exe      -> c:\gone\stale.exe (missing)
//     folder.exe     -> default c:\gone\folder.exe (missing), Path c:\tools
//     quoted.exe     -> "c:\tools\tool.exe" (in quotes)
//     expand.exe     -> %TOOLS%\tool.exe (REG_EXPAND_SZ)
//     literal.exe    -> %TOOLS%\tool.exe (REG_SZ: not expanded)
//   App Paths, 64-bit view only (seen only under WOW64):
//     only64.exe     -> c:\tools\tool.exe
//
// The same files exist on both machines; WOW64 changes only the process's
// view: IsWow64, the WOW64 system directory (c:\windows\syswow64) and the
// second registry view.
#pragma once

#include "support/test_platform.h"

namespace reference_machine {

constexpr const char16_t* kAppPaths = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Resets the test platform to this machine, loads the system directories
// from it, empties the drive cache and clears the call log.
test_platform::Model& Build(bool wow64);

}  // namespace reference_machine
