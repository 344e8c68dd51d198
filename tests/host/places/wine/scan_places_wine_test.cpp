// Every place of the scan, planted in this prefix with broken and live
// entries of its own format, and refcheck.exe run as a user runs it: each
// broken reference must be reported (missing, or class not registered), and
// no live one, in the plain text, CSV and JSON outputs alike; and the scans
// must leave every planted shortcut and task file (bytes and times) and every
// planted registry value as it was. Registry places that are per view are
// planted in both views under WOW64. The places whose entries only 64-bit
// programs read name, through system32, a file that under WOW64 only the
// 32-bit system folder holds (broken there alone), beside files of the
// native folder or of both, and the same names read by 32-bit programs.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/places/reference_printer.h"
#include "host/places/wine/planting_win.h"
#include "support/csv_fields.h"
#include "shortcut_folders_win.h"
#include "shortcut_reader_win.h"
#include "support/program_runner_win.h"
#include "support/scratch_win.h"
#include "task_folder_win.h"
#include "text.h"

namespace host {
namespace {

enum class View { Bit32, Bit64 };

REGSAM ViewFlag(View view, bool wow64) {
  if (!wow64) return 0;
  return view == View::Bit32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

const char* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  return "HKCR";
}

// One reference a planted entry holds, and whether it is broken.
struct Expect {
  std::wstring checkedText;
  bool broken;
};

// One registry value the test writes, with the references it must give.
struct Value {
  const char* place;
  HKEY root;
  std::wstring key;
  std::wstring name;  // empty: the default value
  DWORD type;         // REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ (data: the strings, each ended by a NUL)
  std::wstring data;
  View view;
  std::vector<Expect> expect;
  // The name a finding shows as value_name (a handler key's class id is
  // its default value's; an approved extension's name is the text).
  std::wstring shownName = L"\x01";
};

// What a value was before the test wrote it, to be put back exactly.
struct Before {
  bool keyExisted = false;
  std::wstring deepestExisting;  // the value's key or its nearest ancestor that existed
  bool valueExisted = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

bool KeyExists(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// The value's data and type as it is now; false when it is not there.
bool ReadRaw(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view, DWORD& type,
             std::vector<BYTE>& bytes) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &handle) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  bool ok = RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  bytes.assign(size, 0);
  ok = ok && RegQueryValueExW(handle, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return ok;
}

class ScanPlaces : public testing::Test {
 protected:
  void TearDown() override {
    for (size_t i = values_.size(); i-- > 0;) {
      const Value& value = values_[i];
      const Before& before = befores_[i];
      const REGSAM view = ViewFlag(value.view, wow64_);
      HKEY handle = nullptr;
      if (RegOpenKeyExW(value.root, value.key.c_str(), 0, KEY_SET_VALUE | view, &handle) == ERROR_SUCCESS) {
        if (before.valueExisted) {
          RegSetValueExW(handle, value.name.c_str(), 0, before.type, before.bytes.data(),
                         static_cast<DWORD>(before.bytes.size()));
        } else {
          RegDeleteValueW(handle, value.name.c_str());
        }
        RegCloseKey(handle);
      }
      if (before.keyExisted) continue;
      // The keys the test made, from the value's up to the first that was
      // there; each goes only when nothing else is left in it.
      std::wstring key = value.key;
      while (key.size() > before.deepestExisting.size()) {
        RegDeleteKeyExW(value.root, key.c_str(), view, 0);
        const size_t cut = key.rfind(L'\\');
        if (cut == std::wstring::npos) break;
        key.resize(cut);
      }
    }
  }

