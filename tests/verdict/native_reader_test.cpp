// What only 64-bit programs read, judged as they read it, on the test
// platform with the library itself: a machine seen as a 32-bit process sees
// it, each system file present only in the 32-bit system folder, only in the
// native one, in both, or in a folder WOW64 leaves alone; and the same texts
// read by 32-bit programs, by both kinds, and on 32-bit Windows.
#include "verdict/judge_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "pathcheck/system_folders.h"
#include "support/test_platform.h"
#include "verdict/verdict_rules.h"

namespace verdict {
namespace {

// Where a file of the system folder lies.
enum class In { Wow64, Native, Both };

// The machine. Under WOW64 this process sees C:\Windows\System32 as the
// 32-bit system folder (what SysWOW64 holds), reaches the native one as
// C:\Windows\Sysnative, and sees the folders WOW64 does not redirect as they
// are under either name. On 32-bit Windows there is one system folder, which
// holds every file.
test_platform::Model& Build(bool wow64) {
  test_platform::Model& m = test_platform::ResetModel();
  m.SetSystemDirectory(u"C:\\Windows\\system32");
  m.SetWow64(wow64);
  m.SetWow64SystemDirectory(wow64 ? u"C:\\Windows\\SysWOW64" : u"");
  m.SetEnv(u"windir", u"C:\\Windows");
  m.SetEnv(u"SystemRoot", u"C:\\Windows");
  m.SetEnv(u"PATH", u"C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem;C:\\Tools");
  for (const char16_t* folder : {u"C:\\Windows\\system32", u"C:\\Windows", u"C:\\Windows\\System32\\Wbem", u"C:\\Tools"}) {
    m.AddSearchFolder(folder);
  }
  auto systemFile = [&](std::u16string below, In in) {
    if (!wow64) return m.AddFile(u"C:\\Windows\\System32\\" + below);
    if (in != In::Native) {
      m.AddFile(u"C:\\Windows\\System32\\" + below);
      m.AddFile(u"C:\\Windows\\SysWOW64\\" + below);
    }
    if (in != In::Wow64) m.AddFile(u"C:\\Windows\\Sysnative\\" + below);
  };
  for (const char16_t* name : {u"zq-wow64only.dll", u"zq-wow64only.exe", u"zq-wow64only.txt", u"rundll32.exe"}) {
    systemFile(name, name == std::u16string(u"rundll32.exe") ? In::Both : In::Wow64);
  }
  systemFile(u"zq-native.dll", In::Native);
  systemFile(u"zq-native.exe", In::Native);
  systemFile(u"zq-both.dll", In::Both);
  systemFile(u"Wbem\\zq-wbem.exe", In::Native);
  systemFile(u"Wbem\\zq-wbem32.exe", In::Wow64);
  // Not redirected: one file, seen under both names.
  for (const char16_t* below : {u"spool\\drivers\\zq-spool.dll", u"drivers\\etc\\zq-hosts", u"catroot2\\zq.cat"}) {
    m.AddFile(u"C:\\Windows\\System32\\" + std::u16string(below));
    if (wow64) m.AddFile(u"C:\\Windows\\Sysnative\\" + std::u16string(below));
  }
  m.AddFile(u"C:\\Windows\\zq-windir.exe");
  m.AddFile(u"C:\\Tools\\zq-onpath.dll");
  pathcheck::LoadProcessFacts();
  return m;
}

struct Row {
  const wchar_t* text;
  PlaceKind kind;
  View view;
  VerdictKind wow64;      // under WOW64
  const wchar_t* judged;  // under WOW64, when only 64-bit programs read it and it is missing
  // On 32-bit Windows, where every file is there but zq-gone's (and there is
  // no SysWOW64).
  VerdictKind plain = VerdictKind::Found;
};

constexpr VerdictKind kMissing = VerdictKind::Missing;
constexpr VerdictKind kFound = VerdictKind::Found;
constexpr PlaceKind kDll = PlaceKind::Dll, kCommand = PlaceKind::CommandLine, kPath = PlaceKind::Path;

TEST(NativeReader, A64BitProgramLoadsFromItsOwnSystemFolder) {
  const Row rows[] = {
      // Named through System32, in every spelling: seen here only in SysWOW64.
      {L"C:\\Windows\\System32\\zq-wow64only.dll", kDll, View::Bit64, kMissing,
       L"C:\\Windows\\Sysnative\\zq-wow64only.dll"},
      {L"c:\\WINDOWS\\SYSTEM32\\zq-wow64only.dll", kDll, View::Bit64, kMissing,
       L"C:\\Windows\\Sysnative\\zq-wow64only.dll"},
      {L"%SystemRoot%\\system32\\zq-wow64only.exe /install", kCommand, View::Bit64, kMissing,
       L"C:\\Windows\\Sysnative\\zq-wow64only.exe /install"},
      {L"%windir%\\System32\\zq-wow64only.exe", kCommand, View::Bit64, kMissing,
       L"C:\\Windows\\Sysnative\\zq-wow64only.exe"},
      {L"\"C:\\Windows\\System32\\zq-wow64only.exe\" /s", kCommand, View::Bit64, kMissing, nullptr},
      {L"C:\\Windows\\System32\\zq-wow64only -install", kCommand, View::Bit64, kMissing,
       L"C:\\Windows\\Sysnative\\zq-wow64only -install"},
      {L"@%SystemRoot%\\system32\\zq-wow64only.dll,-101", PlaceKind::Resource, View::Bit64, kMissing,
       L"@C:\\Windows\\Sysnative\\zq-wow64only.dll,-101"},
      {L"C:\\Windows\\System32\\rundll32.exe C:\\Windows\\System32\\zq-wow64only.dll,Run", kCommand, View::Bit64,
       kMissing, L"C:\\Windows\\Sysnative\\zq-wow64only.dll"},
      {L"C:\\Windows\\System32\\zq-wow64only.exe /S \"A=1.2;B=3.4\"", kCommand, View::Bit64, kMissing,
       L"C:\\Windows\\Sysnative\\zq-wow64only.exe"},
      // A bare name: searched for in the native system folder, the Windows
      // folder and the PATH as a 64-bit program reads it.
      {L"zq-wow64only.dll", kDll, View::Bit64, kMissing, L"C:\\Windows\\Sysnative\\zq-wow64only.dll"},
      {L"rundll32.exe zq-wow64only.dll,Run", kCommand, View::Bit64, kMissing,
       L"rundll32.exe C:\\Windows\\Sysnative\\zq-wow64only.dll,Run"},
      // A program named bare in a command line may be started through the
      // shell, which also looks in App Paths: seen only in the 32-bit folders,
      // it is not shown missing; a DLL named bare is.
      {L"zq-wbem32.exe", kCommand, View::Bit64, kFound, nullptr},
      {L"zq-wbem32.exe", kDll, View::Bit64, kMissing, L"C:\\Windows\\Sysnative\\zq-wbem32.exe"},
      {L"zq-windir.exe /x", kCommand, View::Bit64, kFound, nullptr},
      {L"zq-onpath.dll", kDll, View::Bit64, kFound, nullptr},
      {L"zq-wbem.exe", kCommand, View::Bit64, kFound, nullptr},
      {L"zq-native.dll", kDll, View::Bit64, kFound, nullptr},
      {L"zq-both.dll", kDll, View::Bit64, kFound, nullptr},
      // A bare name of no program kind is not searched for by name.
      {L"zq-wow64only.txt", kPath, View::Bit64, kFound, nullptr},
      // Present natively: never missing, however this process sees it.
      {L"C:\\Windows\\System32\\zq-native.dll", kDll, View::Bit64, kFound, nullptr},
      {L"%SystemRoot%\\System32\\zq-native.exe /x", kCommand, View::Bit64, kFound, nullptr},
      {L"C:\\Windows\\System32\\zq-both.dll", kDll, View::Bit64, kFound, nullptr},
      {L"C:\\Windows\\SysWOW64\\zq-wow64only.dll", kDll, View::Bit64, kFound, nullptr, kMissing},
      // The folders WOW64 does not redirect, the system folder itself.
      {L"C:\\Windows\\System32\\spool\\drivers\\zq-spool.dll", kDll, View::Bit64, kFound, nullptr},
      {L"C:\\Windows\\System32\\drivers\\etc\\zq-hosts", kPath, View::Bit64, kFound, nullptr},
      {L"%SystemRoot%\\System32\\catroot2\\zq.cat", kPath, View::Bit64, kFound, nullptr},
      {L"C:\\Windows\\System32\\", kPath, View::Bit64, kFound, nullptr},
      {L"C:\\Windows\\System32\\zq-gone.dll", kDll, View::Bit64, kMissing, nullptr, kMissing},
      // Read by 32-bit programs, by both kinds, or given by hand: as this
      // process sees the files (the native folder consulted only to find).
      {L"C:\\Windows\\System32\\zq-wow64only.dll", kDll, View::Bit32, kFound, nullptr},
      {L"C:\\Windows\\System32\\zq-wow64only.exe /x", kCommand, View::Bit32, kFound, nullptr},
      {L"C:\\Windows\\System32\\zq-native.dll", kDll, View::Bit32, kFound, nullptr},
      {L"zq-native.dll", kDll, View::Bit32, kMissing, nullptr},
      {L"C:\\Windows\\System32\\zq-wow64only.dll", kDll, View::Shared, kFound, nullptr},
      {L"zq-wow64only.dll", kDll, View::Shared, kFound, nullptr},
      {L"zq-native.dll", kDll, View::Shared, kFound, nullptr},
      {L"C:\\Windows\\System32\\zq-wow64only.dll", kDll, View::None, kFound, nullptr},
  };
  for (bool wow64 : {false, true}) {
    Build(wow64);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << (wow64 ? "WOW64 " : "32-bit ") << testing::PrintToString(std::wstring(row.text))
                                      << " view " << static_cast<int>(row.view));
      const Decision decision = JudgeReference(row.text, row.kind, row.view, false);
      const VerdictKind expected = wow64 ? row.wow64 : row.plain;
      EXPECT_EQ(decision.verdict.kind, expected) << testing::PrintToString(decision.judged);
      EXPECT_EQ(decision.verdict.missing, expected == kMissing);
      // Missing where only the 64-bit program looks, and said so.
      if (wow64 && row.plain == kFound && expected == kMissing && row.view == View::Bit64) {
        EXPECT_EQ(decision.verdict.check, DecidingCheck::NativeReader);
        EXPECT_EQ(decision.judged, row.judged ? std::wstring(row.judged)
                                              : std::wstring(L"\"C:\\Windows\\Sysnative\\zq-wow64only.exe\" /s"));
      }
    }
  }
}

