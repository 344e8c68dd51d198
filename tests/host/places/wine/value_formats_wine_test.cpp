// The registry value formats on values the test writes, read back from the
// registry, taken apart as Windows takes them apart, and judged by the
// program as the scan will judge them: every broken part missing, every live
// part not, in this prefix (32-bit Windows, or WOW64 where the component that
// reads the value is a 64-bit one).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "cmd_commands.h"
#include "library.h"
#include "host/places/reference_printer.h"
#include "host/places/wine/planting_win.h"
#include "support/scratch_win.h"
#include "value_formats.h"
#include "verdict.h"
#include "win32_machine.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

using places_test::ScratchFolder;

// The value as the registry gives it back: its data as code units, whatever
// NULs it holds (REG_MULTI_SZ).
std::wstring ReadBack(HKEY key, const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return L"<unreadable>";
  std::wstring data(size / sizeof(wchar_t), L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS) {
    return L"<unreadable>";
  }
  data.resize(size / sizeof(wchar_t));
  return data;
}

struct Row {
  const char* format;
  std::wstring name;
  std::wstring data;  // NULs inside for REG_MULTI_SZ
  DWORD type;
  std::function<std::vector<Reference>(const std::wstring& name, const std::wstring& data)> parse;
  std::vector<bool> missing;         // for each reference, in order
  std::vector<bool> missingOn32Bit = {};  // when it differs on 32-bit Windows
};

