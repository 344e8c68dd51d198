// The program's verdict: the library's answer corrected by the program's extra
// checks, and the word for it. The library is replaced by a function that
// knows which texts are missing, so every row shows which check decided and why.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "support/scratch_win.h"
#include "verdict.h"
#include "verdict/verdict_rules.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

using verdict::VerdictRules;
using verdict::QuotedProgram;
using verdict::ReplaceSystemFolder;
using verdict::TextContext;

std::set<std::wstring> g_missing;
std::vector<std::wstring> g_asked;

bool FakeCheckPathReference(const wchar_t* text) {
  g_asked.emplace_back(text);
  return g_missing.count(text) == 0;
}

TEST(QuotedProgram, IsTheTextBetweenTheFirstTwoQuotes) {
  const struct {
    const wchar_t* text;
    const wchar_t* program;  // nullptr: no quoted program
  } cases[] = {
      {L"\"C:\\Program Files\\App\\app.exe\" /tray", L"C:\\Program Files\\App\\app.exe"},
      {L"  \"C:\\a.exe\"", L"C:\\a.exe"},
      {L"\"C:\\a.exe\" \"%1\"", L"C:\\a.exe"},
      {L"\"%1\" %*", L"%1"},
      {L"C:\\a.exe \"%1\"", nullptr},  // does not begin with a quote
      {L"\"C:\\a.exe /x", nullptr},    // unclosed
      {L"\"\" x", nullptr},            // empty pair
      {L"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto program = QuotedProgram(c.text);
    if (c.program) {
      ASSERT_TRUE(program.has_value());
      EXPECT_EQ(*program, c.program);
    } else {
      EXPECT_FALSE(program.has_value());
    }
  }
}

TEST(ReplaceSystemFolder, ReplacesTheWholeFolderOnlyWhereAPathGoesOn) {
  const std::wstring sys = L"C:\\windows\\system32";
  const std::wstring native = L"C:\\windows\\Sysnative";
  const struct {
    const wchar_t* text;
    const wchar_t* replaced;
  } cases[] = {
      {L"C:\\WINDOWS\\System32\\x.dll,1", L"C:\\windows\\Sysnative\\x.dll,1"},
      {L"\"c:\\windows\\system32\\a.exe\" c:\\windows\\system32\\b.dll", L"\"C:\\windows\\Sysnative\\a.exe\" C:\\windows\\Sysnative\\b.dll"},
      {L"C:\\windows\\system32", nullptr},        // the folder itself names no file
      {L"C:\\windows\\system32x\\a.dll", nullptr},
      {L"C:\\windows\\syswow64\\a.dll", nullptr},
      {L"D:\\C:\\windows\\system32\\", L"D:\\C:\\windows\\Sysnative\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto replaced = ReplaceSystemFolder(c.text, sys, native);
    if (c.replaced) {
      ASSERT_TRUE(replaced.has_value());
      EXPECT_EQ(*replaced, c.replaced);
    } else {
      EXPECT_FALSE(replaced.has_value());
    }
  }
}

// The stand-in library answers as the rows say; the files the program looks
// at itself are real, planted by the test: a check may only turn a verdict on
// what it sees, so each row that claims "found" has its file.
TEST(VerdictRules, ExtraChecksDecideAsTheRowsSay) {
  const bool wow64 = scratch::InWow64Prefix();
  const std::wstring sys = scratch::SystemFolderPath();
  const std::wstring native = scratch::WindowsFolderPath() + L"\\Sysnative";
  const std::wstring t = scratch::TempPath(L"refcheck-verdict");
  const std::wstring only64 = L"refcheck-verdict-only64.dll";
  const std::wstring agent = L"refcheck-verdict-agent";
  scratch::Files files;
  files.Own(t);
  ASSERT_TRUE(files.File(t + L"\\here.exe", "MZ"));
  ASSERT_TRUE(files.File(t + L"\\here.dll", "MZ"));
  ASSERT_TRUE(files.File(t + L"\\Acme.Inc\\agent.exe", "MZ"));
  // Only where 64-bit programs look for system files (in a 32-bit prefix
  // that is the one system folder, which this process sees as well).
  ASSERT_TRUE(files.File(scratch::NativeSystemFolderPath() + L"\\" + only64, "MZ"));
  // Where 64-bit programs find their Program Files.
  files.Own(L"C:\\Program Files\\refcheck-verdict");
  ASSERT_TRUE(files.File(L"C:\\Program Files\\refcheck-verdict\\only64.dll", "MZ"));
  // On the search path of every process.
  ASSERT_TRUE(files.File(scratch::WindowsFolderPath() + L"\\" + agent + L".exe", "MZ"));

  const TextContext plain{};
  const TextContext view64{true, false};
  const TextContext commandLine{false, true};
  const DecidingCheck L = DecidingCheck::Library;
  const VerdictKind M = VerdictKind::Missing, F = VerdictKind::Found, N = VerdictKind::NotJudged,
                    U = VerdictKind::Unconfirmed;
  struct Expect {
    VerdictKind kind;
    DecidingCheck check;
  };
  const struct {
    std::wstring text;
    std::set<std::wstring> missing;  // what the stand-in library finds missing
    TextContext context;
    Expect wow64;     // under WOW64
    Expect plain32;   // on 32-bit Windows
    bool libraryOnly = false;
  } rows[] = {
      // The library's own answer, and what the program sees of the file.
      {L"C:\\refcheck-gone.exe", {L"C:\\refcheck-gone.exe"}, plain, {M, L}, {M, L}},
      {t + L"\\here.exe", {}, plain, {F, L}, {F, L}},
      {t + L"\\unseen.exe", {}, plain, {U, L}, {U, L}},
      {L"http://example.com/setup.exe", {}, plain, {N, L}, {N, L}},
      {L"\\\\server\\share\\setup.exe", {}, plain, {N, L}, {N, L}},
      // A quoted text the library passes (as it does where the quote closes
      // elsewhere than right after the program's extension): the quoted
      // path alone is missing.
      {L"\"" + t + L"\\gone dir\\app.exe\" /tray", {t + L"\\gone dir\\app.exe"}, plain,
       {M, DecidingCheck::QuotedProgram}, {M, DecidingCheck::QuotedProgram}},
      {L"\"" + t + L"\\here.exe\" /tray", {}, plain, {F, DecidingCheck::QuotedProgram},
       {F, DecidingCheck::QuotedProgram}},
      {L"\"" + t + L"\\gone dir\\app.exe\" /tray", {t + L"\\gone dir\\app.exe"}, plain, {U, L}, {U, L}, true},
      {L"\"%1\" %*", {}, plain, {N, DecidingCheck::QuotedProgram}, {N, DecidingCheck::QuotedProgram}},
      {L"\"%1\" %*", {L"%1.exe"}, commandLine, {N, DecidingCheck::QuotedProgram}, {N, DecidingCheck::QuotedProgram}},
      {L"%REFCHECK_VERDICT_UNSET% /x", {L"%REFCHECK_VERDICT_UNSET%.exe"}, commandLine, {N, L}, {N, L}},
      // A 64-bit program's file under the system folder: missing to the
      // 32-bit view, found in the native one under WOW64.
      {sys + L"\\" + only64, {sys + L"\\" + only64}, plain, {F, DecidingCheck::Sysnative}, {M, L}},
      {L"%SystemRoot%\\System32\\" + only64, {L"%SystemRoot%\\System32\\" + only64}, plain,
       {F, DecidingCheck::Sysnative}, {M, L}},
      {L"\"" + sys + L"\\" + only64 + L"\" -k x", {sys + L"\\" + only64}, plain, {F, DecidingCheck::Sysnative},
       {M, DecidingCheck::QuotedProgram}},
      {sys + L"\\" + only64, {sys + L"\\" + only64}, plain, {M, L}, {M, L}, true},
      // The library's "not missing" for the native text is not enough: the
      // program must see the file there.
      {sys + L"\\refcheck-verdict-nowhere.dll", {sys + L"\\refcheck-verdict-nowhere.dll"}, plain, {M, L}, {M, L}},
      // A bare name in the 64-bit view is looked for in the native system
      // folder; in the 32-bit view it is not (32-bit programs load it from
      // the 32-bit one).
      {only64, {only64}, view64, {F, DecidingCheck::NativeView}, {M, L}},
      {only64, {only64}, plain, {M, L}, {M, L}},
      {L"refcheck-verdict-gone.dll", {L"refcheck-verdict-gone.dll"}, view64, {M, L}, {M, L}},
      // A 64-bit program's %ProgramFiles% is the native Program Files.
      {L"%ProgramFiles%\\refcheck-verdict\\only64.dll", {L"%ProgramFiles%\\refcheck-verdict\\only64.dll"}, view64,
       {F, DecidingCheck::NativeView}, {M, L}},
      {L"%ProgramFiles%\\refcheck-verdict\\only64.dll", {L"%ProgramFiles%\\refcheck-verdict\\only64.dll"}, plain,
       {M, L}, {M, L}},
      {L"rundll32.exe " + only64 + L",Run", {only64, L"rundll32.exe " + only64 + L",Run"}, view64,
       {F, DecidingCheck::NativeView}, {M, L}},
      // rundll32's DLL alone, where the library passes the line: quoted, or
      // without extension (the loader adds ".dll").
      {L"rundll32.exe \"" + t + L"\\gone dir\\hook.dll\",Start", {t + L"\\gone dir\\hook.dll"}, plain,
       {M, DecidingCheck::Rundll32Dll}, {M, DecidingCheck::Rundll32Dll}},
      {L"rundll32.exe refcheck-verdict-gone,Entry", {L"refcheck-verdict-gone.dll"}, plain,
       {M, DecidingCheck::Rundll32Dll}, {M, DecidingCheck::Rundll32Dll}},
      {L"rundll32.exe \"" + t + L"\\here.dll\",Start", {}, plain, {F, DecidingCheck::Rundll32Dll},
       {F, DecidingCheck::Rundll32Dll}},
      // rundll32 given by its path: the line is judged as "rundll32.exe" and
      // its arguments.
      {sys + L"\\rundll32.exe shell32.dll,Control_RunDLL " + t + L"\\gone.cpl",
       {L"rundll32.exe shell32.dll,Control_RunDLL " + t + L"\\gone.cpl"}, plain, {M, DecidingCheck::Rundll32Path},
       {M, DecidingCheck::Rundll32Path}},
      {L"\"%SystemRoot%\\System32\\rundll32.exe\" " + t + L"\\here.dll,Print", {}, plain,
       {F, DecidingCheck::Rundll32Path}, {F, DecidingCheck::Rundll32Path}},
      // Programs without extension in command-line places: each file process
      // start would try is looked at.
      {L"refcheck-verdict-gone /tray", {L"refcheck-verdict-gone.exe", L"refcheck-verdict-gone /tray.exe"},
       commandLine, {M, DecidingCheck::ImpliedExe}, {M, DecidingCheck::ImpliedExe}},
      {L"refcheck-verdict-gone /tray", {L"refcheck-verdict-gone.exe", L"refcheck-verdict-gone /tray.exe"}, plain,
       {N, L}, {N, L}},
      {agent + L" /tray", {}, commandLine, {F, DecidingCheck::ImpliedExe}, {F, DecidingCheck::ImpliedExe}},
      {sys + L"\\refcheck-gone -install", {sys + L"\\refcheck-gone.exe", sys + L"\\refcheck-gone -install.exe"},
       commandLine, {M, DecidingCheck::ImpliedExe}, {M, DecidingCheck::ImpliedExe}},
      {L"\"" + sys + L"\\refcheck-gone\" -install", {sys + L"\\refcheck-gone.exe"}, commandLine,
       {M, DecidingCheck::ImpliedExe}, {M, DecidingCheck::ImpliedExe}},
      // The library reports C:\Acme.Inc\agent /x missing; process start runs
      // C:\Acme.Inc\agent.exe.
      {t + L"\\Acme.Inc\\agent /x", {t + L"\\Acme.Inc\\agent /x"}, commandLine, {F, DecidingCheck::ImpliedExe},
       {F, DecidingCheck::ImpliedExe}},
      {t + L"\\Acme.Inc\\agent /x", {t + L"\\Acme.Inc\\agent /x"}, plain, {M, L}, {M, L}},
      {t + L"\\Acme.Inc\\gone /x", {t + L"\\Acme.Inc\\gone /x"}, commandLine, {M, L}, {M, L}},
      // A quoted program without extension: the library checks the name as
      // it is and finds it missing; process start runs it with ".exe".
      {L"\"" + t + L"\\Acme.Inc\\agent\" /x", {t + L"\\Acme.Inc\\agent"}, commandLine,
       {F, DecidingCheck::ImpliedExe}, {F, DecidingCheck::ImpliedExe}},
      {L"\"" + t + L"\\Acme.Inc\\agent\" /x", {t + L"\\Acme.Inc\\agent"}, plain,
       {M, DecidingCheck::QuotedProgram}, {M, DecidingCheck::QuotedProgram}},
      {L"\"" + t + L"\\Acme.Inc\\gone\" /x", {t + L"\\Acme.Inc\\gone", t + L"\\Acme.Inc\\gone.exe"},
       commandLine, {M, DecidingCheck::ImpliedExe}, {M, DecidingCheck::ImpliedExe}},
  };
  const Win32FileLookup lookup;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text) + (row.context.nativeView ? " 64-bit view" : "") +
                 (row.context.commandLine ? " command line" : "") + (row.libraryOnly ? " library-only" : ""));
    g_missing = row.missing;
    g_asked.clear();
    const VerdictRules checker(FakeCheckPathReference, wow64, row.libraryOnly, lookup);
    const Verdict verdict = checker.Decide(row.text, row.context).verdict;
    const Expect& expect = wow64 ? row.wow64 : row.plain32;
    EXPECT_EQ(VerdictWord(verdict), VerdictWord(Verdict{expect.kind == M, expect.kind, expect.check, true}));
    EXPECT_EQ(verdict.missing, expect.kind == M);
    EXPECT_STREQ(DecidingCheckName(verdict.check), DecidingCheckName(expect.check));
    EXPECT_EQ(verdict.libraryAnswer, row.missing.count(row.text) == 0);
    if (row.libraryOnly) {
      EXPECT_EQ(g_asked.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace host
