#include "scan_places.h"

#include <algorithm>

namespace host {
namespace {

constexpr const wchar_t* kCurrentVersion = L"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const wchar_t* kNtCurrentVersion = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const wchar_t* kControl = L"System\\CurrentControlSet\\Control";

// The shell extension handler lists below a file class (and "*", Directory,
// Folder, Drive, ...): each subkey is a handler naming its class.
constexpr const wchar_t* kHandlerLists[] = {L"ContextMenuHandlers", L"PropertySheetHandlers", L"DragDropHandlers",
                                            L"CopyHookHandlers", L"ColumnHandlers"};

PlaceTarget Values(RootKey root, std::wstring pattern, ValueFormat format) {
  return {root, std::move(pattern), ValueSelect::AllStrings, {}, format == ValueFormat::Command, format};
}

PlaceTarget Listed(RootKey root, std::wstring pattern, std::vector<const wchar_t*> names, ValueFormat format) {
  return {root, std::move(pattern), ValueSelect::Listed, std::move(names), format == ValueFormat::Command, format};
}

// One row of the table, who reads the place beside what it holds.
Place Row(const wchar_t* id, const wchar_t* description, PlaceReaders readBy, std::vector<PlaceTarget> targets,
          bool servicePaths = false, FilePlace files = FilePlace::None) {
  return {id, description, std::move(targets), servicePaths, files, readBy};
}

PlaceTarget Handlers(RootKey root, std::wstring pattern) {
  return {root, std::move(pattern), ValueSelect::HandlerClass, {}, false, ValueFormat::ClassId};
}

}  // namespace

const std::vector<Place>& ScanPlaces() {
  static const std::vector<Place> places = [] {
    const std::wstring cv = kCurrentVersion;
    const std::wstring nt = kNtCurrentVersion;
    const std::wstring control = kControl;
    const std::vector<const wchar_t*> uninstallValues = {L"DisplayIcon", L"UninstallString", L"QuietUninstallString",
                                                         L"InstallLocation"};
    const RootKey hklm = RootKey::LocalMachine, hkcu = RootKey::CurrentUser, hkcr = RootKey::ClassesRoot;
    std::vector<Place> list;
    list.push_back(Row(L"run",
                       L"programs started at logon or boot: Run, RunOnce, RunServices, RunServicesOnce, the policy Run "
                       L"key and Terminal Server's install-mode Run keys, machine and user; command lines",
                       {Reader::System64, L"Explorer (64-bit), both views"}, {}));
    for (RootKey root : {hklm, hkcu}) {
      for (const wchar_t* sub :
           {L"\\Run", L"\\RunOnce", L"\\Policies\\Explorer\\Run", L"\\RunServices", L"\\RunServicesOnce"}) {
        list.back().targets.push_back({root, cv + sub, ValueSelect::AllStrings, {}, true});
      }
    }
    for (const wchar_t* sub : {L"\\Run", L"\\RunOnce"}) {
      list.back().targets.push_back(
          {hklm, nt + L"\\Terminal Server\\Install\\" + cv + sub, ValueSelect::AllStrings, {}, true});
    }
    list.push_back(Row(L"run-once-ex",
                       L"RunOnceEx: each section's entries (a DLL of \"DLL|function|arguments\", or the command line "
                       L"of \"||command\") and the DLLs of Depend, machine and user",
                       {Reader::ViewsOwn, L"the RunOnceEx processor of the view's bitness"},
                       {Values(hklm, cv + L"\\RunOnceEx\\*", ValueFormat::RunOnceEx),
                        Values(hklm, cv + L"\\RunOnceEx\\*\\Depend", ValueFormat::RunOnceEx),
                        Values(hkcu, cv + L"\\RunOnceEx\\*", ValueFormat::RunOnceEx),
                        Values(hkcu, cv + L"\\RunOnceEx\\*\\Depend", ValueFormat::RunOnceEx)}));
    list.push_back(Row(L"app-paths", L"App Paths: each program's registered file and its \"Path\"",
                       {Reader::ViewsOwn, L"the shell of every program (one key for both views)"},
                       {{hklm, cv + L"\\App Paths\\*", ValueSelect::Listed, {L"", L"Path"}},
                        {hkcu, cv + L"\\App Paths\\*", ValueSelect::Listed, {L"", L"Path"}}}));
    list.push_back(Row(L"uninstall",
                       L"installed programs: DisplayIcon, UninstallString, QuietUninstallString, InstallLocation",
                       {Reader::ViewsOwn, L"uninstallers of the view's bitness"},
                       {{hklm, cv + L"\\Uninstall\\*", ValueSelect::Listed, uninstallValues},
                        {hkcu, cv + L"\\Uninstall\\*", ValueSelect::Listed, uninstallValues}}));
    list.push_back(Row(L"shared-dlls",
                       L"SharedDLLs: shared files counted by installers (the value names are the paths)",
                       {Reader::ViewsOwn, L"installers of the view's bitness"},
                       {{hklm, cv + L"\\SharedDLLs", ValueSelect::Names, {}}}));
    list.push_back(Row(L"clsid", L"COM classes: InprocServer32, LocalServer32 and DefaultIcon",
                       {Reader::ViewsOwn, L"COM and its clients of the view's bitness"},
                       {{hkcr, L"CLSID\\*\\InprocServer32", ValueSelect::Listed, {L""}},
                        {hkcr, L"CLSID\\*\\LocalServer32", ValueSelect::Listed, {L""}, true},
                        {hkcr, L"CLSID\\*\\DefaultIcon", ValueSelect::Listed, {L""}}}));
    list.push_back(Row(L"file-types",
                       L"file types: the command of shell\\open\\command and every other verb, and the DefaultIcon, "
                       L"of every class",
                       {Reader::ViewsOwn, L"the shell of programs of the view's bitness"},
                       {{hkcr, L"*\\shell\\*\\command", ValueSelect::Listed, {L""}, true},
                        {hkcr, L"*\\DefaultIcon", ValueSelect::Listed, {L""}}}));
    list.push_back(Row(L"typelib", L"type libraries: the win32 file of every version and locale",
                       {Reader::ViewsOwn, L"COM clients of the view's bitness"},
                       {{hkcr, L"TypeLib\\*\\*\\*\\win32", ValueSelect::Listed, {L""}}}));
    list.push_back(
        Row(L"services",
            L"services and drivers: ImagePath, Parameters\\ServiceDll, and FailureCommand (a command line "
            L"run when the service fails)",
            {Reader::System64, L"the service manager and svchost (64-bit)"},
            {{hklm, L"System\\CurrentControlSet\\Services\\*", ValueSelect::Listed, {L"ImagePath"}, true},
             {hklm, L"System\\CurrentControlSet\\Services\\*\\Parameters", ValueSelect::Listed, {L"ServiceDll"}},
             Listed(hklm, L"System\\CurrentControlSet\\Services\\*", {L"FailureCommand"}, ValueFormat::Command)},
            true));
    list.push_back(Row(L"winlogon", L"Winlogon: Shell and Userinit",
                       {Reader::ViewsOwn, L"Winlogon (64-bit), from the 64-bit view"},
                       {{hklm, nt + L"\\Winlogon", ValueSelect::Listed, {L"Shell", L"Userinit"}, true}}));
    list.push_back(Row(L"winlogon-notify", L"Winlogon notification packages: each one's DllName, a DLL",
                       {Reader::ViewsOwn, L"Winlogon (64-bit), from the 64-bit view"},
                       {Listed(hklm, nt + L"\\Winlogon\\Notify\\*", {L"DllName"}, ValueFormat::Dll)}));
    list.push_back(Row(L"active-setup",
                       L"Active Setup: each installed component's StubPath, a command line run once per user at logon",
                       {Reader::ViewsOwn, L"Active Setup at logon, of the view's bitness"},
                       {Listed(hklm, L"Software\\Microsoft\\Active Setup\\Installed Components\\*", {L"StubPath"},
                               ValueFormat::Command),
                        Listed(hkcu, L"Software\\Microsoft\\Active Setup\\Installed Components\\*", {L"StubPath"},
                               ValueFormat::Command)}));
    list.push_back(Row(L"ifeo",
                       L"Image File Execution Options: each program's Debugger, a command line started in the "
                       L"program's place",
                       {Reader::ViewsOwn, L"process start in programs of the view's bitness"},
                       {Listed(hklm, nt + L"\\Image File Execution Options\\*", {L"Debugger"}, ValueFormat::Command)}));
    list.push_back(
        Row(L"cmd-autorun",
            L"Command Processor AutoRun: a cmd.exe line run as each cmd.exe starts, split into its commands "
            L"(built-in commands not judged), machine and user",
            {Reader::ViewsOwn, L"cmd.exe of the view's bitness"},
            {Listed(hklm, L"Software\\Microsoft\\Command Processor", {L"AutoRun"}, ValueFormat::CmdAutoRun),
             Listed(hkcu, L"Software\\Microsoft\\Command Processor", {L"AutoRun"}, ValueFormat::CmdAutoRun)}));
    list.push_back(Row(L"appinit",
                       L"AppInit_DLLs: DLLs loaded into every program that loads user32, separated by blanks or commas",
                       {Reader::ViewsOwn, L"user32 in every program of the view's bitness"},
                       {Listed(hklm, nt + L"\\Windows", {L"AppInit_DLLs"}, ValueFormat::AppInitDlls)}));
    list.push_back(Row(L"appcert", L"AppCertDlls: DLLs loaded into every program that starts another; each value a DLL",
                       {Reader::ViewsOwn, L"process start in every program (one key for both views)"},
                       {Values(hklm, control + L"\\Session Manager\\AppCertDlls", ValueFormat::Dll)}));
    list.push_back(Row(L"known-dlls",
                       L"KnownDLLs: each value a DLL in the system folder, DllDirectory and DllDirectory32 the folders",
                       {Reader::ViewsOwn, L"the loader of every program (one key for both views)"},
                       {Values(hklm, control + L"\\Session Manager\\KnownDLLs", ValueFormat::KnownDll)}));
    list.push_back(
        Row(L"lsa-packages",
            L"LSA's Authentication, Notification and Security Packages: lists of bare DLL names in the system "
            L"folder",
            {Reader::System64, L"LSA (64-bit)"},
            {{hklm,
              control + L"\\Lsa",
              ValueSelect::ListedLists,
              {L"Authentication Packages", L"Notification Packages", L"Security Packages"},
              false,
              ValueFormat::LsaPackage}}));
    list.push_back(Row(L"print-monitors",
                       L"print monitors: each one's Driver, a DLL in the system folder unless a full path",
                       {Reader::System64, L"the print spooler (64-bit)"},
                       {Listed(hklm, control + L"\\Print\\Monitors\\*", {L"Driver"}, ValueFormat::PrintMonitor)}));
    list.push_back(Row(L"shell-service-objects",
                       L"ShellServiceObjectDelayLoad: class ids explorer creates at logon, each judged through its "
                       L"class's server",
                       {Reader::ViewsOwn, L"Explorer of the view's bitness"},
                       {Values(hklm, cv + L"\\ShellServiceObjectDelayLoad", ValueFormat::ClassId),
                        Values(hkcu, cv + L"\\ShellServiceObjectDelayLoad", ValueFormat::ClassId)}));
    list.push_back(Row(L"browser-helpers",
                       L"Browser Helper Objects: each key's class id, judged through its class's server",
                       {Reader::ViewsOwn, L"the browser of the view's bitness"},
                       {Handlers(hklm, cv + L"\\Explorer\\Browser Helper Objects\\*"),
                        Handlers(hkcu, cv + L"\\Explorer\\Browser Helper Objects\\*")}));
    list.push_back(Row(L"shell-extensions",
                       L"shell extension handlers (shellex\\ContextMenuHandlers and the other handler lists of every "
                       L"class): each handler's class id, judged through its class's server",
                       {Reader::ViewsOwn, L"the shell of programs of the view's bitness"}, {}));
    for (const wchar_t* handlers : kHandlerLists) {
      list.back().targets.push_back(Handlers(hkcr, std::wstring(L"*\\shellex\\") + handlers + L"\\*"));
    }
    list.back().targets.push_back(Handlers(hkcr, L"Directory\\Background\\shellex\\ContextMenuHandlers\\*"));
    list.push_back(Row(L"icon-overlays",
                       L"ShellIconOverlayIdentifiers: each overlay's class id, judged through its class's server",
                       {Reader::ViewsOwn, L"the shell of programs of the view's bitness"},
                       {Handlers(hklm, cv + L"\\Explorer\\ShellIconOverlayIdentifiers\\*")}));
    list.push_back(
        Row(L"approved-extensions",
            L"approved shell extensions: the value names are class ids, judged through their classes' servers",
            {Reader::ViewsOwn, L"the shell of programs of the view's bitness"},
            {{hklm, cv + L"\\Shell Extensions\\Approved", ValueSelect::Names, {}, false, ValueFormat::ClassId},
             {hkcu, cv + L"\\Shell Extensions\\Approved", ValueSelect::Names, {}, false, ValueFormat::ClassId}}));
    list.push_back(
        Row(L"fonts",
            L"installed fonts: each value a font file relative to the Fonts folder unless a full path "
            L"(a Type 1 font names two, \"x.pfm|x.pfb\"), machine and user",
            {Reader::ViewsOwn, L"the font loader of the view's bitness"},
            {Values(hklm, nt + L"\\Fonts", ValueFormat::Font), Values(hkcu, nt + L"\\Fonts", ValueFormat::Font)}));
    list.push_back(
        Row(L"help-files",
            L"help files: each value's name a help file, its text the folder that holds it (Help, HTML Help)",
            {Reader::ViewsOwn, L"the help viewers of the view's bitness"},
            {Values(hklm, L"Software\\Microsoft\\Windows\\Help", ValueFormat::HelpFile),
             Values(hklm, L"Software\\Microsoft\\Windows\\HTML Help", ValueFormat::HelpFile)}));
    list.push_back(Row(L"shortcuts",
                       L"shortcuts (.lnk) in the Startup folders, the Start Menu and the Desktop, all users and the "
                       L"current user: each one's stored target (with its arguments when it is a program), never "
                       L"resolved; other files in a Startup folder are themselves the reference",
                       {Reader::System64, L"Explorer (64-bit)"}, {}, false, FilePlace::Shortcuts));
    list.push_back(Row(L"tasks",
                       L"scheduled tasks: each task file's Exec actions (Command with Arguments, WorkingDirectory) and "
                       L"ComHandler class ids, judged through the class's server",
                       {Reader::System64, L"the Task Scheduler (64-bit)"}, {}, false, FilePlace::Tasks));
    return list;
  }();
  return places;
}

View ReaderView(const Place& place, const std::wstring& view) {
  if (place.readBy.reader == Reader::System64 || view == L"64") return View::Bit64;
  if (view == L"shared") return View::Shared;
  // The 32-bit view, or the one view of 32-bit Windows.
  return View::Bit32;
}

std::vector<std::wstring> PlaceLocations(const Place& place) {
  switch (place.files) {
    case FilePlace::Shortcuts:
      return {L"Startup, all users and current user (its subfolders read as Start Menu entries)",
              L"Start Menu, all users and current user (with subfolders)",
              L"Desktop, all users and current user (with no subfolders)"};
    case FilePlace::Tasks:
      return {L"the native System32\\Tasks folder, with subfolders"};
    case FilePlace::None:
      break;
  }
  std::vector<std::wstring> keys;
  for (const PlaceTarget& target : place.targets) {
    const std::wstring key = std::wstring(RootName(target.root)) + L"\\" + target.pattern;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  return keys;
}

}  // namespace host
