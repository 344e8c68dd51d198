// What a shortcut refers to, and which files of the shortcut folders count.
#include "shortcut_link.h"

#include <gtest/gtest.h>

#include "reference_printer.h"

namespace host {
namespace {

using Target = ShortcutLink::Target;

TEST(ShortcutReference, ProgramsWithArgumentsAreCommandLinesOtherTargetsFiles) {
  const struct {
    ShortcutLink link;
    Reference expected;
  } kCases[] = {
      {{Target::FileSystem, L"C:\\Program Files\\A\\a.exe", L"/tray", L"", L""},
       Command(L"\"C:\\Program Files\\A\\a.exe\" /tray")},
      {{Target::FileSystem, L"C:\\Windows\\System32\\rundll32.exe", L"C:\\Acme\\x.dll,Run", L"", L""},
       Command(L"C:\\Windows\\System32\\rundll32.exe C:\\Acme\\x.dll,Run")},
      {{Target::FileSystem, L"%ProgramFiles%\\A\\a.CMD", L"  x  ", L"", L""}, Command(L"%ProgramFiles%\\A\\a.CMD x")},
      // A program without arguments: its path, opened as it is.
      {{Target::FileSystem, L"C:\\Program Files\\A\\a.exe", L"   ", L"", L""}, File(L"C:\\Program Files\\A\\a.exe")},
      // A document: its path; its arguments go to the program that opens it.
      {{Target::FileSystem, L"C:\\Docs\\readme.txt", L"x", L"", L""}, File(L"C:\\Docs\\readme.txt")},
      {{Target::FileSystem, L"C:\\Docs", L"", L"", L""}, File(L"C:\\Docs")},
      {{Target::FileSystem, L"C:\\x.exe.d\\tool", L"a", L"", L""}, File(L"C:\\x.exe.d\\tool")},
      // No file-system target: never missing.
      {{Target::ShellItem, L"", L"", L"", L""}, NotJudged(L"")},
      {{Target::Advertised, L"", L"", L"", L""}, NotJudged(L"")},
      {{Target::Unreadable, L"", L"", L"", L"loading failed"}, NotJudged(L"")},
      {{Target::FileSystem, L"  ", L"", L"", L""}, NotJudged(L"")},
      // A "?" where the ANSI code page had no character: the path names
      // nothing that could be looked for, with or without arguments.
      {{Target::FileSystem, L"C:\\Zq??????\\ZqGone.exe", L"", L"", L""}, NotJudged(L"C:\\Zq??????\\ZqGone.exe")},
      {{Target::FileSystem, L"C:\\Zq??\\a.exe", L"/tray", L"", L""}, NotJudged(L"C:\\Zq??\\a.exe")},
      // The "?" of a prefix is none; one in the arguments is the program's.
      {{Target::FileSystem, L"\\\\?\\C:\\Acme\\a.exe", L"", L"", L""}, File(L"\\\\?\\C:\\Acme\\a.exe")},
      {{Target::FileSystem, L"C:\\Acme\\a.exe", L"/?", L"", L""}, Command(L"C:\\Acme\\a.exe /?")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(c.link.path + L" | " + c.link.arguments));
    EXPECT_EQ(ShortcutReference(c.link), c.expected);
  }
}

TEST(ShortcutFolders, EveryStartupItemCountsElsewhereOnlyShortcuts) {
  using Kind = ShortcutFolderKind;
  using Role = FolderItemRole;
  const struct {
    Kind folder;
    const wchar_t* name;
    Role expected;
  } kCases[] = {
      {Kind::Startup, L"Acme.lnk", Role::Shortcut},     {Kind::Startup, L"ACME.LNK", Role::Shortcut},
      {Kind::Startup, L"agent.exe", Role::SelfReference}, {Kind::Startup, L"start.bat", Role::SelfReference},
      {Kind::Startup, L"site.url", Role::SelfReference},  {Kind::Startup, L"desktop.ini", Role::Ignored},
      {Kind::Startup, L"Desktop.INI", Role::Ignored},     {Kind::StartMenu, L"Acme.lnk", Role::Shortcut},
      {Kind::StartMenu, L"Acme.url", Role::Ignored},      {Kind::StartMenu, L"desktop.ini", Role::Ignored},
      {Kind::Desktop, L"Acme.lnk", Role::Shortcut},       {Kind::Desktop, L"notes.txt", Role::Ignored},
      {Kind::Desktop, L"lnk", Role::Ignored},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ItemRole(c.folder, c.name), c.expected) << Ascii(c.name);
  }
}

}  // namespace
}  // namespace host