// The library's answer alone: nothing turns missing, but a file seen only
// through the redirection is not called found for a 64-bit reader.
TEST(NativeReader, LibraryOnlySaysTheFileTheReaderLoadsWasNotSeen) {
  Build(true);
  const Decision redirected = JudgeReference(L"C:\\Windows\\System32\\zq-wow64only.dll", kDll, View::Bit64, true);
  EXPECT_EQ(redirected.verdict.kind, VerdictKind::Unconfirmed);
  EXPECT_EQ(redirected.verdict.check, DecidingCheck::Library);
  const Decision native = JudgeReference(L"C:\\Windows\\System32\\zq-both.dll", kDll, View::Bit64, true);
  EXPECT_EQ(native.verdict.kind, VerdictKind::Found);
}

TEST(NativeSystemPath, EveryRedirectedSpellingAndNoOther) {
  const wchar_t* const system = L"C:\\Windows\\system32";
  const wchar_t* const native = L"C:\\Windows\\Sysnative";
  const struct {
    const wchar_t* text;
    const wchar_t* expected;  // nullptr: nothing replaced
  } kCases[] = {
      {L"C:\\Windows\\System32\\x.dll", L"C:\\Windows\\Sysnative\\x.dll"},
      {L"\"c:\\windows\\SYSTEM32\\x.exe\" /a c:\\windows\\system32\\y.dll",
       L"\"C:\\Windows\\Sysnative\\x.exe\" /a C:\\Windows\\Sysnative\\y.dll"},
      {L"C:\\Windows\\System32/x.dll", L"C:\\Windows\\Sysnative/x.dll"},
      {L"C:\\Windows\\System32\\drivers\\x.sys", L"C:\\Windows\\Sysnative\\drivers\\x.sys"},
      {L"C:\\Windows\\System32\\spoolsv.exe", L"C:\\Windows\\Sysnative\\spoolsv.exe"},
      {L"C:\\Windows\\System32\\catroot2x\\a", L"C:\\Windows\\Sysnative\\catroot2x\\a"},
      // Not redirected, or not a file in the folder.
      {L"C:\\Windows\\System32\\drivers\\etc\\hosts", nullptr},
      {L"C:\\Windows\\System32\\DRIVERS\\ETC", nullptr},
      {L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\x.dll", nullptr},
      {L"C:\\Windows\\System32\\catroot\\{F750E6C3}\\x.cat", nullptr},
      {L"C:\\Windows\\System32\\catroot2\\edb.log", nullptr},
      {L"C:\\Windows\\System32\\DriverStore\\FileRepository\\x.inf", nullptr},
      {L"C:\\Windows\\System32\\LogFiles\\x.log", nullptr},
      {L"C:\\Windows\\System32", nullptr},
      {L"C:\\Windows\\System32\\", nullptr},
      {L"C:\\Windows\\System32x\\a.dll", nullptr},
      {L"\\\\?\\C:\\Windows\\System32\\a.dll", nullptr},
      {L"\\??\\C:\\Windows\\System32\\drivers\\a.sys", nullptr},
      {L"C:\\Windows\\SysWOW64\\a.dll", nullptr},
      {L"a.dll", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto replaced = NativeSystemPath(c.text, system, native);
    ASSERT_EQ(replaced.has_value(), c.expected != nullptr);
    if (replaced) EXPECT_EQ(*replaced, c.expected);
  }
}

}  // namespace
}  // namespace verdict
