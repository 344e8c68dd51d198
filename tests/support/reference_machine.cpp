#include "support/reference_machine.h"

#include <string>

#include "pathcheck/system_folders.h"

namespace reference_machine {

using test_platform::Model;
using test_platform::RegistryView;

test_platform::Model& Build(bool wow64) {
  Model& m = test_platform::ResetModel();
  m.SetDrives(u"CDN");
  m.AddNetworkDrive(u'N');

  for (const char16_t* file : {
           u"c:\\windows\\notepad.exe",
           u"c:\\windows\\system32\\notepad.exe",
           u"c:\\windows\\system32\\shell32.dll",
           u"c:\\windows\\system32\\rundll32.exe",
           u"c:\\windows\\system32\\msiexec.exe",
           u"c:\\windows\\syswow64\\shell32.dll",
           u"c:\\windows\\syswow64\\wow64only.dll",
           u"c:\\program files\\app\\app.exe",
           u"c:\\program files\\app\\filter.ax",
           u"c:\\program files\\x64\\x64.exe",
           u"c:\\program files (x86)\\legacy\\legacy.exe",
           u"c:\\program files\\acme\\help.htm",
           u"c:\\tools\\tool.exe",
           u"c:\\tools\\panel.cpl",
           u"c:\\tools\\registered.exe",
           u"c:\\data\\a.txt",
           u"c:\\data\\my docs\\b.txt",
           u"c:\\some-file.txt",
           u"c:\\acme\\my.exec\\run.exe",
           u"c:\\acme\\x.exe.bak",
           u"c:\\acme\\data.axml",
           u"c:\\acme\\sub dir\\y.dll",
           u"\\\\server\\share\\here.txt",
       }) {
    m.AddFile(file);
  }
  m.AddFolder(u"c:\\temp");
  m.AddProtectedFile(u"c:\\windows\\system32\\protected.dll");

  m.SetEnv(u"windir", u"C:\\Windows");
  m.SetEnv(u"SystemRoot", u"C:\\Windows");
  m.SetEnv(u"DATA", u"c:\\data");
  m.SetEnv(u"TOOLS", u"C:\\Tools");
  m.SetEnv(u"SHARE", u"N:\\Share");  // on the network drive
  m.SetEnv(u"GONE_DRIVER", u"\\??\\C:\\Drivers\\gone.sys");
  m.SetEnv(u"ProgramFiles", wow64 ? u"C:\\Program Files (x86)" : u"C:\\Program Files");

  m.AddSearchFolder(u"c:\\windows\\system32");
  m.AddSearchFolder(u"c:\\windows");

  const std::u16string appPaths(kAppPaths);
  m.SetRegistryString(RegistryView::k32, appPaths + u"registered.exe", u"",
                      u"c:\\tools\\registered.exe");
  m.SetRegistryString(RegistryView::k32, appPaths + u"stale.exe", u"", u"c:\\gone\\stale.exe");
  m.SetRegistryString(RegistryView::k32, appPaths + u"folder.exe", u"", u"c:\\gone\\folder.exe");
  m.SetRegistryString(RegistryView::k32, appPaths + u"folder.exe", u"Path", u"c:\\tools");
  m.SetRegistryString(RegistryView::k32, appPaths + u"quoted.exe", u"",
                      u"\"c:\\tools\\tool.exe\"");
  m.SetRegistryString(RegistryView::k32, appPaths + u"expand.exe", u"", u"%TOOLS%\\tool.exe",
                      platform::kRegExpandSz);
  m.SetRegistryString(RegistryView::k32, appPaths + u"literal.exe", u"", u"%TOOLS%\\tool.exe");
  m.SetRegistryString(RegistryView::k64, appPaths + u"only64.exe", u"", u"c:\\tools\\tool.exe");

  m.SetWow64(wow64);
  m.SetWow64SystemDirectory(wow64 ? u"c:\\windows\\syswow64" : u"");

  pathcheck::LoadProcessFacts();
  m.ClearCalls();
  return m;
}

}  // namespace reference_machine
