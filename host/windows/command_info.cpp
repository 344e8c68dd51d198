// info: what this process sees of the machine, as the library reports it.
#include <windows.h>

#include "commands.h"
#include "library.h"
#include "library_commands.h"
#include "report.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

std::vector<std::wstring> LogicalDrives() {
  std::vector<std::wstring> drives;
  wchar_t buffer[512];
  const DWORD n = GetLogicalDriveStringsW(512, buffer);
  if (n == 0 || n > 512) return drives;
  for (const wchar_t* p = buffer; *p; p += wcslen(p) + 1) drives.emplace_back(p);
  return drives;
}

}  // namespace

int RunInfo(const Options& options, Io& io) {
  Library library;
  const bool wow64 = library.IsWow64()();
  const bool internet = library.IsInternetConnected()(nullptr) != 0;
  const Win32FileLookup files;
  const std::wstring windows = files.WindowsFolder();
  const std::wstring system = files.SystemFolder();
  const std::wstring wow64System = files.Wow64SystemFolder();
  const std::vector<std::wstring> drives = LogicalDrives();

  std::wstring driveList;
  for (const std::wstring& drive : drives) driveList += (driveList.empty() ? L"" : L" ") + drive;
  const std::wstring text =
      L"library              " + library.Path() + L"\n" +
      L"WOW64                " + (wow64 ? L"yes (32-bit process on 64-bit Windows)" : L"no") + L"\n" +
      L"internet connection  " + (internet ? L"yes" : L"no") + L"\n" +
      L"Windows folder       " + windows + L"\n" +
      L"system folder        " + system + L"\n" +
      L"WOW64 system folder  " + (wow64System.empty() ? L"(none)" : wow64System) + L"\n" +
      L"logical drives       " + driveList + L"\n";
  Report report(FormatOf(options), options, io, "info");
  report.Head({{"library", Value::Text(library.Path())},
               {"wow64", Value::Bool(wow64)},
               {"internet_connected", Value::Bool(internet)},
               {"windows_directory", Value::Text(windows)},
               {"system_directory", Value::Text(system)},
               {"wow64_system_directory", wow64System.empty() ? Value::Null() : Value::Text(wow64System)},
               {"drives", Value::Texts(drives)}},
              text);
  report.End();
  return 0;
}

}  // namespace host
