// App Paths lookups against keys that the tests make, in both prefixes. In
// the 32-bit prefix there is one view: what is written "to the 64-bit view"
// lands in the same keys. Under Wine's WOW64 the App Paths keys are shared by
// both views too (one key, whichever view writes it); the views themselves are
// checked in registry_strings_wine_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pathcheck/program_lookup.h"
#include "support/scratch_win.h"

namespace {

using scratch::U16;

const std::wstring kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const std::wstring kRoot = L"C:\\refcheck-layers-test";

struct Registration {
  REGSAM view;         // KEY_WOW64_32KEY or KEY_WOW64_64KEY
  std::wstring value;  // the default value
  DWORD type;          // REG_SZ, REG_EXPAND_SZ or REG_DWORD (value ignored)
  std::wstring path;   // the "Path" value, "" for none
};

struct LookupRow {
  const char* what;
  std::wstring program;  // under App Paths
  std::vector<Registration> registrations;
  bool found;
  std::wstring after;  // the caller's text afterwards
};

// Whether one App Paths key serves both views here, as the rows assume.
bool AppPathsShared() {
  const std::wstring path = kAppPaths + L"rcl-shared-probe.exe";
  scratch::Key key(path, KEY_WOW64_64KEY);
  HKEY other = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &other) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(other);
  return key.ok();
}

TEST(ProgramLookupOnWine, AppPathsRegistrations) {
  ASSERT_TRUE(AppPathsShared()) << "App Paths is kept apart in the two views here: the rows "
                                   "below expect one shared key";
  scratch::Files files;
  ASSERT_TRUE(files.File(kRoot + L"\\tool.exe"));
  ASSERT_TRUE(files.File(kRoot + L"\\other.exe"));
  ASSERT_TRUE(files.Folder(kRoot + L"\\folder"));
  const std::wstring tool = kRoot + L"\\tool.exe";
  const std::wstring other = kRoot + L"\\other.exe";
  const std::wstring gone = kRoot + L"\\gone.exe";

  const LookupRow rows[] = {
      {"through the 32-bit view", L"rcl-32.exe", {{KEY_WOW64_32KEY, tool, REG_SZ, L""}}, true,
       tool},
      {"through the 64-bit view", L"rcl-64.exe", {{KEY_WOW64_64KEY, tool, REG_SZ, L""}}, true,
       tool},
      // One key: the later write is what both views hold.
      {"both views", L"rcl-both.exe",
       {{KEY_WOW64_32KEY, tool, REG_SZ, L""}, {KEY_WOW64_64KEY, other, REG_SZ, L""}}, true,
       other},
      {"missing file", L"rcl-gone.exe", {{KEY_WOW64_32KEY, gone, REG_SZ, L""}}, false,
       L"rcl-gone.exe"},
      // Read as Windows reads a registration: one pair of enclosing quotes
      // removed, REG_EXPAND_SZ text expanded, REG_SZ text as it stands.
      {"quoted", L"rcl-quoted.exe", {{KEY_WOW64_32KEY, L"\"" + tool + L"\"", REG_SZ, L""}},
       true, tool},
      {"expanded", L"rcl-expand.exe",
       {{KEY_WOW64_32KEY, L"%SystemDrive%\\refcheck-layers-test\\tool.exe", REG_EXPAND_SZ, L""}},
       true, tool},
      {"expanded and quoted", L"rcl-expand-quoted.exe",
       {{KEY_WOW64_32KEY, L"\"%SystemDrive%\\refcheck-layers-test\\tool.exe\"", REG_EXPAND_SZ,
         L""}},
       true, tool},
      {"REG_SZ not expanded", L"rcl-literal.exe",
       {{KEY_WOW64_32KEY, L"%SystemDrive%\\refcheck-layers-test\\tool.exe", REG_SZ, L""}},
       false, L"rcl-literal.exe"},
      {"Path quoted", L"rcl-pathquoted.exe",
       {{KEY_WOW64_32KEY, gone, REG_SZ, L"\"" + kRoot + L"\\folder\""}}, true,
       kRoot + L"\\folder"},
      {"expand type, literal path", L"rcl-expand-literal.exe",
       {{KEY_WOW64_32KEY, tool, REG_EXPAND_SZ, L""}}, true, tool},
      {"number", L"rcl-dword.exe", {{KEY_WOW64_32KEY, L"", REG_DWORD, L""}}, false,
       L"rcl-dword.exe"},
      {"Path names a folder", L"rcl-pathfolder.exe",
       {{KEY_WOW64_32KEY, gone, REG_SZ, kRoot + L"\\folder"}}, true, kRoot + L"\\folder"},
      {"Path lists folders", L"rcl-pathlist.exe",
       {{KEY_WOW64_32KEY, gone, REG_SZ, kRoot + L";" + kRoot + L"\\folder"}}, false,
       L"rcl-pathlist.exe"},
      {"blanks trimmed", L"rcl-blanks.exe",
       {{KEY_WOW64_32KEY, L"  " + tool + L"\t ", REG_SZ, L""}}, true, tool},
  };
  for (const LookupRow& row : rows) {
    SCOPED_TRACE(row.what);
    scratch::Keys keys;
    for (const Registration& r : row.registrations) {
      scratch::Key& key = keys.Add(kAppPaths + row.program, r.view);
      ASSERT_TRUE(key.ok());
      if (r.type == REG_DWORD) {
        ASSERT_TRUE(key.SetDword(L"", 1));
      } else {
        ASSERT_TRUE(key.SetString(L"", r.value, r.type));
      }
      if (!r.path.empty()) {
        ASSERT_TRUE(key.SetString(L"Path", r.path));
      }
    }
    // Named with a folder, as the resolution passes it on.
    CString name(U16(L"C:\\somewhere\\" + row.program).c_str());
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::FindAppPath(name, memo), row.found);
    EXPECT_EQ(scratch::W(name), row.after);
  }
}

}  // namespace
