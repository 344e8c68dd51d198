// A scan of entries planted in the places where references live, in each
// registry view, each with its known truth: what a 64-bit or a 32-bit program
// reading that view would find. refcheck.exe runs as a user runs it, with
// `scan --json --all`, and every planted entry must come out with the verdict
// word and the deciding check of its row, in this prefix (32-bit Windows, or
// WOW64 in a 64-bit one).
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_runner_win.h"
#include "support/scratch_win.h"
#include "text.h"

namespace host {
namespace {

enum class View { Bit32, Bit64, Shared };

struct Truth {
  const char* verdict;
  const char* check;
};

struct Planted {
  const char* what;       // the class of entry, for failure messages
  HKEY root;
  std::wstring key;       // below the root
  std::wstring value;     // empty: the default value
  std::wstring text;
  View view;              // where it is written under WOW64 (one native view otherwise)
  std::wstring owned;     // the key this row makes, removed whole afterwards; empty: the value alone
  Truth wow64;            // under WOW64
  Truth plain32;          // on 32-bit Windows
  bool wow64Only = false; // its key and value are another row's on 32-bit Windows
};

REGSAM ViewFlag(View view, bool wow64) {
  if (!wow64) return 0;
  return view == View::Bit32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

void Remove(const Planted& row, bool wow64) {
  const REGSAM flag = ViewFlag(row.view, wow64);
  if (!row.owned.empty()) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(row.root, row.owned.c_str(), 0, KEY_ALL_ACCESS | flag, &key) == ERROR_SUCCESS) {
      RegDeleteTreeW(key, nullptr);
      RegCloseKey(key);
    }
    RegDeleteKeyExW(row.root, row.owned.c_str(), flag, 0);
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(row.root, row.key.c_str(), 0, KEY_SET_VALUE | flag, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, row.value.c_str());
    RegCloseKey(key);
  }
}

bool Plant(const Planted& row, bool wow64) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(row.root, row.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | ViewFlag(row.view, wow64), nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG status = RegSetValueExW(key, row.value.c_str(), 0, REG_EXPAND_SZ,
                                     reinterpret_cast<const BYTE*>(row.text.c_str()),
                                     static_cast<DWORD>((row.text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

std::string RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  return "HKCR";
}

// A value this test writes into a key of the system's own (Winlogon's
// Userinit), as it was before, so that it can be put back.
struct Saved {
  const Planted* row;
  std::wstring text;
  DWORD type;
};

bool Read(const Planted& row, bool wow64, Saved& saved) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(row.root, row.key.c_str(), 0, KEY_QUERY_VALUE | ViewFlag(row.view, wow64), &key) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  const bool ok = RegQueryValueExW(key, row.value.c_str(), nullptr, &saved.type, reinterpret_cast<BYTE*>(buffer.data()),
                                   &size) == ERROR_SUCCESS &&
                  (saved.type == REG_SZ || saved.type == REG_EXPAND_SZ);
  RegCloseKey(key);
  if (ok) saved.text.assign(buffer.data(), size / sizeof(wchar_t));
  while (ok && !saved.text.empty() && saved.text.back() == L'\0') saved.text.pop_back();
  return ok;
}

class ScanTable : public testing::Test {
 protected:
  void TearDown() override {
    for (const Planted& row : rows_) Remove(row, wow64_);
    for (const Saved& saved : saved_) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(saved.row->root, saved.row->key.c_str(), 0, KEY_SET_VALUE | ViewFlag(saved.row->view, wow64_),
                        &key) == ERROR_SUCCESS) {
        RegSetValueExW(key, saved.row->value.c_str(), 0, saved.type, reinterpret_cast<const BYTE*>(saved.text.c_str()),
                       static_cast<DWORD>((saved.text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
      }
    }
  }
  bool wow64_ = scratch::InWow64Prefix();
  std::vector<Planted> rows_;
  std::vector<Saved> saved_;
};

TEST_F(ScanTable, EachPlantedEntryGetsTheVerdictOfItsTruth) {
  const std::wstring cv = L"Software\\Microsoft\\Windows\\CurrentVersion";
  const std::wstring run = cv + L"\\Run";
  const std::wstring runOnce = cv + L"\\RunOnce";
  const std::wstring uninstall = cv + L"\\Uninstall\\";
  const std::wstring services = L"System\\CurrentControlSet\\Services\\";
  const std::wstring winlogon = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  const std::wstring t = L"C:\\RefcheckTable";
  // Program Files as 32-bit programs see it, and as 64-bit ones do.
  const std::wstring pf32 = wow64_ ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
  const std::wstring pf64 = L"C:\\Program Files";
  const std::wstring only64 = L"refcheck-table-only64.dll";       // in the native system folder only
  const std::wstring agent64 = L"refcheck-table-agent64";         // .exe, in the native system folder only
  const std::wstring agent = L"refcheck-table-agent";             // .exe, in the Windows folder
  auto clsid = [](int n) { return L"CLSID\\{5EFC7A11-0000-4000-8000-00000000000" + std::to_wstring(n) + L"}"; };
  const HKEY hklm = HKEY_LOCAL_MACHINE, hkcu = HKEY_CURRENT_USER, hkcr = HKEY_CLASSES_ROOT;
  const View v32 = View::Bit32, v64 = View::Bit64, shared = View::Shared;

  scratch::Files files;
  files.Own(t);
  files.Own(pf32 + L"\\RefcheckTable");
  files.Own(pf64 + L"\\RefcheckTable");
  for (const std::wstring& path :
       {t + L"\\present.dll", t + L"\\present.cpl", t + L"\\Acme.Inc\\agent.exe", pf32 + L"\\RefcheckTable\\present.exe",
        pf32 + L"\\RefcheckTable\\present hook.dll", pf64 + L"\\RefcheckTable\\only64pf.dll",
        scratch::NativeSystemFolderPath() + L"\\" + only64,
        scratch::NativeSystemFolderPath() + L"\\" + agent64 + L".exe",
        scratch::WindowsFolderPath() + L"\\" + agent + L".exe"}) {
    ASSERT_TRUE(files.File(path, "MZ")) << ToUtf8(path);
  }

  rows_ = {
      // A bare DLL name: a 64-bit program finds it in the native system
      // folder, a 32-bit one does not.
      {"bare DLL, 64-bit view", hkcr, clsid(1) + L"\\InprocServer32", L"", only64, v64, clsid(1),
       {"found", "native-view"}, {"found", "library"}},
      {"bare DLL, 32-bit view", hkcr, clsid(2) + L"\\InprocServer32", L"", only64, v32, clsid(2),
       {"missing", "library"}, {"found", "library"}},
      {"bare DLL found nowhere", hkcr, clsid(3) + L"\\InprocServer32", L"", L"refcheck-table-gone.dll", v64, clsid(3),
       {"missing", "library"}, {"missing", "library"}},
      {"system folder by variable, 64-bit view", hkcr, clsid(4) + L"\\InprocServer32", L"",
       L"%SystemRoot%\\System32\\" + only64, v64, clsid(4), {"found", "sysnative"}, {"found", "library"}},
      {"Program Files by variable, 64-bit view", hkcr, clsid(5) + L"\\InprocServer32", L"",
       L"%ProgramFiles%\\RefcheckTable\\only64pf.dll", v64, clsid(5), {"found", "library"}, {"found", "library"}},
      {"icon of a bare DLL, 64-bit view", hkcr, clsid(6) + L"\\DefaultIcon", L"", only64 + L",-101", v64, clsid(6),
       {"found", "native-view"}, {"found", "library"}},
      {"local server without extension, 64-bit view", hkcr, clsid(7) + L"\\LocalServer32", L"", agent64, v64,
       clsid(7), {"found", "native-view"}, {"found", "implied-exe"}},
      // Programs without extension in command-line places.
      {"bare program without extension, gone", hkcu, run, L"RefcheckTable gone agent",
       L"refcheck-table-gone-agent", shared, L"", {"missing", "implied-exe"}, {"missing", "implied-exe"}},
      {"bare program without extension, on the search path", hkcu, run, L"RefcheckTable agent",
       agent + L" /tray", shared, L"", {"found", "implied-exe"}, {"found", "implied-exe"}},
      {"dot-less path under system32", hklm, run, L"RefcheckTable gone system program",
       L"C:\\Windows\\system32\\refcheck-table-gone -install", v32, L"", {"missing", "implied-exe"},
       {"missing", "implied-exe"}},
      {"bare program in the 32-bit Run key, 64-bit only", hklm, run, L"RefcheckTable 64-bit agent",
       agent64 + L".exe /tray", v32, L"", {"found", "native-view"}, {"found", "library"}},
      {"program without extension in a folder with a dot", hklm, run, L"RefcheckTable dotted folder",
       t + L"\\Acme.Inc\\agent /background", v64, L"", {"found", "implied-exe"}, {"found", "implied-exe"}},
      {"service image without extension under system32", hklm, services + L"RefcheckTable-1", L"ImagePath",
       L"C:\\windows\\system32\\refcheck-table-gone -k netsvcs", shared, services + L"RefcheckTable-1",
       {"missing", "implied-exe"}, {"missing", "implied-exe"}},
      {"service image without extension, 64-bit only", hklm, services + L"RefcheckTable-2", L"ImagePath",
       L"%SystemRoot%\\system32\\" + agent64 + L" -k x", shared, services + L"RefcheckTable-2",
       {"found", "sysnative"}, {"found", "implied-exe"}},
      {"bare service image without extension, 64-bit only", hklm, services + L"RefcheckTable-3", L"ImagePath",
       agent64, shared, services + L"RefcheckTable-3", {"found", "native-view"}, {"found", "implied-exe"}},
      {"Winlogon program without extension, gone", hklm, winlogon, L"Userinit", L"refcheck-table-gone-init", v32, L"",
       {"missing", "implied-exe"}, {"missing", "implied-exe"}},
      {"Winlogon program without extension, 64-bit only", hklm, winlogon, L"Userinit", agent64, v64, L"",
       {"found", "native-view"}, {"found", "implied-exe"}, true},
      // rundll32 lines: the quoted DLL (which the library judges itself when
      // the quote closes right after ".dll"), a program given by its path.
      {"rundll32 with a quoted DLL, gone", hkcu, runOnce, L"RefcheckTable gone hook",
       L"rundll32.exe \"" + pf32 + L"\\RefcheckTable\\gone hook.dll\",Start", shared, L"",
       {"missing", "library"}, {"missing", "library"}},
      {"rundll32 with a quoted DLL, there", hkcu, run, L"RefcheckTable present hook",
       L"rundll32.exe \"" + pf32 + L"\\RefcheckTable\\present hook.dll\",Start", shared, L"",
       {"found", "rundll32-dll"}, {"found", "rundll32-dll"}},
      {"rundll32 by quoted path, control panel gone", hklm, run, L"RefcheckTable gone panel",
       L"\"C:\\Windows\\System32\\rundll32.exe\" shell32.dll,Control_RunDLL " + t + L"\\gone.cpl", v32, L"",
       {"missing", "rundll32-path"}, {"missing", "rundll32-path"}},
      {"rundll32 by path with variables, quoted DLL gone", hklm, run, L"RefcheckTable gone viewer",
       L"%SystemRoot%\\System32\\rundll32.exe \"%ProgramFiles%\\RefcheckTable\\gone viewer.dll\",Print", v64, L"",
       {"missing", "rundll32-dll"}, {"missing", "rundll32-dll"}},
      {"rundll32 by path, DLL and panel there", hkcu, run, L"RefcheckTable present panel",
       L"C:\\Windows\\System32\\rundll32.exe " + t + L"\\present.dll,Entry " + t + L"\\present.cpl", shared, L"",
       {"found", "rundll32-path"}, {"found", "rundll32-path"}},
      {"rundll32 command of a file type, DLL without extension gone", hkcr,
       L"RefcheckTable.file\\shell\\open\\command", L"",
       L"C:\\windows\\system32\\rundll32.exe refcheck-table-gone,Open %1", shared, L"RefcheckTable.file",
       {"missing", "rundll32-dll"}, {"missing", "rundll32-dll"}},
      // Quoted programs, plain paths, folders. The library judges a quoted
      // program; where the quote closes after a blank it passes the text,
      // and the quoted path checked alone decides.
      {"quoted program with arguments, gone", hkcu, run, L"RefcheckTable gone quoted",
       L"\"" + t + L"\\gone dir\\app.exe\" /tray", shared, L"", {"missing", "library"},
       {"missing", "library"}},
      {"quoted program with a blank before its closing quote, gone", hkcu, run, L"RefcheckTable gone blank quoted",
       L"\"" + t + L"\\gone dir\\app.exe \" /tray", shared, L"", {"missing", "quoted-program"},
       {"missing", "quoted-program"}},
      {"quoted program with arguments, there", hkcu, run, L"RefcheckTable present quoted",
       L"\"" + pf32 + L"\\RefcheckTable\\present.exe\" /tray", shared, L"", {"found", "quoted-program"},
       {"found", "quoted-program"}},
      {"uninstall string, quoted and gone", hklm, uninstall + L"RefcheckTable", L"UninstallString",
       L"\"" + t + L"\\gone dir\\uninst.exe\" /S", v64, uninstall + L"RefcheckTable", {"missing", "library"},
       {"missing", "library"}},
      {"display icon with index, there", hklm, uninstall + L"RefcheckTable32", L"DisplayIcon",
       pf32 + L"\\RefcheckTable\\present.exe,0", v32, uninstall + L"RefcheckTable32", {"found", "library"},
       {"found", "library"}},
      {"install location, a folder", hklm, uninstall + L"RefcheckTable32", L"InstallLocation",
       pf32 + L"\\RefcheckTable", v32, uninstall + L"RefcheckTable32", {"found", "library"}, {"found", "library"}},
      {"App Paths to a gone file", hklm, cv + L"\\App Paths\\refcheck-table-gone.exe", L"", t + L"\\gone.exe",
       shared, cv + L"\\App Paths\\refcheck-table-gone.exe", {"missing", "library"}, {"missing", "library"}},
      {"type library resource of a DLL", hkcr, L"TypeLib\\{5EFC7A11-0000-4000-8000-000000000101}\\1.0\\0\\win32",
       L"", t + L"\\present.dll\\2", shared, L"TypeLib\\{5EFC7A11-0000-4000-8000-000000000101}",
       {"found", "library"}, {"found", "library"}},
      {"type library gone", hkcr, L"TypeLib\\{5EFC7A11-0000-4000-8000-000000000102}\\1.0\\0\\win32", L"",
       t + L"\\gone.tlb", shared, L"TypeLib\\{5EFC7A11-0000-4000-8000-000000000102}", {"missing", "library"},
       {"missing", "library"}},
      // Texts nobody examines.
      {"placeholder command", hkcr, L"RefcheckTable.placeholder\\shell\\open\\command", L"", L"\"%1\" %*", shared,
       L"RefcheckTable.placeholder", {"not-judged", "quoted-program"}, {"not-judged", "quoted-program"}},
      {"icon on a network share", hkcr, L"RefcheckTable.placeholder\\DefaultIcon", L"",
       L"\\\\refcheck-server\\share\\icons.dll,3", shared, L"RefcheckTable.placeholder", {"not-judged", "library"},
       {"not-judged", "library"}},
      {"web address", hkcu, run, L"RefcheckTable web", L"https://example.invalid/agent.exe", shared, L"",
       {"not-judged", "library"}, {"not-judged", "library"}},
  };
  for (const Planted& row : rows_) {
    Saved saved{&row, L"", 0};
    const bool ours = row.value.rfind(L"RefcheckTable", 0) == 0;  // a leftover is not kept
    if (row.owned.empty() && !ours && Read(row, wow64_, saved)) saved_.push_back(saved);
  }
  for (const Planted& row : rows_) Remove(row, wow64_);
  for (const Planted& row : rows_) {
    if (row.wow64Only && !wow64_) continue;
    ASSERT_TRUE(Plant(row, wow64_)) << row.what;
  }

  const scratch::ProgramRun scan = scratch::RunRefcheck(
      {L"scan", L"--json", L"--all", L"--place", L"run,app-paths,uninstall,clsid,file-types,typelib,services,winlogon"});
  EXPECT_EQ(scan.status, 1u);  // something is missing
  const auto json = nlohmann::json::parse(scan.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << scan.out.substr(0, 2000);

  for (const Planted& row : rows_) {
    if (row.wow64Only && !wow64_) continue;
    SCOPED_TRACE(row.what);
    const std::string view = !wow64_ ? "native" : row.view == View::Bit32 ? "32" : row.view == View::Bit64 ? "64" : "shared";
    const std::string key = RootName(row.root) + "\\" + ToUtf8(row.key);
    std::vector<const nlohmann::json*> found;
    for (const auto& item : json["results"]) {
      if (item["key"] == key && item["value_name"] == ToUtf8(row.value) && item["view"] == view) found.push_back(&item);
    }
    ASSERT_EQ(found.size(), 1u) << key << " [" << view << "] " << ToUtf8(row.value);
    const Truth& truth = wow64_ ? row.wow64 : row.plain32;
    EXPECT_EQ((*found[0])["text"], ToUtf8(row.text));
    EXPECT_EQ((*found[0])["verdict"], truth.verdict) << ToUtf8(row.text);
    EXPECT_EQ((*found[0])["check"], truth.check) << ToUtf8(row.text);
  }
}

}  // namespace
}  // namespace host
