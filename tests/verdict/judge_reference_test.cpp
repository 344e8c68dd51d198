// The verdict entry the JudgeReference export and both programs share, on
// the test platform's small machine: how the kind of place and the view decide
// the reader, what the seam's lookups give the checker (a 64-bit program's
// own %ProgramFiles%, the Windows folder's Sysnative), and the text judged.
#include "verdict/judge_reference.h"

#include <gtest/gtest.h>

#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace verdict {
namespace {

TEST(ContextOf, A64BitProgramReadsThe64BitViewTheSharedKeysAndStartsEveryCommandLine) {
  const struct {
    PlaceKind kind;
    View view;
    bool nativeView;  // under WOW64
    bool nativeOnly;  // under WOW64: only 64-bit programs read it
    bool commandLine;
  } cases[] = {
      {PlaceKind::Path, View::None, false, false, false},
      {PlaceKind::Path, View::Bit32, false, false, false},
      {PlaceKind::Path, View::Bit64, true, true, false},
      {PlaceKind::Dll, View::Shared, true, false, false},
      {PlaceKind::Resource, View::Bit32, false, false, false},
      {PlaceKind::CommandLine, View::Bit32, true, false, true},
      {PlaceKind::CommandLine, View::Bit64, true, true, true},
      {PlaceKind::Rundll32, View::None, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << static_cast<int>(c.view));
    const TextContext wow64 = ContextOf(c.kind, c.view, true);
    EXPECT_EQ(wow64.nativeView, c.nativeView);
    EXPECT_EQ(wow64.nativeOnly, c.nativeOnly);
    EXPECT_EQ(wow64.commandLine, c.commandLine);
    // Outside WOW64 there is one view, and nothing is read otherwise.
    const TextContext plain = ContextOf(c.kind, c.view, false);
    EXPECT_FALSE(plain.nativeView);
    EXPECT_FALSE(plain.nativeOnly);
    EXPECT_EQ(plain.commandLine, c.commandLine);
  }
}

struct Row {
  const wchar_t* text;
  PlaceKind kind;
  View view;
  VerdictKind kind32;  // on 32-bit Windows
  VerdictKind wow64;   // under WOW64
  DecidingCheck check32;
  DecidingCheck check64;
  const wchar_t* judged64;  // under WOW64; nullptr: the text itself
};

TEST(JudgeReference, ThePlatformsLookupsDecideAsTheReaderSees) {
  const Row rows[] = {
      {L"C:\\Tools\\tool.exe", PlaceKind::Path, View::None, VerdictKind::Found, VerdictKind::Found,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
      {L"c:\\gone\\app.exe /x", PlaceKind::CommandLine, View::Bit64, VerdictKind::Missing, VerdictKind::Missing,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
      // Process start adds ".exe" to a program without extension.
      {L"c:\\tools\\agent /x", PlaceKind::CommandLine, View::Bit32, VerdictKind::Found, VerdictKind::Found,
       DecidingCheck::ImpliedExe, DecidingCheck::ImpliedExe, L"c:\\tools\\agent.exe"},
      {L"c:\\tools\\agent /x", PlaceKind::Path, View::Bit32, VerdictKind::Missing, VerdictKind::Missing,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
      // Under WOW64 the library looks in both Program Files folders; the file
      // is seen where a 64-bit program's %ProgramFiles% (%ProgramW6432%)
      // points, and only for a text that program reads.
      {L"%ProgramFiles%\\x64\\x64.exe", PlaceKind::Path, View::Bit64, VerdictKind::Found, VerdictKind::Found,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
      {L"%ProgramFiles%\\x64\\x64.exe", PlaceKind::Path, View::Bit32, VerdictKind::Found, VerdictKind::Unconfirmed,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
      // Under WOW64 the native system folder is reached through the Windows
      // folder's Sysnative.
      {L"C:\\Windows\\System32\\native64.dll", PlaceKind::Dll, View::Bit64, VerdictKind::Missing,
       VerdictKind::Found, DecidingCheck::Library, DecidingCheck::Sysnative,
       L"C:\\Windows\\Sysnative\\native64.dll"},
      {L"native64.dll", PlaceKind::Dll, View::Bit64, VerdictKind::Missing, VerdictKind::Found,
       DecidingCheck::Library, DecidingCheck::NativeView, L"C:\\Windows\\Sysnative\\native64.dll"},
      {L"native64.dll", PlaceKind::Dll, View::Bit32, VerdictKind::Missing, VerdictKind::Missing,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
      // rundll32's DLL checked alone.
      {L"C:\\Windows\\System32\\rundll32.exe c:\\gone\\x.dll,Run", PlaceKind::CommandLine, View::Bit32,
       VerdictKind::Missing, VerdictKind::Missing, DecidingCheck::Rundll32Dll, DecidingCheck::Rundll32Dll,
       L"c:\\gone\\x.dll"},
      {L"https://example.com/", PlaceKind::Path, View::None, VerdictKind::NotJudged, VerdictKind::NotJudged,
       DecidingCheck::Library, DecidingCheck::Library, nullptr},
  };
  for (bool wow64 : {false, true}) {
    test_platform::Model& model = reference_machine::Build(wow64);
    model.AddFile(u"c:\\tools\\agent.exe");
    model.SetEnv(u"ProgramW6432", u"C:\\Program Files");
    model.SetSystemDirectory(u"C:\\Windows\\system32");
    if (wow64) model.AddFile(u"c:\\windows\\sysnative\\native64.dll");
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << (wow64 ? "WOW64 " : "32-bit ") << testing::PrintToString(std::wstring(row.text)));
      const Decision decision = JudgeReference(row.text, row.kind, row.view, false);
      EXPECT_EQ(decision.verdict.kind, wow64 ? row.wow64 : row.kind32);
      EXPECT_EQ(decision.verdict.missing, decision.verdict.kind == VerdictKind::Missing);
      EXPECT_EQ(decision.verdict.check, wow64 ? row.check64 : row.check32);
      const bool ownText = wow64 ? row.judged64 == nullptr : row.check32 == DecidingCheck::Library;
      EXPECT_EQ(decision.judged, ownText ? std::wstring(row.text) : std::wstring(row.judged64));
    }
  }
}

// A command line whose arguments hold a list, a pattern, a web address or a
// placeholder is passed whole by the library: in a command line its program
// is judged alone, each file process start would try for it, and a program
// that is there is never missing.
TEST(JudgeReference, TheProgramOfALineWithUnjudgedArgumentsIsJudgedAlone) {
  const struct {
    const wchar_t* text;
    PlaceKind kind;
    VerdictKind verdict;
    DecidingCheck check;
    const wchar_t* judged;  // nullptr: the text itself
  } rows[] = {
      // A Windows service's FailureCommand; without the ";" the library
      // judges it itself.
      {L"C:\\Windows\\system32\\gone-mrt.exe /S \"A=1.2;B=3.4\"", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::ProgramAlone, L"C:\\Windows\\system32\\gone-mrt.exe"},
      {L"C:\\Windows\\system32\\gone-mrt.exe /S \"A=1.2\"", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::Library, nullptr},
      {L"c:\\windows\\system32\\notepad.exe /S \"A=1.2;B=3.4\"", PlaceKind::CommandLine, VerdictKind::Found,
       DecidingCheck::ProgramAlone, L"c:\\windows\\system32\\notepad.exe"},
      // The library judges these itself.
      {L"c:\\gone\\app.exe %1 %*", PlaceKind::CommandLine, VerdictKind::Missing, DecidingCheck::Library, nullptr},
      {L"c:\\tools\\tool.exe %1 %*", PlaceKind::CommandLine, VerdictKind::Found, DecidingCheck::ProgramAlone,
       L"c:\\tools\\tool.exe"},
      {L"c:\\gone\\app.exe /find *.txt", PlaceKind::CommandLine, VerdictKind::Missing, DecidingCheck::Library, nullptr},
      {L"c:\\gone\\app.exe /open https://example.com/a;b", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::ProgramAlone, L"c:\\gone\\app.exe"},
      {L"c:\\tools\\tool.exe /open https://example.com/a;b", PlaceKind::CommandLine, VerdictKind::Found,
       DecidingCheck::ProgramAlone, L"c:\\tools\\tool.exe"},
      // Process start tries C:\Program.exe first: each try is missing, and
      // the name as written is shown.
      {L"c:\\program files\\gone\\app.exe /x;y", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::ProgramAlone, L"c:\\program files\\gone\\app.exe"},
      {L"c:\\program files\\app\\app.exe /x;y", PlaceKind::CommandLine, VerdictKind::Found,
       DecidingCheck::ProgramAlone, L"c:\\program files\\app\\app.exe"},
      // Without extension, as process start runs it.
      {L"c:\\tools\\tool /x;y", PlaceKind::CommandLine, VerdictKind::Found, DecidingCheck::ProgramAlone,
       L"c:\\tools\\tool.exe"},
      {L"c:\\gone\\agent /x;y", PlaceKind::CommandLine, VerdictKind::Missing, DecidingCheck::ProgramAlone,
       L"c:\\gone\\agent.exe"},
      {L"C:\\Windows\\system32\\gone-mrt /S a;b", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::ProgramAlone, L"C:\\Windows\\system32\\gone-mrt.exe"},
      {L"gone-mrt.exe /S a;b", PlaceKind::CommandLine, VerdictKind::Missing, DecidingCheck::ProgramAlone,
       L"gone-mrt.exe"},
      {L"notepad.exe /S a;b", PlaceKind::CommandLine, VerdictKind::Found, DecidingCheck::ProgramAlone, L"notepad.exe"},
      // A quoted program and a rundll32 line's DLL are judged alone as ever.
      {L"\"c:\\gone\\app.exe\" /x;y", PlaceKind::CommandLine, VerdictKind::Missing, DecidingCheck::QuotedProgram,
       L"c:\\gone\\app.exe"},
      {L"rundll32.exe c:\\gone\\x.dll,Run a;b", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::Library, nullptr},
      {L"C:\\Windows\\System32\\rundll32.exe c:\\gone\\x.dll,Run a;b", PlaceKind::CommandLine, VerdictKind::Missing,
       DecidingCheck::Rundll32Dll, L"c:\\gone\\x.dll"},
      // Not a command line: a list is a list.
      {L"c:\\gone\\app.exe /x;y", PlaceKind::Path, VerdictKind::NotJudged, DecidingCheck::Library, nullptr},
      // The program itself is a pattern: nothing to judge.
      {L"c:\\tools\\*.exe /x", PlaceKind::CommandLine, VerdictKind::NotJudged, DecidingCheck::Library, nullptr},
  };
  for (bool wow64 : {false, true}) {
    reference_machine::Build(wow64);
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << (wow64 ? "WOW64 " : "32-bit ") << testing::PrintToString(std::wstring(row.text)));
      // (What only 64-bit programs read under WOW64 is judged in their own
      // system folder, which this machine does not have: NativeReader's tests.)
      for (View view : {View::None, View::Bit32, View::Shared}) {
        const Decision decision = JudgeReference(row.text, row.kind, view, false);
        EXPECT_EQ(decision.verdict.kind, row.verdict) << testing::PrintToString(decision.judged);
        EXPECT_EQ(decision.verdict.missing, row.verdict == VerdictKind::Missing);
        EXPECT_EQ(decision.verdict.check, row.check);
        EXPECT_EQ(decision.judged, row.judged ? row.judged : row.text);
      }
    }
  }
}

TEST(JudgeReference, JudgesTheTextUpToItsFirstNulAsTheExportReceivesIt) {
  reference_machine::Build(false);
  const std::wstring text = std::wstring(L"c:\\gone\\app.exe") + L'\0' + L"C:\\Tools\\tool.exe";
  const Decision decision = JudgeReference(text, PlaceKind::Path, View::None, false);
  EXPECT_EQ(decision.verdict.kind, VerdictKind::Missing);
  EXPECT_EQ(decision.judged, L"c:\\gone\\app.exe");
}

TEST(JudgeReference, LibraryOnlyLeavesTheLibrarysAnswerAlone) {
  reference_machine::Build(false);
  test_platform::CurrentModel().AddFile(u"c:\\tools\\agent.exe");
  const Decision full = JudgeReference(L"c:\\tools\\agent /x", PlaceKind::CommandLine, View::None, false);
  const Decision library = JudgeReference(L"c:\\tools\\agent /x", PlaceKind::CommandLine, View::None, true);
  EXPECT_EQ(full.verdict.kind, VerdictKind::Found);
  EXPECT_EQ(library.verdict.kind, VerdictKind::Missing);
  EXPECT_EQ(library.verdict.check, DecidingCheck::Library);
  EXPECT_FALSE(library.verdict.libraryAnswer);
}

}  // namespace
}  // namespace verdict
