// Command lines taken apart as Windows takes them apart: which token is the
// program, which is a rundll32 line's DLL, which files process start tries,
// and where a bare name begins. A wrong cut here is a wrong verdict later.
#include <gtest/gtest.h>

#include "verdict/command_line.h"

namespace verdict {
namespace {

// The token ends at the closing quote even when no blank follows: "app"/x gives app and leaves /x.
// An unclosed quote, an empty pair of quotes and a text of blanks give no token at all, so callers
// must expect an empty result.
TEST(CommandLine, FirstTokenIsTheQuotedPartOrTheTextUpToABlank) {
  const struct {
    const wchar_t* text;
    const wchar_t* token;  // nullptr: none
    bool quoted;
    // What follows the token, without the blanks in between: "  app   /x /y" leaves "/x /y".
    const wchar_t* rest;
  } cases[] = {
      {L"\"C:\\a b\\app.exe\" /x", L"C:\\a b\\app.exe", true, L"/x"},
      {L"  app   /x /y", L"app", false, L"/x /y"},
      {L"\tapp", L"app", false, L""},
      {L"\"app\"/x", L"app", true, L"/x"},
      {L"\"unclosed /x", nullptr, false, nullptr},
      {L"\"\" /x", nullptr, false, nullptr},
      {L"   ", nullptr, false, nullptr},
  };
  for (const auto& c : cases) {
    // Every row runs through the same assertions, so only this trace tells which text failed.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto first = SplitFirstToken(c.text);
    // Rows without a token hold a null rest as well, and comparing a string with a null pointer is
    // undefined, so they end here.
    if (!c.token) {
      EXPECT_FALSE(first.has_value());
      continue;
    }
    // ASSERT rather than EXPECT, because reading an empty optional below would be undefined; it
    // leaves the whole test, so later rows do not run.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->token, c.token);
    EXPECT_EQ(first->quoted, c.quoted);
    EXPECT_EQ(first->rest, c.rest);
  }
}

TEST(CommandLine, ExtensionsAndBareNamesLookAtTheLastElementOnly) {
  // The dot belongs to the folder Acme.Inc; the last element, agent, has none.
  EXPECT_FALSE(HasExtension(L"C:\\Acme.Inc\\agent"));
  EXPECT_FALSE(HasExtension(L"acmeagent"));
  EXPECT_TRUE(HasExtension(L"agent.exe"));
  EXPECT_TRUE(HasExtension(L"C:/x/y.tar.gz"));
  EXPECT_TRUE(IsBareName(L"acmehook.dll"));
  EXPECT_FALSE(IsBareName(L"system32\\x.dll"));
  // No separator here, but the drive prefix already says where to look: in that drive's current
  // folder.
  EXPECT_FALSE(IsBareName(L"C:x.dll"));
  EXPECT_FALSE(IsBareName(L"%WINDIR%x.dll"));  // a variable may hold a folder
  EXPECT_FALSE(IsBareName(L""));
  // ".dll" is added only where the last element has no extension: hook.cpl stays as written, while
  // hook below Acme.Inc gets it despite the folder's dot.
  EXPECT_EQ(DllAsLoaded(L"setupapi"), L"setupapi.dll");
  EXPECT_EQ(DllAsLoaded(L"C:\\Acme\\hook.cpl"), L"C:\\Acme\\hook.cpl");
  EXPECT_EQ(DllAsLoaded(L"C:\\Acme.Inc\\hook"), L"C:\\Acme.Inc\\hook.dll");
}

// The program counts by its last element, in any letter case and with or without ".exe"; the whole
// name must match, so rundll32x.exe and myrundll32.exe do not. An unclosed quote around the
// program leaves no first token and therefore no rundll32 line.
TEST(CommandLine, Rundll32LinesAreRecognisedByTheirProgramWhateverItsPath) {
  const struct {
    const wchar_t* text;
    bool isRundll32;
    bool programHasFolder;
    const wchar_t* dll;  // nullptr: no DLL read
    const wchar_t* arguments;
  } cases[] = {
      {L"rundll32 shell32.dll,Control_RunDLL x.cpl", true, false, L"shell32.dll", L"shell32.dll,Control_RunDLL x.cpl"},
      {L"RunDll32.EXE setupapi,InstallHinfSection", true, false, L"setupapi", L"setupapi,InstallHinfSection"},
      {L"\"C:\\Windows\\System32\\rundll32.exe\" shell32.dll,Control_RunDLL C:\\Acme\\panel.cpl", true, true,
       L"shell32.dll", L"shell32.dll,Control_RunDLL C:\\Acme\\panel.cpl"},
      {L"%SystemRoot%\\System32\\rundll32.exe \"%ProgramFiles%\\Acme\\viewer.dll\",Print", true, true,
       L"%ProgramFiles%\\Acme\\viewer.dll", L"\"%ProgramFiles%\\Acme\\viewer.dll\",Print"},
      {L"rundll32.exe \"C:\\Program Files (x86)\\Acme\\hook.dll\",Start", true, false,
       L"C:\\Program Files (x86)\\Acme\\hook.dll", L"\"C:\\Program Files (x86)\\Acme\\hook.dll\",Start"},
      {L"C:/Windows/rundll32 x.dll", true, true, L"x.dll", L"x.dll"},
      // An unquoted DLL path with a blank, an unclosed quote, no DLL at all:
      // the line is recognised, its DLL is not read.
      {L"rundll32.exe C:\\Program Files\\x.dll,Run", true, false, nullptr, L"C:\\Program Files\\x.dll,Run"},
      {L"rundll32.exe \"C:\\x.dll,Run", true, false, nullptr, L"\"C:\\x.dll,Run"},
      {L"rundll32.exe", true, false, nullptr, L""},
      // Not rundll32.
      {L"C:\\Tools\\rundll32x.exe a.dll,B", false, false, nullptr, nullptr},
      {L"myrundll32.exe a.dll,B", false, false, nullptr, nullptr},
      {L"\"C:\\rundll32.exe x", false, false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto line = ParseRundll32(c.text);
    ASSERT_EQ(line.has_value(), c.isRundll32);
    // Rows that are not rundll32 have null arguments, which must not reach the comparisons below.
    if (!line) continue;
    EXPECT_EQ(line->programHasFolder, c.programHasFolder);
    EXPECT_EQ(line->arguments, c.arguments);
    if (c.dll) {
      ASSERT_TRUE(line->dll.has_value());
      EXPECT_EQ(*line->dll, c.dll);
      // dllStart counts from the start of the arguments, not of the line, and points past an
      // opening quote: 0 for shell32.dll,Control_RunDLL and 1 for "C:\Program Files
      // (x86)\Acme\hook.dll",Start.
      EXPECT_EQ(line->arguments.substr(line->dllStart, line->dll->size()), c.dll);
    } else {
      EXPECT_FALSE(line->dll.has_value());
    }
  }
}

// Each cut gets ".exe" only if its last element has no extension: "acme  a.ini" gives acme.exe,
// then the full text unchanged. A run of blanks makes one cut, trailing blanks none, and a quoted
// program is the single candidate whatever follows it.
TEST(CommandLine, ProcessStartTriesEachTextUpToABlankWithExeAdded) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> files;
    // False only when the limit left candidates out. Two files found with a limit of 2 are still
    // complete; "a b c d" is not, as its cuts after c and d were dropped.
    bool complete;
  } cases[] = {
      {L"acmeagent", {L"acmeagent.exe"}, true},
      {L"C:\\Acme.Inc\\agent /x", {L"C:\\Acme.Inc\\agent.exe", L"C:\\Acme.Inc\\agent /x.exe"}, true},
      {L"  acme  a.ini ", {L"acme.exe", L"acme  a.ini"}, true},
      {L"\"C:\\a b\\agent\" /x y", {L"C:\\a b\\agent.exe"}, true},
      {L"a b c d", {L"a.exe", L"a b.exe"}, false},  // limit 2
      {L"", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const StartCandidates got = ProcessStartCandidates(c.text, 2);
    EXPECT_EQ(got.files, c.files);
    EXPECT_EQ(got.complete, c.complete);
  }
}

// The result keeps the text before the offending argument as written, inner tab included, but
// loses the blanks at both ends. An argument in quotes goes as a whole, with its opening quote.
TEST(CommandLine, ALineIsCutBeforeItsFirstArgumentNobodyJudges) {
  const struct {
    const wchar_t* text;
    const wchar_t* before;  // nullptr: nothing cut
  } cases[] = {
      {L"C:\\WINDOWS\\system32\\mrt.exe /S \"A=1.2;B=3.4\"", L"C:\\WINDOWS\\system32\\mrt.exe /S"},
      {L"C:\\x\\app.exe %1 %*", L"C:\\x\\app.exe"},
      {L"C:\\x\\app.exe /find *.txt /x", L"C:\\x\\app.exe /find"},
      {L"C:\\x\\app.exe /?", L"C:\\x\\app.exe"},
      {L"  C:\\Program Files\\x\\app.exe\t/open http://example.com/  ", L"C:\\Program Files\\x\\app.exe\t/open"},
      {L"app a;b", L"app"},
      // Nothing to cut, or nothing left: the program itself holds it, or is
      // quoted (judged alone as it is), or no argument holds one.
      {L"C:\\x\\app.exe /s C:\\y.txt", nullptr},
      {L"C:\\x\\app.exe", nullptr},
      {L"C:\\x\\*.exe /s", nullptr},
      {L"%1 %*", nullptr},
      {L"\"C:\\x\\app.exe\" a;b", nullptr},
      {L"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto before = BeforeUnjudgedArguments(c.text);
    ASSERT_EQ(before.has_value(), c.before != nullptr);
    // The assertion above made both sides agree, so c.before is not null whenever there is a
    // result.
    if (before) EXPECT_EQ(*before, c.before);
  }
}

// The offset counts in the text as given, with leading blanks, a quote or an "@" included. In a
// rundll32 line it is the DLL that counts, never the program: "rundll32.exe " is 13 characters, so
// acme.dll begins at 13, or at 14 behind a quote, and rundll32.exe alone has no start although it
// is itself a bare name.
TEST(CommandLine, BareReferenceStartIsWhereANameWithoutFolderBegins) {
  const struct {
    const wchar_t* text;
    int start;  // -1: the file is given with a folder, or there is none
  } cases[] = {
      {L"acmehook.dll", 0},
      {L"  acme.exe /x", 2},
      {L"\"acme.exe\" /x", 1},
      {L"shdoclc.dll,-190", 0},
      {L"@shell32.dll,-21", 1},
      {L"rundll32.exe acme.dll,Run", 13},
      {L"rundll32.exe \"acme.dll\",Run", 14},
      {L"C:\\Windows\\System32\\rundll32.exe acme.dll,Run", 33},
      {L"rundll32.exe C:\\x\\acme.dll,Run", -1},
      {L"rundll32.exe", -1},
      {L"C:\\x\\acme.dll", -1},
      {L"\"C:\\x\\acme.exe\" /x", -1},
      {L"%SystemRoot%\\acme.dll", -1},
      {L"system32\\acme.dll", -1},
      {L"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const auto start = BareReferenceStart(c.text);
    // Checked before the cast below, which would turn -1 into a huge offset.
    if (c.start < 0) {
      EXPECT_FALSE(start.has_value());
    } else {
      ASSERT_TRUE(start.has_value());
      EXPECT_EQ(*start, static_cast<size_t>(c.start));
    }
  }
}

}  // namespace
}  // namespace verdict
