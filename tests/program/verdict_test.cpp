// The program's verdict: the library's answer corrected by the quoted-program
// and the Sysnative checks. The library is replaced by a function that knows
// which texts are missing, so every row shows which check decided and why.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "verdict.h"

namespace host {
namespace {

std::set<std::wstring> g_missing;
std::vector<std::wstring> g_asked;

bool __stdcall FakeCheckPathReference(const wchar_t* text) {
  g_asked.emplace_back(text);
  return g_missing.count(text) == 0;
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetSystemWindowsDirectoryW(buffer, MAX_PATH));
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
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

TEST(Checker, ExtraChecksDecideAsTheRowsSay) {
  const std::wstring sys = SystemFolder();
  const std::wstring native = WindowsFolder() + L"\\Sysnative";
  const struct {
    std::wstring text;
    std::set<std::wstring> missing;  // what the stand-in library finds missing
    bool wow64;
    bool libraryOnly;
    bool expectMissing;
    DecidingCheck expectCheck;
  } rows[] = {
      // The library's own answer.
      {L"C:\\gone.exe", {L"C:\\gone.exe"}, false, false, true, DecidingCheck::Library},
      {L"C:\\here.exe", {}, false, false, false, DecidingCheck::Library},
      // A quoted program with arguments: the library passes it, the quoted
      // path alone is missing.
      {L"\"C:\\gone\\app.exe\" /tray", {L"C:\\gone\\app.exe"}, false, false, true, DecidingCheck::QuotedProgram},
      {L"\"C:\\here\\app.exe\" /tray", {}, false, false, false, DecidingCheck::QuotedProgram},
      {L"\"C:\\gone\\app.exe\" /tray", {L"C:\\gone\\app.exe"}, false, true, false, DecidingCheck::Library},
      {L"\"C:\\gone\\app.exe /tray", {L"C:\\gone\\app.exe /tray"}, false, false, false, DecidingCheck::Library},
      // A 64-bit program's file under the system folder: missing to the
      // 32-bit view, present in the native one, but only under WOW64.
      {sys + L"\\drivers\\only64.sys", {sys + L"\\drivers\\only64.sys"}, true, false, false, DecidingCheck::Sysnative},
      {sys + L"\\drivers\\only64.sys", {sys + L"\\drivers\\only64.sys"}, false, false, true, DecidingCheck::Library},
      {sys + L"\\gone.sys", {sys + L"\\gone.sys", native + L"\\gone.sys"}, true, false, true, DecidingCheck::Library},
      {L"%SystemRoot%\\System32\\only64.dll", {L"%SystemRoot%\\System32\\only64.dll"}, true, false, false,
       DecidingCheck::Sysnative},
      {L"\"" + sys + L"\\only64.exe\" -k x", {sys + L"\\only64.exe"}, true, false, false, DecidingCheck::Sysnative},
      {L"\"" + sys + L"\\gone.exe\" -k x", {sys + L"\\gone.exe", native + L"\\gone.exe"}, true, false, true,
       DecidingCheck::QuotedProgram},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text) + (row.wow64 ? " wow64" : "") +
                 (row.libraryOnly ? " library-only" : ""));
    g_missing = row.missing;
    g_asked.clear();
    const Checker checker(&FakeCheckPathReference, row.wow64, row.libraryOnly);
    const Verdict verdict = checker.Decide(row.text);
    EXPECT_EQ(verdict.missing, row.expectMissing);
    EXPECT_EQ(verdict.check, row.expectCheck);
    EXPECT_EQ(verdict.libraryAnswer, row.missing.count(row.text) == 0);
    if (row.libraryOnly) EXPECT_EQ(g_asked.size(), 1u);
  }
}

}  // namespace
}  // namespace host
