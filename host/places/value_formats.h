// The formats of registry values whose text is not one path or one command
// line, each read the way the Windows component that uses it reads it. Pure
// text functions: the folders they need are passed in, nothing here looks at
// the registry or the disk.
//
// Places whose values are command lines (Image File Execution Options'
// Debugger, Active Setup's StubPath, a service's FailureCommand) or DLLs
// (AppCertDlls, Winlogon Notify's DllName) go through CommandLineValue and
// DllValue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "place_reference.h"

namespace host {

// A value that is a command line Windows starts: the command line, and for a
// regsvr32 line also each DLL it registers (regsvr32_line.h), whose absence
// makes the line fail although regsvr32 itself is there.
//   "regsvr32.exe /s C:\x\a.dll" => command line "regsvr32.exe /s C:\x\a.dll", file C:\x\a.dll
std::vector<Reference> CommandLineValue(std::wstring_view data);

// A value that names one DLL, which the loader opens: enclosing quotes
// dropped (no file name holds one), ".dll" added where the name has no
// extension, as LoadLibrary adds it.
//   "\"C:\x\hook\"" => C:\x\hook.dll
std::vector<Reference> DllValue(std::wstring_view data);

// One value under RunOnceEx, by the key that holds it:
//  - in a Depend key (RunOnceEx\Depend or RunOnceEx\<section>\Depend) every
//    value names a DLL (or OCX) that stays loaded while the sections run;
//  - in a section key the default value is the section's title, shown in the
//    status window, and every other value an entry:
//      "DllFileName|FunctionName|Arguments" calls a function of the DLL (or
//      DllRegisterServer when there is no function): the DLL is the reference;
//      "||command line" starts a program: the command line is the reference.
// A DLL without extension is the one LoadLibrary opens, with ".dll" added.
//   "Depend", "1", "C:\x\a.ocx"              => C:\x\a.ocx (file)
//   "0001", "e", "C:\x\b.dll|DllInstall|/i"  => C:\x\b.dll (file)
//   "0001", "e", "||\"C:\x\app.exe\" /s"     => "C:\x\app.exe" /s (command line)
//   "0001", "", "Setting up"                 => nothing (the title)
//   "0001", "e", "|Func|x"                   => not judged (a function without its DLL)
std::vector<Reference> RunOnceExValue(std::wstring_view keyName, std::wstring_view valueName,
                                      std::wstring_view data);

// AppInit_DLLs: DLL names separated by blanks or commas (user32 splits it
// there, so a path with a blank in it is two names to Windows, and what Windows
// then fails to load is reported as it is). A name without extension gets
// ".dll"; a bare name is looked for as the loader looks.
//   "C:\x\a.dll,b  c.dll" => C:\x\a.dll, b.dll, c.dll
std::vector<Reference> AppInitDlls(std::wstring_view data);

// The strings of a REG_MULTI_SZ value, given its data as code units: each up
// to its NUL, up to the empty string that ends the list (or the end of the
// data when the final NULs are missing).
//   L"a\0b\0\0" => a, b;   L"a\0b" => a, b;   L"\0" => (none)
std::vector<std::wstring> MultiStringItems(std::wstring_view data);

// LSA's Authentication Packages, Notification Packages and Security Packages:
// bare names of DLLs that LSA loads from the system folder, ".dll" added.
// Empty items and the two quotes that stand for "none" ("\"\"") name nothing.
//   "msv1_0", "C:\Windows\System32" => C:\Windows\System32\msv1_0.dll
std::vector<Reference> LsaPackages(const std::vector<std::wstring>& items, std::wstring_view systemFolder);

// One value of Session Manager\KnownDLLs. The values DllDirectory and
// DllDirectory32 name the folders the loader maps them from (folders); every
// other value names a DLL in dllDirectory (the value of DllDirectory, or the
// system folder).
//   "kernel32", "kernel32.dll", "%SystemRoot%\system32" => %SystemRoot%\system32\kernel32.dll
std::vector<Reference> KnownDll(std::wstring_view valueName, std::wstring_view data, std::wstring_view dllDirectory);

// A print monitor's Driver (Print\Monitors\<name>\Driver): a DLL that the
// spooler loads from the system folder unless the value is a full path.
std::vector<Reference> PrintMonitorDriver(std::wstring_view data, std::wstring_view systemFolder);

// A value of Windows NT\CurrentVersion\Fonts: the font's file, relative to
// the Fonts folder unless it is a full path (per-user fonts are stored with
// their full path). A Type 1 font names its two files, "x.pfm|x.pfb".
std::vector<Reference> FontFiles(std::wstring_view data, std::wstring_view fontsFolder);

// A value of Microsoft\Windows\Help or Microsoft\Windows\HTML Help: the value's
// name is the help file and its data the folder that holds it. No folder:
// not judged (the help engine would look in its own folders).
//   "notepad.chm", "C:\Windows\Help" => C:\Windows\Help\notepad.chm
std::vector<Reference> HelpFile(std::wstring_view valueName, std::wstring_view folder);

}  // namespace host