TEST(ValueFormats, BrokenPartsAreMissingAndLivePartsNot) {
  ScratchFolder root(L"formats");
  ASSERT_TRUE(root.ok());
  const std::wstring live = root / L"Live";
  const std::wstring gone = root / L"Gone";
  for (const wchar_t* name : {L"hook.dll", L"app.exe", L"init.cmd", L"live.ttf", L"type1.pfm", L"live.chm"}) {
    ASSERT_TRUE(places_test::WriteBytes(live + L"\\" + name, "MZ"));
  }
  wchar_t buffer[MAX_PATH];
  const std::wstring system(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
  const bool wow64 = scratch::InWow64Prefix();

  const std::vector<Row> rows = {
      {"RunOnceEx entry", L"e1", gone + L"\\setup.dll|Install|/q", REG_SZ,
       [](auto& n, auto& d) { return RunOnceExValue(L"0001", n, d); }, {true}},
      {"RunOnceEx entry", L"e2", L"||\"" + live + L"\\app.exe\" /s", REG_SZ,
       [](auto& n, auto& d) { return RunOnceExValue(L"0001", n, d); }, {false}},
      {"RunOnceEx Depend", L"1", live + L"\\hook", REG_SZ,  // the loader adds .dll
       [](auto& n, auto& d) { return RunOnceExValue(L"Depend", n, d); }, {false}},
      {"AppInit_DLLs", L"AppInit_DLLs", live + L"\\hook.dll," + gone + L"\\inject.dll", REG_SZ,
       [](auto&, auto& d) { return AppInitDlls(d); }, {false, true}},
      // LSA, KnownDLLs and the spooler are 64-bit under WOW64: wow64.dll is in
      // their system folder (found through Sysnative), and in none on 32-bit Windows.
      {"LSA packages", L"Security Packages", std::wstring(L"kerberos\0refcheckgonepkg\0wow64\0\0", 33), REG_MULTI_SZ,
       [&](auto&, auto& d) { return LsaPackages(MultiStringItems(d), system); }, {false, true, false},
       {false, true, true}},
      {"KnownDLLs", L"kernel32", L"kernel32.dll", REG_SZ,
       [](auto& n, auto& d) { return KnownDll(n, d, L"%SystemRoot%\\system32"); }, {false}},
      {"KnownDLLs", L"refcheckgone", L"refcheckgone.dll", REG_SZ,
       [](auto& n, auto& d) { return KnownDll(n, d, L"%SystemRoot%\\system32"); }, {true}},
      {"Print monitor", L"Driver", L"localspl.dll", REG_SZ,
       [&](auto&, auto& d) { return PrintMonitorDriver(d, system); }, {false}},
      {"Print monitor", L"Driver2", L"refcheckgonemon.dll", REG_SZ,
       [&](auto&, auto& d) { return PrintMonitorDriver(d, system); }, {true}},
      {"Fonts", L"Live (TrueType)", L"live.ttf", REG_SZ, [&](auto&, auto& d) { return FontFiles(d, live); }, {false}},
      {"Fonts", L"Type 1", L"type1.pfm|type1.pfb", REG_SZ, [&](auto&, auto& d) { return FontFiles(d, live); },
       {false, true}},
      {"Fonts", L"Full path", gone + L"\\x.otf", REG_SZ, [&](auto&, auto& d) { return FontFiles(d, live); }, {true}},
      {"Help", L"live.chm", live, REG_SZ, [](auto& n, auto& d) { return HelpFile(n, d); }, {false}},
      {"Help", L"gone.hlp", live, REG_SZ, [](auto& n, auto& d) { return HelpFile(n, d); }, {true}},
      {"Active Setup StubPath", L"StubPath", L"regsvr32.exe /s /n /i:U " + gone + L"\\theme.dll", REG_EXPAND_SZ,
       [](auto&, auto& d) { return CommandLineValue(d); }, {false, true}},
      {"Debugger", L"Debugger", L"\"" + gone + L"\\debugger.exe\" -p", REG_SZ,
       [](auto&, auto& d) { return CommandLineValue(d); }, {true}},
      {"Winlogon Notify DllName", L"DllName", live + L"\\hook", REG_EXPAND_SZ,
       [](auto&, auto& d) { return DllValue(d); }, {false}},
      {"AutoRun", L"AutoRun", L"@echo off & \"" + live + L"\\init.cmd\" >nul 2>&1 & " + gone + L"\\x.cmd", REG_SZ,
       [](auto&, auto& d) { return CmdCommands(d); }, {false, false, true}},
  };

  const REGSAM view = wow64 ? KEY_WOW64_64KEY : 0;
  scratch::Key key(L"Software\\" + std::wstring(scratch::kTag) + L"-formats", view);
  ASSERT_TRUE(key.ok());
  for (const Row& row : rows) {
    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\" + std::wstring(scratch::kTag) + L"-formats").c_str(), 0,
                            KEY_SET_VALUE | view, &raw),
              ERROR_SUCCESS);
    const DWORD bytes = static_cast<DWORD>((row.data.size() + (row.type == REG_MULTI_SZ ? 0 : 1)) * sizeof(wchar_t));
    const auto* data = reinterpret_cast<const BYTE*>(row.data.c_str());
    ASSERT_EQ(RegSetValueExW(raw, row.name.c_str(), 0, row.type, data, bytes), ERROR_SUCCESS);
    RegCloseKey(raw);
  }

  Library library;
  const TextJudge judge = LibraryJudge(library, false);
  HKEY read = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\" + std::wstring(scratch::kTag) + L"-formats").c_str(), 0,
                          KEY_QUERY_VALUE | view, &read),
            ERROR_SUCCESS);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + Ascii(row.name));
    std::wstring data = ReadBack(read, row.name.c_str());
    // A text's value ends at its NUL, as every registry reader here cuts it.
    if (row.type != REG_MULTI_SZ) data = data.substr(0, data.find(L'\0'));
    const std::vector<Reference> references = row.parse(row.name, data);
    const std::vector<bool>& expected = (!wow64 && !row.missingOn32Bit.empty()) ? row.missingOn32Bit : row.missing;
    ASSERT_EQ(references.size(), expected.size());
    size_t judged = 0;
    for (size_t i = 0; i < references.size(); ++i) {
      const Reference& reference = references[i];
      if (reference.kind == ReferenceKind::NotJudged) {
        EXPECT_FALSE(expected[i]);
        continue;
      }
      const PlaceKind kind = reference.kind == ReferenceKind::CommandLine ? PlaceKind::CommandLine : PlaceKind::Path;
      const Verdict verdict = judge(reference.text, kind, View::Bit64).verdict;
      EXPECT_EQ(verdict.missing, expected[i]) << Ascii(reference.text) << ": " << Ascii(VerdictWord(verdict));
      ++judged;
    }
    EXPECT_GT(judged, 0u);
  }
  RegCloseKey(read);
}

}  // namespace
}  // namespace host