  bool Plant(const Value& value) {
    const REGSAM view = ViewFlag(value.view, wow64_);
    Before before;
    before.keyExisted = KeyExists(value.root, value.key, view);
    before.deepestExisting = value.key;
    while (!before.deepestExisting.empty() && !KeyExists(value.root, before.deepestExisting, view)) {
      const size_t cut = before.deepestExisting.rfind(L'\\');
      before.deepestExisting.resize(cut == std::wstring::npos ? 0 : cut);
    }
    before.valueExisted = ReadRaw(value.root, value.key, value.name, view, before.type, before.bytes);
    values_.push_back(value);
    befores_.push_back(before);
    HKEY handle = nullptr;
    if (RegCreateKeyExW(value.root, value.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const DWORD bytes = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
    const LONG status =
        RegSetValueExW(handle, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.c_str()), bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
  }

  const bool wow64_ = scratch::InWow64Prefix();
  std::vector<Value> values_;
  std::vector<Before> befores_;
};

// A class id of this test's own.
std::wstring ClassId(int n) {
  wchar_t text[64];
  swprintf(text, 64, L"{5EFC7A11-0000-4000-8000-%012d}", 900 + n);
  return text;
}

// One reference as the outputs show it, and whether it is a finding there.
struct Shown {
  std::string key, valueName, checkedText;
  bool operator<(const Shown& other) const {
    return std::tie(key, valueName, checkedText) < std::tie(other.key, other.valueName, other.checkedText);
  }
};

TEST_F(ScanPlaces, EveryBrokenReferenceOfEveryPlaceIsFoundAndNoLiveOne) {
  places_test::ScratchFolder root(L"scan-places");
  ASSERT_TRUE(root.ok());
  ComApartment com;
  ASSERT_TRUE(com.ok());
  const std::wstring t = root.path();
  scratch::Files files;
  for (const wchar_t* name : {L"live.dll", L"live.exe", L"live.cmd", L"refcheck-places-live.chm", L"live32.dll"}) {
    ASSERT_TRUE(files.File(t + L"\\" + name, "MZ")) << Ascii(name);
  }
  const std::wstring nativeSystem = scratch::NativeSystemFolderPath();
  ASSERT_TRUE(files.File(nativeSystem + L"\\refcheck-places-live.dll", "MZ"));
  // The system folder as refcheck.exe names it in what it checks, and as
  // this 32-bit process sees it (under WOW64, SysWOW64).
  wchar_t buffer[MAX_PATH];
  const std::wstring system(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
  // Only in the system folder this process sees; only in the native one; in
  // both (one folder on 32-bit Windows).
  ASSERT_TRUE(files.File(system + L"\\refcheck-places-wow64.dll", "MZ"));
  ASSERT_TRUE(files.File(system + L"\\refcheck-places-wow64.exe", "MZ"));
  ASSERT_TRUE(files.File(nativeSystem + L"\\refcheck-places-native.exe", "MZ"));
  ASSERT_TRUE(files.File(system + L"\\refcheck-places-both.dll", "MZ"));
  if (wow64_) ASSERT_TRUE(files.File(nativeSystem + L"\\refcheck-places-both.dll", "MZ"));
  // Broken under WOW64 alone: what a 64-bit program does not see.
  const bool wow64Only = wow64_;
  const std::wstring fonts = scratch::WindowsFolderPath() + L"\\Fonts";
  ASSERT_TRUE(files.Folder(fonts));
  ASSERT_TRUE(files.File(fonts + L"\\refcheck-places-live.ttf", "font"));

  const std::wstring cv = L"Software\\Microsoft\\Windows\\CurrentVersion";
  const std::wstring nt = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
  const std::wstring control = L"System\\CurrentControlSet\\Control";
  const HKEY hklm = HKEY_LOCAL_MACHINE, hkcu = HKEY_CURRENT_USER, hkcr = HKEY_CLASSES_ROOT;
  const View v32 = View::Bit32, v64 = View::Bit64;
  const DWORD sz = REG_SZ, multi = REG_MULTI_SZ;
  // The classes: registered with a server that is there (in each view), not
  // registered, and registered with a server that is gone.
  const std::wstring live = ClassId(1), live32 = ClassId(2), serverGone = ClassId(3);
  const std::wstring gone[] = {ClassId(11), ClassId(12), ClassId(13), ClassId(14), ClassId(15), ClassId(16)};
  std::vector<Value> classKeys = {
      {"", hkcr, L"CLSID\\" + live, L"", sz, L"Refcheck places live", v64, {}},
      {"", hkcr, L"CLSID\\" + live + L"\\InprocServer32", L"", sz, t + L"\\live.dll", v64, {}},
      {"", hkcr, L"CLSID\\" + live32 + L"\\InprocServer32", L"", sz, t + L"\\live32.dll", v32, {}},
      {"", hkcr, L"CLSID\\" + serverGone + L"\\InprocServer32", L"", sz, t + L"\\gone-server.dll", v64, {}},
  };
  for (const auto& [n, server, view] : {std::tuple{20, L"\\refcheck-places-wow64.dll", v64},
                                        std::tuple{21, L"\\refcheck-places-wow64.dll", v32},
                                        std::tuple{22, L"\\refcheck-places-both.dll", v64}}) {
    classKeys.push_back({"", hkcr, L"CLSID\\" + ClassId(n) + L"\\InprocServer32", L"", sz, system + server, view, {}});
  }
  if (wow64_) {
    // The live class in the 32-bit view too, for the places read there.
    classKeys.push_back({"", hkcr, L"CLSID\\" + live + L"\\InprocServer32", L"", sz, t + L"\\live.dll", v32, {}});
    classKeys.push_back(
        {"", hkcr, L"CLSID\\" + serverGone + L"\\InprocServer32", L"", sz, t + L"\\gone-server.dll", v32, {}});
  }

  const std::vector<Value> planted = {
      {"run", hklm, cv + L"\\RunServices", L"RefcheckPlaces gone", sz, t + L"\\gone-service.exe /x", v32,
       {{t + L"\\gone-service.exe /x", true}}},
      {"run", hkcu, cv + L"\\RunServicesOnce", L"RefcheckPlaces live", sz, t + L"\\live.exe /x", v64,
       {{t + L"\\live.exe /x", false}}},
      {"run", hklm, nt + L"\\Terminal Server\\Install\\" + cv + L"\\Run", L"RefcheckPlaces gone", sz,
       L"\"" + t + L"\\gone ts.exe\" /a", v64, {{L"\"" + t + L"\\gone ts.exe\" /a", true}}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlaces", L"", sz, L"Setting up", v32, {}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlaces", L"1", sz, t + L"\\gone-entry.dll|DllInstall|/i",
       v32, {{t + L"\\gone-entry.dll", true}}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlaces", L"2", sz, L"||" + t + L"\\live.exe /s", v32,
       {{t + L"\\live.exe /s", false}}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlaces\\Depend", L"1", sz, t + L"\\gone-depend", v64,
       {{t + L"\\gone-depend.dll", true}}},
      {"active-setup", hklm, L"Software\\Microsoft\\Active Setup\\Installed Components\\RefcheckPlaces", L"StubPath",
       sz, L"regsvr32.exe /s " + t + L"\\gone-stub.dll", v64,
       {{L"regsvr32.exe /s " + t + L"\\gone-stub.dll", false}, {t + L"\\gone-stub.dll", true}}},
      {"active-setup", hklm, L"Software\\Microsoft\\Active Setup\\Installed Components\\RefcheckPlacesLive",
       L"StubPath", sz, t + L"\\live.exe /install", v32, {{t + L"\\live.exe /install", false}}},
      {"ifeo", hklm, nt + L"\\Image File Execution Options\\refcheck-places-gone.exe", L"Debugger", sz,
       t + L"\\gone-debugger.exe -p", v64, {{t + L"\\gone-debugger.exe -p", true}}},
      {"ifeo", hklm, nt + L"\\Image File Execution Options\\refcheck-places-live.exe", L"Debugger", sz,
       L"\"" + t + L"\\live.exe\"", v32, {{L"\"" + t + L"\\live.exe\"", false}}},
      {"cmd-autorun", hkcu, L"Software\\Microsoft\\Command Processor", L"AutoRun", sz,
       L"@echo off & " + t + L"\\gone.cmd 2>nul & " + t + L"\\live.cmd", v64,
       {{L"echo off", false}, {t + L"\\gone.cmd", true}, {t + L"\\live.cmd", false}}},
      {"services", hklm, L"System\\CurrentControlSet\\Services\\RefcheckPlaces", L"ImagePath", sz,
       t + L"\\live.exe", v64, {{t + L"\\live.exe", false}}},
      {"services", hklm, L"System\\CurrentControlSet\\Services\\RefcheckPlaces", L"FailureCommand", sz,
       t + L"\\gone-failure.exe restart", v64, {{t + L"\\gone-failure.exe restart", true}}},
      {"winlogon-notify", hklm, nt + L"\\Winlogon\\Notify\\RefcheckPlaces", L"DllName", sz, t + L"\\gone-notify.dll",
       v64, {{t + L"\\gone-notify.dll", true}}},
      {"winlogon-notify", hklm, nt + L"\\Winlogon\\Notify\\RefcheckPlacesLive", L"DllName", sz, t + L"\\live", v32,
       {{t + L"\\live.dll", false}}},
      {"appinit", hklm, nt + L"\\Windows", L"AppInit_DLLs", sz,
       t + L"\\live.dll," + t + L"\\gone-appinit refcheck-places-wow64 refcheck-places-both.dll", v64,
       {{t + L"\\live.dll", false},
        {t + L"\\gone-appinit.dll", true},
        {L"refcheck-places-wow64.dll", wow64Only},
        {L"refcheck-places-both.dll", false}}},
      {"appinit", hklm, nt + L"\\Windows", L"AppInit_DLLs", sz,
       t + L"\\gone-appinit32.dll " + t + L"\\live32.dll,%SystemRoot%\\System32\\refcheck-places-wow64.dll", v32,
       {{t + L"\\gone-appinit32.dll", true},
        {t + L"\\live32.dll", false},
        {L"%SystemRoot%\\System32\\refcheck-places-wow64.dll", false}}},
      {"appcert", hklm, control + L"\\Session Manager\\AppCertDlls", L"RefcheckPlaces gone", sz,
       t + L"\\gone-cert.dll", v64, {{t + L"\\gone-cert.dll", true}}},
      {"appcert", hklm, control + L"\\Session Manager\\AppCertDlls", L"RefcheckPlaces live", sz, t + L"\\live.dll",
       v64, {{t + L"\\live.dll", false}}},
      {"known-dlls", hklm, control + L"\\Session Manager\\KnownDLLs", L"refcheck-places-gone", sz,
       L"refcheck-places-gone.dll", v64, {{system + L"\\refcheck-places-gone.dll", true}}},
      {"known-dlls", hklm, control + L"\\Session Manager\\KnownDLLs", L"refcheck-places-live", sz,
       L"refcheck-places-live.dll", v64, {{system + L"\\refcheck-places-live.dll", false}}},
      {"lsa-packages", hklm, control + L"\\Lsa", L"Notification Packages", multi,
       std::wstring(L"refcheck-places-live") + L'\0' + L"refcheck-places-gone" + L'\0' + L"refcheck-places-wow64" +
           L'\0' + L"refcheck-places-both" + L'\0',
       v64,
       {{system + L"\\refcheck-places-live.dll", false},
        {system + L"\\refcheck-places-gone.dll", true},
        {system + L"\\refcheck-places-wow64.dll", wow64Only},
        {system + L"\\refcheck-places-both.dll", false}}},
      {"print-monitors", hklm, control + L"\\Print\\Monitors\\RefcheckPlaces", L"Driver", sz,
       L"refcheck-places-gone-monitor.dll", v64, {{system + L"\\refcheck-places-gone-monitor.dll", true}}},
      {"print-monitors", hklm, control + L"\\Print\\Monitors\\RefcheckPlacesLive", L"Driver", sz, t + L"\\live.dll",
       v64, {{t + L"\\live.dll", false}}},
      {"shell-service-objects", hklm, cv + L"\\ShellServiceObjectDelayLoad", L"RefcheckPlaces gone", sz, gone[0],
       v64, {{gone[0], true}}},
      {"shell-service-objects", hklm, cv + L"\\ShellServiceObjectDelayLoad", L"RefcheckPlaces live", sz, live, v64,
       {{t + L"\\live.dll", false}}},
      {"shell-service-objects", hklm, cv + L"\\ShellServiceObjectDelayLoad", L"RefcheckPlaces server gone", sz,
       serverGone, v32, {{t + L"\\gone-server.dll", true}}},
      {"browser-helpers", hklm, cv + L"\\Explorer\\Browser Helper Objects\\" + gone[1], L"NoExplorer", sz, L"1", v32,
       {{gone[1], true}}, L""},
      {"browser-helpers", hklm, cv + L"\\Explorer\\Browser Helper Objects\\" + live32, L"", sz, L"live helper", v32,
       {{t + L"\\live32.dll", false}}},
      {"shell-extensions", hkcr, L"RefcheckPlaces.file\\shellex\\ContextMenuHandlers\\RefcheckPlaces", L"", sz,
       gone[2], v64, {{gone[2], true}}},
      {"shell-extensions", hkcr, L"Directory\\Background\\shellex\\ContextMenuHandlers\\RefcheckPlaces", L"", sz,
       live, v64, {{t + L"\\live.dll", false}}},
      {"icon-overlays", hklm, cv + L"\\Explorer\\ShellIconOverlayIdentifiers\\ RefcheckPlaces", L"", sz, serverGone,
       v64, {{t + L"\\gone-server.dll", true}}},
      {"approved-extensions", hkcu, cv + L"\\Shell Extensions\\Approved", gone[3], sz, L"Refcheck places gone", v64,
       {{gone[3], true}}, L""},
      {"approved-extensions", hkcu, cv + L"\\Shell Extensions\\Approved", live, sz, L"Refcheck places live", v64,
       {{t + L"\\live.dll", false}}, L""},
      {"fonts", hkcu, nt + L"\\Fonts", L"RefcheckPlaces Gone (TrueType)", sz, t + L"\\gone-font.ttf", v64,
       {{t + L"\\gone-font.ttf", true}}},
      {"fonts", hklm, nt + L"\\Fonts", L"RefcheckPlaces Live (TrueType)", sz, L"refcheck-places-live.ttf", v64,
       {{fonts + L"\\refcheck-places-live.ttf", false}}},
      {"help-files", hklm, L"Software\\Microsoft\\Windows\\Help", L"refcheck-places-gone.hlp", sz, t, v64,
       {{t + L"\\refcheck-places-gone.hlp", true}}},
      {"help-files", hklm, L"Software\\Microsoft\\Windows\\HTML Help", L"refcheck-places-live.chm", sz, t, v32,
       {{t + L"\\refcheck-places-live.chm", false}}},
      // Read by 64-bit programs alone (the 64-bit view, or a place a 64-bit
      // part of the system reads): a file only in SysWOW64 is not theirs;
      // read by 32-bit programs (the 32-bit view), it is, and so is one only
      // in the native folder.
      // A class of each view whose InprocServer32 is that file, created by
      // programs of its view.
      {"shell-service-objects", hklm, cv + L"\\ShellServiceObjectDelayLoad", L"RefcheckPlaces wow64", sz, ClassId(20),
       v64, {{system + L"\\refcheck-places-wow64.dll", wow64Only}}},
      {"shell-service-objects", hklm, cv + L"\\ShellServiceObjectDelayLoad", L"RefcheckPlaces wow64 32", sz,
       ClassId(21), v32, {{system + L"\\refcheck-places-wow64.dll", false}}},
      {"shell-service-objects", hklm, cv + L"\\ShellServiceObjectDelayLoad", L"RefcheckPlaces both", sz, ClassId(22),
       v64, {{system + L"\\refcheck-places-both.dll", false}}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlacesNative", L"1", sz,
       system + L"\\refcheck-places-wow64.dll|DllInstall|i", v64, {{system + L"\\refcheck-places-wow64.dll", wow64Only}}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlacesNative", L"2", sz,
       L"%SystemRoot%\\System32\\refcheck-places-live.dll|DllInstall|i", v64,
       {{L"%SystemRoot%\\System32\\refcheck-places-live.dll", false}}},
      {"run-once-ex", hklm, cv + L"\\RunOnceEx\\RefcheckPlaces32", L"1", sz,
       system + L"\\refcheck-places-live.dll|DllInstall|i", v32, {{system + L"\\refcheck-places-live.dll", false}}},
      {"active-setup", hklm, L"Software\\Microsoft\\Active Setup\\Installed Components\\RefcheckPlacesNative",
       L"StubPath", sz, L"%SystemRoot%\\system32\\refcheck-places-wow64.exe /install", v64,
       {{L"%SystemRoot%\\system32\\refcheck-places-wow64.exe /install", wow64Only}}},
      {"active-setup", hklm, L"Software\\Microsoft\\Active Setup\\Installed Components\\RefcheckPlaces32",
       L"StubPath", sz, L"%SystemRoot%\\system32\\refcheck-places-wow64.exe /install", v32,
       {{L"%SystemRoot%\\system32\\refcheck-places-wow64.exe /install", false}}},
      {"winlogon-notify", hklm, nt + L"\\Winlogon\\Notify\\RefcheckPlacesNative", L"DllName", sz,
       L"%SystemRoot%\\System32\\refcheck-places-wow64.dll", v64,
       {{L"%SystemRoot%\\System32\\refcheck-places-wow64.dll", wow64Only}}},
      {"winlogon-notify", hklm, nt + L"\\Winlogon\\Notify\\RefcheckPlaces32", L"DllName", sz,
       L"%SystemRoot%\\System32\\refcheck-places-wow64.dll", v32,
       {{L"%SystemRoot%\\System32\\refcheck-places-wow64.dll", false}}},
      {"print-monitors", hklm, control + L"\\Print\\Monitors\\RefcheckPlacesNative", L"Driver", sz,
       L"refcheck-places-wow64.dll", v64, {{system + L"\\refcheck-places-wow64.dll", wow64Only}}},
      {"print-monitors", hklm, control + L"\\Print\\Monitors\\RefcheckPlacesBoth", L"Driver", sz,
       L"refcheck-places-both.dll", v64, {{system + L"\\refcheck-places-both.dll", false}}},
      {"services", hklm, L"System\\CurrentControlSet\\Services\\RefcheckPlacesNative", L"FailureCommand", sz,
       L"%SystemRoot%\\System32\\refcheck-places-wow64.exe restart", v64,
       {{L"%SystemRoot%\\System32\\refcheck-places-wow64.exe restart", wow64Only}}},
      {"services", hklm, L"System\\CurrentControlSet\\Services\\RefcheckPlacesNativeLive", L"FailureCommand", sz,
       L"%SystemRoot%\\System32\\refcheck-places-native.exe restart", v64,
       {{L"%SystemRoot%\\System32\\refcheck-places-native.exe restart", false}}},
      // A Windows service's FailureCommand: its argument holds a list, and
      // its program is judged alone.
      {"services", hklm, L"System\\CurrentControlSet\\Services\\RefcheckPlacesList", L"FailureCommand", sz,
       t + L"\\gone-mrt.exe /S \"A=1.2;B=3.4\"", v64, {{t + L"\\gone-mrt.exe /S \"A=1.2;B=3.4\"", true}}},
      {"services", hklm, L"System\\CurrentControlSet\\Services\\RefcheckPlacesListLive", L"FailureCommand", sz,
       t + L"\\live.exe /S \"A=1.2;B=3.4\"", v64, {{t + L"\\live.exe /S \"A=1.2;B=3.4\"", false}}},
  };
  for (const Value& value : classKeys) ASSERT_TRUE(Plant(value)) << Ascii(value.key);
  // On 32-bit Windows there is one view: a value planted "in each view" is
  // one value, the last one written.
  for (const Value& value : planted) ASSERT_TRUE(Plant(value)) << value.place << " " << Ascii(value.key);
  // On 32-bit Windows the AppInit_DLLs of the "32-bit view" replaced the
  // other: only the last one written is there to be judged.
  std::vector<const Value*> judged;
  for (const Value& value : planted) {
    if (!wow64_ && value.place == std::string("appinit") && value.view == v64) continue;
    judged.push_back(&value);
  }

  // The files: shortcuts in the known folders, task files in the native
  // Tasks folder.
  const std::vector<ShortcutFolder> folders = KnownShortcutFolders();
  ASSERT_EQ(folders.size(), 6u);
  const std::wstring commonStartup = folders[0].path, userStartup = folders[1].path;
  const std::wstring commonMenu = folders[2].path, publicDesktop = folders[4].path;
  struct PlantedFile {
    std::wstring path;
    const char* place;
    std::wstring field;
    std::vector<Expect> expect;
  };
  const std::wstring tasks = NativeTasksFolder(wow64_);
  const std::wstring unicodeFolder = t + L"\\Zq\x0413\x043E\x0442\x043E\x0432\x043E";
  ASSERT_TRUE(files.File(unicodeFolder + L"\\ZqLive.exe", "MZ"));
  const std::wstring taskFolder = tasks + L"\\" + scratch::kTag;
  const std::vector<PlantedFile> plantedFiles = {
      {commonStartup + L"\\refcheck-places-gone.lnk", "shortcuts", L"target",
       {{t + L"\\gone-startup.exe /tray", true}}},
      {commonMenu + L"\\Programs\\" + scratch::kTag + L"\\live.lnk", "shortcuts", L"target", {{t + L"\\live.exe", false}}},
      {publicDesktop + L"\\refcheck-places-gone-readme.lnk", "shortcuts", L"target",
       {{t + L"\\gone-readme.txt", true}}},
      {userStartup + L"\\refcheck-places-computer.lnk", "shortcuts", L"shell item", {{L"", false}}},
      {userStartup + L"\\refcheck-places-live.cmd", "shortcuts", L"file",
       {{userStartup + L"\\refcheck-places-live.cmd", false}}},
      {taskFolder + L"\\gone", "tasks", L"Exec", {{t + L"\\gone-task.exe /run", true}}},
      {taskFolder + L"\\live", "tasks", L"Exec", {{L"live.exe", false}}},
      // What Explorer and the Task Scheduler, 64-bit programs, start from
      // the system folder.
      {commonMenu + L"\\Programs\\" + scratch::kTag + L"\\wow64.lnk", "shortcuts", L"target",
       {{system + L"\\refcheck-places-wow64.exe", wow64Only}}},
      {commonMenu + L"\\Programs\\" + scratch::kTag + L"\\native.lnk", "shortcuts", L"target",
       {{system + L"\\refcheck-places-native.exe", false}}},
      {taskFolder + L"\\wow64", "tasks", L"Exec", {{L"%windir%\\system32\\refcheck-places-wow64.exe", wow64Only}}},
      {taskFolder + L"\\native", "tasks", L"Exec", {{L"%windir%\\system32\\refcheck-places-native.exe", false}}},
      // A subfolder of Startup: a Start Menu entry.
      {commonStartup + L"\\" + scratch::kTag + L"\\sub-gone.lnk", "shortcuts", L"target", {{t + L"\\gone-sub.exe", true}}},
      // Targets outside the ANSI code page, read whole.
      {commonMenu + L"\\Programs\\" + scratch::kTag + L"\\unicode-gone.lnk", "shortcuts", L"target",
       {{unicodeFolder + L"\\ZqGone.exe", true}}},
      {commonMenu + L"\\Programs\\" + scratch::kTag + L"\\unicode-live.lnk", "shortcuts", L"target",
       {{unicodeFolder + L"\\ZqLive.exe", false}}},
  };
  scratch::Files plantedOnDisk;
  // The shortcuts are saved by the shell, not made through plantedOnDisk:
  // removed before its folders are.
  struct DeleteAtEnd {
    std::vector<std::wstring> paths;
    ~DeleteAtEnd() {
      for (const std::wstring& path : paths) DeleteFileW(path.c_str());
    }
  } shortcutsMade;
  for (size_t i = 0; i < 4; ++i) shortcutsMade.paths.push_back(plantedFiles[i].path);
  for (size_t i : {7, 8, 11, 12, 13}) shortcutsMade.paths.push_back(plantedFiles[i].path);
  ASSERT_TRUE(plantedOnDisk.Folder(commonMenu + L"\\Programs\\" + scratch::kTag));
  ASSERT_TRUE(plantedOnDisk.Folder(tasks));
  ASSERT_TRUE(plantedOnDisk.Folder(taskFolder));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[0].path, {t + L"\\gone-startup.exe", L"/tray"}));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[1].path, {t + L"\\live.exe"}));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[2].path, {t + L"\\gone-readme.txt", L"page"}));
  ASSERT_TRUE(places_test::SaveShellItemShortcut(plantedFiles[3].path));
  ASSERT_TRUE(plantedOnDisk.File(plantedFiles[4].path, "@echo off\r\n"));
  ASSERT_TRUE(plantedOnDisk.Folder(commonStartup + L"\\" + scratch::kTag));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[7].path, {system + L"\\refcheck-places-wow64.exe"}));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[8].path, {system + L"\\refcheck-places-native.exe"}));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[11].path, {t + L"\\gone-sub.exe"}));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[12].path, {unicodeFolder + L"\\ZqGone.exe"}));
  ASSERT_TRUE(places_test::SaveShortcut(plantedFiles[13].path, {unicodeFolder + L"\\ZqLive.exe"}));
  for (size_t i : {9, 10}) {
    const std::wstring program = i == 9 ? L"refcheck-places-wow64.exe" : L"refcheck-places-native.exe";
    ASSERT_TRUE(plantedOnDisk.File(
        plantedFiles[i].path,
        places_test::Utf8(L"<?xml version=\"1.0\"?><Task><Actions><Exec><Command>%windir%\\system32\\" + program +
                          L"</Command></Exec></Actions></Task>")));
  }
  const std::wstring taskHead =
      L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
      L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions>";
  ASSERT_TRUE(plantedOnDisk.File(
      plantedFiles[5].path,
      places_test::Utf16LeWithMark(taskHead + L"<Exec><Command>" + t + L"\\gone-task.exe</Command><Arguments>/run"
                                   L"</Arguments></Exec><ComHandler><ClassId>" + gone[4] +
                                   L"</ClassId></ComHandler></Actions></Task>")));
  ASSERT_TRUE(plantedOnDisk.File(
      plantedFiles[6].path,
      places_test::Utf8(L"<?xml version=\"1.0\"?><Task><Actions><Exec><Command>live.exe</Command><WorkingDirectory>" +
                        t + L"</WorkingDirectory></Exec></Actions></Task>")));
  struct PlantedClass {
    std::wstring path, field, classId;
  };
  const PlantedClass taskClass{plantedFiles[5].path, L"ComHandler", gone[4]};

  std::map<std::wstring, places_test::FileState> filesBefore;
  for (const PlantedFile& file : plantedFiles) {
    filesBefore[file.path] = places_test::StateOf(file.path);
    ASSERT_TRUE(filesBefore[file.path].exists) << Ascii(file.path);
  }
  std::vector<std::vector<BYTE>> valuesBefore;
  for (const Value& value : values_) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ReadRaw(value.root, value.key, value.name, ViewFlag(value.view, wow64_), type, bytes);
    valuesBefore.push_back(bytes);
  }

  // The places planted, each once.
  std::set<std::string> placeSet;
  for (const Value* value : judged) placeSet.insert(value->place);
  placeSet.insert("shortcuts");
  placeSet.insert("tasks");
  std::wstring placeList;
  for (const std::string& place : placeSet) placeList += (placeList.empty() ? L"" : L",") + std::wstring(place.begin(), place.end());

  const scratch::ProgramRun json = scratch::RunRefcheck({L"scan", L"--json", L"--place", placeList});
  const scratch::ProgramRun allJson = scratch::RunRefcheck({L"scan", L"--json", L"--all", L"--place", placeList});
  const scratch::ProgramRun csv = scratch::RunRefcheck({L"scan", L"--csv", L"--place", placeList});
  const scratch::ProgramRun text = scratch::RunRefcheck({L"scan", L"--place", placeList});
  EXPECT_EQ(json.status, 1u);
  EXPECT_EQ(csv.status, 1u);
  EXPECT_EQ(text.status, 1u);

  // What each output reports as findings: key, value name, checked text.
  auto fromJson = [](const scratch::ProgramRun& run, bool findingsOnly) {
    std::map<Shown, std::string> out;
    const auto doc = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << run.out.substr(0, 2000);
    if (doc.is_discarded()) return out;
    for (const auto& row : doc["results"]) {
      const std::string verdict = row["verdict"];
      if (findingsOnly && verdict != "missing" && verdict != "class-not-registered") continue;
      out[{row["key"], row["value_name"], row["checked_text"]}] = verdict;
    }
    return out;
  };
  const std::map<Shown, std::string> jsonFindings = fromJson(json, true);
  const std::map<Shown, std::string> everything = fromJson(allJson, false);
  std::map<Shown, std::string> csvFindings;
  {
    std::istringstream lines(csv.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "place,key,value_name,view,text,verdict,check,checked_text,id\r");
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::vector<std::string> fields = test_support::CsvFields(line);
      if (fields.size() == 9) csvFindings[{fields[1], fields[2], fields[7]}] = fields[5];
    }
  }

  // Every reference planted, with where each output shows it.
  struct Check {
    Shown shown;
    bool broken;
    std::string place;
  };
  std::vector<Check> checks;
  for (const Value* value : judged) {
    const std::string key = std::string(RootName(value->root)) + "\\" + ToUtf8(value->key);
    const std::wstring name = value->shownName == L"\x01" ? value->name : value->shownName;
    for (const Expect& expect : value->expect) {
      checks.push_back({{key, ToUtf8(name), ToUtf8(expect.checkedText)}, expect.broken, value->place});
    }
  }
  for (const PlantedFile& file : plantedFiles) {
    for (const Expect& expect : file.expect) {
      std::wstring checked = expect.checkedText;
      // A task's bare program is found in its working folder, and shown as that.
      if (file.path == plantedFiles[6].path) checked = t + L"\\live.exe";
      checks.push_back({{ToUtf8(file.path), ToUtf8(file.field), ToUtf8(checked)}, expect.broken, file.place});
    }
  }
  checks.push_back({{ToUtf8(taskClass.path), ToUtf8(taskClass.field), ToUtf8(taskClass.classId)}, true, "tasks"});
  checks.push_back({{ToUtf8(plantedFiles[6].path), "WorkingDirectory", ToUtf8(t)}, false, "tasks"});

  for (const Check& check : checks) {
    SCOPED_TRACE(check.place + ": " + check.shown.key + " [" + check.shown.valueName + "] " + check.shown.checkedText);
    // Read and judged at all: --all shows every reference.
    EXPECT_EQ(everything.count(check.shown), 1u);
    EXPECT_EQ(jsonFindings.count(check.shown), check.broken ? 1u : 0u) << "JSON";
    EXPECT_EQ(csvFindings.count(check.shown), check.broken ? 1u : 0u) << "CSV";
    if (check.broken && jsonFindings.count(check.shown) && csvFindings.count(check.shown)) {
      EXPECT_EQ(jsonFindings.at(check.shown), csvFindings.at(check.shown));
    }
    // The plain text: a line that starts with the finding's word and holds
    // the key, the value or field, and the text judged.
    size_t lines = 0;
    std::istringstream plain(text.out);
    std::string line;
    while (std::getline(plain, line)) {
      const bool finding = line.rfind("missing  ", 0) == 0 || line.rfind("class-not-registered  ", 0) == 0;
      if (!finding || line.find("  " + check.shown.key + "  ") == std::string::npos) continue;
      if (!check.shown.valueName.empty() && line.find("\"" + check.shown.valueName + "\" = ") == std::string::npos) {
        continue;
      }
      const size_t checkedAs = line.find("  (checked as ");
      const std::string judgedText =
          checkedAs != std::string::npos
              ? line.substr(checkedAs + 14, line.find(')', checkedAs + 14 + check.shown.checkedText.size()) -
                                                checkedAs - 14)
              : std::string();
      const bool same = checkedAs != std::string::npos ? judgedText == check.shown.checkedText
                                                       : line.find(check.shown.checkedText) != std::string::npos;
      if (same) ++lines;
    }
    EXPECT_EQ(lines, check.broken ? 1u : 0u) << "plain text";
  }
  // Nothing reported beyond what was planted broken.
  std::set<Shown> brokenOnes;
  for (const Check& check : checks) {
    if (check.broken) brokenOnes.insert(check.shown);
  }
  // (and the findings of a fresh prefix, tests/host/wine/known_findings.txt)
  const std::set<std::string> known = {
      "HKLM\\System\\CurrentControlSet\\Services\\FontCache3.0.0.0,ImagePath",
      "HKLM\\System\\CurrentControlSet\\Services\\LanmanServer\\Parameters,ServiceDll",
      "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,Courier",
      "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,MS Sans Serif",
      "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,MS Serif",
      "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,Small Fonts"};
  for (const auto& [shown, verdict] : jsonFindings) {
    EXPECT_TRUE(brokenOnes.count(shown) || known.count(shown.key + "," + shown.valueName))
        << "reported: " << shown.key << " [" << shown.valueName << "] " << shown.checkedText;
  }

  // The scans left every planted file and value as it was.
  for (const PlantedFile& file : plantedFiles) {
    EXPECT_TRUE(places_test::StateOf(file.path) == filesBefore[file.path]) << "changed: " << Ascii(file.path);
  }
  for (size_t i = 0; i < values_.size(); ++i) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ReadRaw(values_[i].root, values_[i].key, values_[i].name, ViewFlag(values_[i].view, wow64_), type, bytes);
    EXPECT_EQ(bytes, valuesBefore[i]) << "changed: " << Ascii(values_[i].key);
  }
}

}  // namespace
}  // namespace host
