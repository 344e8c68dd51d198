// What the program sees of a text's file by itself, on files this test
// plants: "found" must mean that the named file is there, "not judged" that
// the text is of a kind nobody examines, and everything else stays unknown.
#include <gtest/gtest.h>

#include "verdict/locate.h"
#include "support/scratch_win.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

using verdict::Locate;
using verdict::SearchFolders;
using verdict::PathFolders;
using verdict::SeesFile;
using verdict::Sight;

TEST(Locate, FoundOnlyForTheFileTheTextNames) {
  const std::wstring t = scratch::TempPath(L"refcheck-locate");
  scratch::Files files;
  files.Own(t);
  for (const wchar_t* name : {L"\\here.exe", L"\\here.dll", L"\\types.dll", L"\\Acme.Inc\\agent.exe",
                              L"\\my dir\\app.exe", L"\\unicode-\x00E4\x65E5.exe"}) {
    ASSERT_TRUE(files.File(t + name, "MZ"));
  }
  SetEnvironmentVariableW(L"REFCHECK_LOCATE", t.c_str());
  SetEnvironmentVariableW(L"REFCHECK_LOCATE_UNSET", nullptr);
  const SearchFolders folders(std::vector<std::wstring>{scratch::SystemFolderPath(), scratch::WindowsFolderPath(), t});
  const Win32FileLookup lookup;

  const struct {
    std::wstring text;
    bool commandLine;
    Sight sight;
  } rows[] = {
      // The file or folder as a whole, or the part before a blank, a comma or
      // a backslash (an icon index, a resource number, arguments).
      {t + L"\\here.exe", false, Sight::Found},
      {t, false, Sight::Found},
      {t + L"\\here.exe /run C:\\gone.txt", false, Sight::Found},
      {t + L"\\here.dll,-3", false, Sight::Found},
      {t + L"\\types.dll\\2", false, Sight::Found},
      {L"  \"" + t + L"\\my dir\\app.exe\" /tray", false, Sight::Found},
      {L"@" + t + L"\\here.dll,-101", false, Sight::Found},
      {L"%REFCHECK_LOCATE%\\here.exe", false, Sight::Found},
      {t + L"\\unicode-\x00E4\x65E5.exe", false, Sight::Found},
      // A bare name in the search folders; with ".exe" only in command lines.
      {L"here.dll", false, Sight::Found},
      {L"here.exe /x", false, Sight::Found},
      {L"here /x", true, Sight::Found},
      {L"here /x", false, Sight::NotJudged},  // no extension: nobody judges it
      {t + L"\\Acme.Inc\\agent /x", true, Sight::Found},
      {t + L"\\Acme.Inc\\agent /x", false, Sight::Unknown},
      {L"\"" + t + L"\\Acme.Inc\\agent\" /x", true, Sight::Found},
      // A rundll32 line: its DLL, ".dll" added where it has none.
      {L"rundll32.exe \"" + t + L"\\here.dll\",Run", false, Sight::Found},
      {L"rundll32.exe here,Run", false, Sight::Found},
      {L"%SystemRoot%\\System32\\rundll32.exe " + t + L"\\here.dll,Run", false, Sight::Found},
      {L"rundll32.exe " + t + L"\\gone.dll,Run", false, Sight::Unknown},
      {L"C:\\refcheck-locate-gone\\rundll32.exe " + t + L"\\here.dll,Run", false, Sight::Unknown},
      // A quoted program is the quoted part and nothing else.
      {L"\"" + t + L"\\gone.exe\" " + t + L"\\here.exe", false, Sight::Unknown},
      // Kinds nobody examines.
      {L"http://example.com/setup.exe", false, Sight::NotJudged},
      {L"\\\\server\\share\\app.exe", false, Sight::NotJudged},
      {L"//server/share/app.exe", false, Sight::NotJudged},
      {L"%1", false, Sight::NotJudged},
      {L"\"%1\" %*", false, Sight::NotJudged},
      {L"%REFCHECK_LOCATE_UNSET%\\app.exe", false, Sight::NotJudged},
      {t + L"\\gone.exe;" + t + L"\\gone2.exe", false, Sight::NotJudged},
      {t + L"\\*.exe", false, Sight::NotJudged},
      {L"\"" + t + L"\\gone.exe /x", false, Sight::NotJudged},
      {L"abc", false, Sight::NotJudged},
      {L"readme.txt", false, Sight::NotJudged},
      {L"a\\b\\gone.dll", false, Sight::NotJudged},
      {L"Microsoft.Windows.Common-Controls, version=6.0.0.0, type=win32", false, Sight::NotJudged},
      // Neither: a file the program does not see, in a form that is judged.
      {t + L"\\gone.exe", false, Sight::Unknown},
      {t + L"\\gone.exe %1", false, Sight::Unknown},
      {L"refcheck-locate-gone.dll", false, Sight::Unknown},
      {L"sub\\gone.dll", false, Sight::Unknown},
      {L"file:///C:/refcheck-locate-gone/x.txt", false, Sight::Unknown},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text) + (row.commandLine ? " (command line)" : ""));
    EXPECT_EQ(Locate(lookup, row.text, folders, row.commandLine), row.sight);
  }
  EXPECT_TRUE(SeesFile(lookup, L"here.exe", folders));
  EXPECT_TRUE(SeesFile(lookup, L"%REFCHECK_LOCATE%\\here.exe", folders));
  EXPECT_FALSE(SeesFile(lookup, t + L"\\here.exe /x", folders));  // exactly one file
  EXPECT_FALSE(SeesFile(lookup, t + L"\\Acme.Inc", folders));   // a folder is no file
  EXPECT_FALSE(SeesFile(lookup, L"here", folders));
  SetEnvironmentVariableW(L"REFCHECK_LOCATE", nullptr);
}

TEST(Locate, PathFoldersAreThoseOfPathEachOnceWithoutQuotesOrTrailingBackslash) {
  wchar_t saved[32767];
  const DWORD n = GetEnvironmentVariableW(L"PATH", saved, 32767);
  SetEnvironmentVariableW(L"REFCHECK_LOCATE_ROOT", L"C:\\windows");
  SetEnvironmentVariableW(L"PATH", L"C:\\a;;\"C:\\b c\";C:\\A\\;%REFCHECK_LOCATE_ROOT%\\system32; ");
  EXPECT_EQ(PathFolders(Win32FileLookup()), (std::vector<std::wstring>{L"C:\\a", L"C:\\b c", L"C:\\windows\\system32"}));
  SetEnvironmentVariableW(L"PATH", n ? saved : nullptr);
  SetEnvironmentVariableW(L"REFCHECK_LOCATE_ROOT", nullptr);
}

}  // namespace
}  // namespace host
