// regsvr32 command lines (Active Setup's StubPath and RunOnce entries are
// often one): the DLLs they register are their real references, which a
// check of the command line's program alone never looks at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The DLLs a regsvr32 command line names, as regsvr32 reads its arguments:
// every argument that is not a switch (/s, -u, /n, /i:"cmd line", ...; a
// switch's value may be quoted and hold blanks), its quotes removed, ".dll"
// added where it has no extension, as LoadLibrary adds it. Nothing when the
// program (its last path element, without ASCII case) is not regsvr32 or
// regsvr32.exe.
//   "regsvr32 /s /i:\"U x\" C:\\x\\a.dll \"C:\\y z\\b\"" => C:\x\a.dll, C:\y z\b.dll
std::vector<std::wstring> Regsvr32Dlls(std::wstring_view commandLine);

}  // namespace host
