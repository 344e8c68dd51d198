// The registry value formats, each as Windows reads it, and the names taken
// relative to a known folder.
#include "value_formats.h"

#include <gtest/gtest.h>

#include "reference_printer.h"
#include "relative_name.h"

namespace host {
namespace {

using Refs = std::vector<Reference>;

TEST(RelativeName, FullPathsStandAloneOthersGoIntoTheFolder) {
  const struct {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* expected;
  } kCases[] = {
      {L"C:\\Windows\\Fonts", L"arial.ttf", L"C:\\Windows\\Fonts\\arial.ttf"},
      {L"C:\\Windows\\Fonts\\", L"arial.ttf", L"C:\\Windows\\Fonts\\arial.ttf"},  // one backslash
      {L"C:\\Windows\\Fonts", L"sub\\x.ttf", L"C:\\Windows\\Fonts\\sub\\x.ttf"},
      {L"C:\\Windows\\Fonts", L"D:\\f\\x.ttf", L"D:\\f\\x.ttf"},
      {L"C:\\Windows\\Fonts", L"d:/f/x.ttf", L"d:/f/x.ttf"},
      {L"C:\\Windows\\Fonts", L"\\\\server\\share\\x.ttf", L"\\\\server\\share\\x.ttf"},
      {L"C:\\Windows\\Fonts", L"\\x.ttf", L"\\x.ttf"},  // from the root of the current drive
      {L"C:\\Windows\\Fonts", L"%LOCALAPPDATA%\\x.ttf", L"%LOCALAPPDATA%\\x.ttf"},
      // "C:x" is relative to drive C's current folder: no full path.
      {L"C:\\Windows\\Fonts", L"C:x.ttf", L"C:\\Windows\\Fonts\\C:x.ttf"},
      {L"", L"x.ttf", L"x.ttf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(c.name));
    EXPECT_EQ(InFolder(c.folder, c.name), c.expected);
  }
}

TEST(CommandLineValue, ARegsvr32LineAlsoNamesTheDllsItRegisters) {
  const struct {
    const wchar_t* data;
    Refs expected;
  } kCases[] = {
      {L"  \"C:\\Acme\\setup.exe\" /user  ", {Command(L"\"C:\\Acme\\setup.exe\" /user")}},
      {L"regsvr32.exe /s C:\\x\\a.dll", {Command(L"regsvr32.exe /s C:\\x\\a.dll"), File(L"C:\\x\\a.dll")}},
      // Switches (a quoted value with blanks included), several DLLs, quotes,
      // the loader's .dll.
      {L"%SystemRoot%\\system32\\RegSvr32 /s /n /i:\"U x\" -u \"C:\\y z\\b\" c.ocx",
       {Command(L"%SystemRoot%\\system32\\RegSvr32 /s /n /i:\"U x\" -u \"C:\\y z\\b\" c.ocx"),
        File(L"C:\\y z\\b.dll"), File(L"c.ocx")}},
      {L"\"C:\\Windows\\System32\\regsvr32.exe\" /s", {Command(L"\"C:\\Windows\\System32\\regsvr32.exe\" /s")}},
      {L"regsvr32x.exe a.dll", {Command(L"regsvr32x.exe a.dll")}},
      {L"   ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(c.data));
    EXPECT_EQ(CommandLineValue(c.data), c.expected);
  }
  EXPECT_EQ(DllValue(L" \"C:\\x\\hook\" "), (Refs{File(L"C:\\x\\hook.dll")}));
  EXPECT_EQ(DllValue(L"acmenotify"), (Refs{File(L"acmenotify.dll")}));
  EXPECT_EQ(DllValue(L"acme.ocx"), (Refs{File(L"acme.ocx")}));
  EXPECT_EQ(DllValue(L""), Refs{});
}

TEST(RunOnceEx, DependKeysNameDllsSectionsNameEntries) {
  const struct {
    const wchar_t* key;
    const wchar_t* name;
    const wchar_t* data;
    Refs expected;
  } kCases[] = {
      // Depend (of the whole key or of a section): every value is a DLL or OCX.
      {L"Depend", L"1", L"C:\\x\\a.ocx", {File(L"C:\\x\\a.ocx")}},
      {L"depend", L"", L"  shdocvw  ", {File(L"shdocvw.dll")}},  // the loader's .dll
      // Entries: the DLL before the first bar; a function and arguments after it.
      {L"0001", L"e", L"C:\\x\\b.dll|DllInstall|/i", {File(L"C:\\x\\b.dll")}},
      {L"0001", L"e", L"C:\\x\\b.dll", {File(L"C:\\x\\b.dll")}},  // DllRegisterServer
      {L"0001", L"e", L"C:\\x\\b.dll|", {File(L"C:\\x\\b.dll")}},
      {L"0001", L"e", L"\"C:\\Program Files\\x\\b.dll\"|Go", {File(L"C:\\Program Files\\x\\b.dll")}},
      {L"0001", L"e", L"b|Go|x|y", {File(L"b.dll")}},  // bars in the arguments stay there
      // Two bars first: a program's command line.
      {L"0001", L"e", L"||\"C:\\x\\app.exe\" /s", {Command(L"\"C:\\x\\app.exe\" /s")}},
      {L"0001", L"e", L"||notepad.exe", {Command(L"notepad.exe")}},
      {L"0001", L"e", L"||regsvr32 /s C:\\x\\c.dll", {Command(L"regsvr32 /s C:\\x\\c.dll"), File(L"C:\\x\\c.dll")}},
      {L"0001", L"e", L"  ||  ", {NotJudged(L"||")}},
      // A function without the DLL it belongs to.
      {L"0001", L"e", L"|Func|x", {NotJudged(L"|Func|x")}},
      // The section's default value is its title, and blank values hold nothing.
      {L"0001", L"", L"Setting up Acme", {}},
      {L"0001", L"e", L"   ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(std::wstring(c.key) + L" " + c.name + L"=" + c.data));
    EXPECT_EQ(RunOnceExValue(c.key, c.name, c.data), c.expected);
  }
}

TEST(AppInitDlls, SplitAtBlanksAndCommasAsUser32Does) {
  EXPECT_EQ(AppInitDlls(L"C:\\x\\a.dll,b  c.dll"), (Refs{File(L"C:\\x\\a.dll"), File(L"b.dll"), File(L"c.dll")}));
  // A path with a blank is two names to Windows: both are reported as such.
  EXPECT_EQ(AppInitDlls(L"C:\\Program Files\\x.dll"), (Refs{File(L"C:\\Program.dll"), File(L"Files\\x.dll")}));
  EXPECT_EQ(AppInitDlls(L" , ,"), Refs{});
  EXPECT_EQ(AppInitDlls(L""), Refs{});
}

TEST(MultiString, ItemsEndAtTheEmptyString) {
  using Items = std::vector<std::wstring>;
  EXPECT_EQ(MultiStringItems(std::wstring(L"a\0bc\0\0", 6)), (Items{L"a", L"bc"}));
  EXPECT_EQ(MultiStringItems(std::wstring(L"a\0b", 3)), (Items{L"a", L"b"}));  // final NULs missing
  EXPECT_EQ(MultiStringItems(std::wstring(L"a\0\0b\0", 5)), (Items{L"a"}));    // nothing after the end
  EXPECT_EQ(MultiStringItems(std::wstring(L"\0", 1)), Items{});
  EXPECT_EQ(MultiStringItems(L""), Items{});
}

TEST(LsaPackages, BareNamesAreDllsInTheSystemFolder) {
  const std::wstring sys = L"C:\\Windows\\System32";
  EXPECT_EQ(LsaPackages({L"msv1_0", L" kerberos ", L"schannel.dll"}, sys),
            (Refs{File(sys + L"\\msv1_0.dll"), File(sys + L"\\kerberos.dll"), File(sys + L"\\schannel.dll")}));
  // "" is how Windows writes an empty list.
  EXPECT_EQ(LsaPackages({L"\"\"", L"", L"  "}, sys), Refs{});
  EXPECT_EQ(LsaPackages({L"C:\\Acme\\pkg"}, sys), (Refs{File(L"C:\\Acme\\pkg.dll")}));
}

TEST(KnownDlls, TheFolderValuesAreFoldersTheRestNamesInIt) {
  const std::wstring dir = L"%SystemRoot%\\system32";
  EXPECT_EQ(KnownDll(L"kernel32", L"kernel32.dll", dir), (Refs{File(dir + L"\\kernel32.dll")}));
  EXPECT_EQ(KnownDll(L"DllDirectory", L"%SystemRoot%\\system32", dir), (Refs{Folder(L"%SystemRoot%\\system32")}));
  EXPECT_EQ(KnownDll(L"DLLDIRECTORY32", L"%SystemRoot%\\syswow64", dir), (Refs{Folder(L"%SystemRoot%\\syswow64")}));
  EXPECT_EQ(KnownDll(L"x", L"  ", dir), Refs{});
}

TEST(PrintMonitors, TheDriverIsInTheSystemFolderUnlessAFullPath) {
  const std::wstring sys = L"C:\\Windows\\System32";
  EXPECT_EQ(PrintMonitorDriver(L"localspl.dll", sys), (Refs{File(sys + L"\\localspl.dll")}));
  EXPECT_EQ(PrintMonitorDriver(L"C:\\Acme\\mon.dll", sys), (Refs{File(L"C:\\Acme\\mon.dll")}));
  EXPECT_EQ(PrintMonitorDriver(L"", sys), Refs{});
}

TEST(Fonts, RelativeToTheFontsFolderAndType1FontsNameTwoFiles) {
  const std::wstring fonts = L"C:\\Windows\\Fonts";
  EXPECT_EQ(FontFiles(L"arial.ttf", fonts), (Refs{File(fonts + L"\\arial.ttf")}));
  EXPECT_EQ(FontFiles(L"C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Fonts\\x.otf", fonts),
            (Refs{File(L"C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Fonts\\x.otf")}));
  EXPECT_EQ(FontFiles(L"COUR.PFM|COUR.PFB", fonts), (Refs{File(fonts + L"\\COUR.PFM"), File(fonts + L"\\COUR.PFB")}));
  EXPECT_EQ(FontFiles(L"|", fonts), Refs{});
}

TEST(HelpFiles, TheNameIsTheFileAndTheDataItsFolder) {
  EXPECT_EQ(HelpFile(L"notepad.chm", L"C:\\Windows\\Help"), (Refs{File(L"C:\\Windows\\Help\\notepad.chm")}));
  EXPECT_EQ(HelpFile(L"acme.hlp", L"C:\\Acme\\"), (Refs{File(L"C:\\Acme\\acme.hlp")}));
  EXPECT_EQ(HelpFile(L"acme.hlp", L""), (Refs{NotJudged(L"acme.hlp")}));
  EXPECT_EQ(HelpFile(L"", L"C:\\Acme"), Refs{});  // the default value names no file
}

}  // namespace
}  // namespace host
