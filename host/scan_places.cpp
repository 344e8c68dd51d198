#include "scan_places.h"

namespace host {
namespace {

constexpr const wchar_t* kCurrentVersion = L"Software\\Microsoft\\Windows\\CurrentVersion";

}  // namespace

const std::vector<Place>& ScanPlaces() {
  static const std::vector<Place> places = [] {
    const std::wstring cv = kCurrentVersion;
    const std::vector<const wchar_t*> uninstallValues = {L"DisplayIcon", L"UninstallString",
                                                         L"QuietUninstallString", L"InstallLocation"};
    std::vector<Place> list;
    list.push_back({L"run", L"programs started at logon: Run, RunOnce and the policy Run key, machine and user",
                    {}});
    for (RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser}) {
      for (const wchar_t* sub : {L"\\Run", L"\\RunOnce", L"\\Policies\\Explorer\\Run"}) {
        list.back().targets.push_back({root, cv + sub, ValueSelect::AllStrings, {}, true});
      }
    }
    list.push_back({L"app-paths", L"App Paths: each program's registered file and its \"Path\"",
                    {{RootKey::LocalMachine, cv + L"\\App Paths\\*", ValueSelect::Listed, {L"", L"Path"}},
                     {RootKey::CurrentUser, cv + L"\\App Paths\\*", ValueSelect::Listed, {L"", L"Path"}}}});
    list.push_back({L"uninstall", L"installed programs: DisplayIcon, UninstallString, QuietUninstallString, InstallLocation",
                    {{RootKey::LocalMachine, cv + L"\\Uninstall\\*", ValueSelect::Listed, uninstallValues},
                     {RootKey::CurrentUser, cv + L"\\Uninstall\\*", ValueSelect::Listed, uninstallValues}}});
    list.push_back({L"shared-dlls", L"SharedDLLs: shared files counted by installers (the value names are the paths)",
                    {{RootKey::LocalMachine, cv + L"\\SharedDLLs", ValueSelect::Names, {}}}});
    list.push_back({L"clsid", L"COM classes: InprocServer32, LocalServer32 and DefaultIcon",
                    {{RootKey::ClassesRoot, L"CLSID\\*\\InprocServer32", ValueSelect::Listed, {L""}},
                     {RootKey::ClassesRoot, L"CLSID\\*\\LocalServer32", ValueSelect::Listed, {L""}, true},
                     {RootKey::ClassesRoot, L"CLSID\\*\\DefaultIcon", ValueSelect::Listed, {L""}}}});
    list.push_back({L"file-types", L"file types: shell\\<verb>\\command and DefaultIcon of every class",
                    {{RootKey::ClassesRoot, L"*\\shell\\*\\command", ValueSelect::Listed, {L""}, true},
                     {RootKey::ClassesRoot, L"*\\DefaultIcon", ValueSelect::Listed, {L""}}}});
    list.push_back({L"typelib", L"type libraries: the win32 file of every version and locale",
                    {{RootKey::ClassesRoot, L"TypeLib\\*\\*\\*\\win32", ValueSelect::Listed, {L""}}}});
    list.push_back({L"services", L"services and drivers: ImagePath and Parameters\\ServiceDll",
                    {{RootKey::LocalMachine, L"System\\CurrentControlSet\\Services\\*", ValueSelect::Listed, {L"ImagePath"}, true},
                     {RootKey::LocalMachine, L"System\\CurrentControlSet\\Services\\*\\Parameters", ValueSelect::Listed,
                      {L"ServiceDll"}}},
                    true});
    list.push_back({L"winlogon", L"Winlogon: Shell and Userinit",
                    {{RootKey::LocalMachine, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                      ValueSelect::Listed, {L"Shell", L"Userinit"}, true}}});
    return list;
  }();
  return places;
}

}  // namespace host
