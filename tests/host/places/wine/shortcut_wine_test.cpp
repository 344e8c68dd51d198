// Shortcuts as the scan will read them, on folders of shortcuts that the test
// makes with the shell's own shortcut object: which items of each folder
// count, what each shortcut's target reads as, how the program judges it
// (broken ones missing, live ones not, the rest not judged), and that
// reading changed no byte and no timestamp of any of them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "library.h"
#include "host/places/reference_printer.h"
#include "host/places/wine/planting_win.h"
#include "shell_link_file.h"
#include "shortcut_folders_win.h"
#include "shortcut_reader_win.h"
#include "task_folder_win.h"
#include "text.h"
#include "verdict.h"
#include "win32_machine.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

using places_test::ScratchFolder;

// The parser refcheck-image reads shortcuts with, on the bytes of the same
// file, gives what this shell's object gave (Wine's reads no
// environment-variable block). Of an unreadable file each says why in its
// own words.
void ExpectParserAgrees(const std::wstring& file, const ShortcutLink& shell) {
  std::string bytes;
  std::wstring problem;
  ASSERT_EQ(ReadFileBytes(file, 1024 * 1024, bytes, problem), FileRead::Read) << Ascii(problem);
  const ShortcutLink parsed = ShortcutFromShellLink(bytes, EnvironmentBlock::Ignored);
  EXPECT_EQ(parsed.target, shell.target) << "parsed: " << Ascii(parsed.error);
  if (shell.target == ShortcutLink::Target::Unreadable) return;
  if (shell.target == ShortcutLink::Target::FileSystem) {
    EXPECT_TRUE(parsed.path == shell.path) << Ascii(parsed.path) << " against " << Ascii(shell.path);
  }
  if (shell.target == ShortcutLink::Target::Advertised) return;
  EXPECT_EQ(Ascii(parsed.arguments), Ascii(shell.arguments));
  EXPECT_EQ(Ascii(parsed.workingDirectory), Ascii(shell.workingDirectory));
}

class Shortcuts : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(com_.ok()); }
  ComApartment com_;
};

TEST_F(Shortcuts, KnownFoldersAreTheSixThisUserHas) {
  const std::vector<ShortcutFolder> folders = KnownShortcutFolders();
  ASSERT_EQ(folders.size(), 6u);
  const struct {
    ShortcutFolderKind kind;
    bool allUsers;
    const wchar_t* ending;  // lower-cased
  } kExpected[] = {
      {ShortcutFolderKind::Startup, true, L"\\start menu\\programs\\startup"},
      {ShortcutFolderKind::Startup, false, L"\\start menu\\programs\\startup"},
      {ShortcutFolderKind::StartMenu, true, L"\\start menu"},
      {ShortcutFolderKind::StartMenu, false, L"\\start menu"},
      {ShortcutFolderKind::Desktop, true, L"\\public\\desktop"},
      {ShortcutFolderKind::Desktop, false, L"\\desktop"},
  };
  for (size_t i = 0; i < folders.size(); ++i) {
    SCOPED_TRACE(Ascii(folders[i].path));
    EXPECT_EQ(folders[i].kind, kExpected[i].kind);
    EXPECT_EQ(folders[i].allUsers, kExpected[i].allUsers);
    const std::wstring path = ToLowerAscii(folders[i].path);
    const std::wstring ending = kExpected[i].ending;
    EXPECT_TRUE(path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0);
  }
  EXPECT_NE(ToLowerAscii(folders[0].path), ToLowerAscii(folders[1].path));
}

// One planted item: where, what it is, and what reading it must give.
struct Row {
  std::wstring file;  // below the scratch folder
  enum class Make { Shortcut, ShellItem, Advertised, Garbage, PlainFile } make;
  places_test::ShortcutFields fields;
  ShortcutLink::Target target;  // for shortcuts
  Reference expected;           // the reference read from it
  bool missing = false;         // the program's verdict
};

TEST_F(Shortcuts, FoldersAreReadAsWindowsUsesThemAndNothingIsWritten) {
  ScratchFolder root(L"shortcuts");
  ASSERT_TRUE(root.ok());
  const std::wstring live = root / L"Live Apps";  // a blank: the program is quoted with arguments
  const std::wstring gone = root / L"Gone";
  for (const wchar_t* name : {L"app.exe", L"readme.txt", L"hook.dll"}) {
    ASSERT_TRUE(places_test::WriteBytes(live + L"\\" + name, "MZ"));
  }
  // Names outside the ANSI code page: the shell hands the target over in
  // ANSI with a "?" for each such character, the item list holds it whole.
  const std::wstring liveUnicode = root / L"Zq\x0413\x043E\x0442\x043E\x0432\x043E";
  const std::wstring goneUnicode = root / L"Zq\x0423\x0448\x0451\x043B";
  ASSERT_TRUE(places_test::WriteBytes(liveUnicode + L"\\ZqLive.exe", "MZ"));
  wchar_t system[MAX_PATH];
  const std::wstring rundll32 = std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)) + L"\\rundll32.exe";

  using Make = Row::Make;
  using T = ShortcutLink::Target;
  const std::vector<Row> rows = {
      // Startup: shortcuts and the files that are themselves started.
      {L"Startup\\live-program.lnk", Make::Shortcut, {live + L"\\app.exe", L"/tray", live}, T::FileSystem,
       Command(L"\"" + live + L"\\app.exe\" /tray")},
      {L"Startup\\gone-program.lnk", Make::Shortcut, {gone + L"\\app.exe", L"/x"}, T::FileSystem,
       Command(gone + L"\\app.exe /x"), true},
      {L"Startup\\live-document.lnk", Make::Shortcut, {live + L"\\readme.txt", L"page2"}, T::FileSystem,
       File(live + L"\\readme.txt")},
      {L"Startup\\gone-document.lnk", Make::Shortcut, {gone + L"\\readme.txt"}, T::FileSystem,
       File(gone + L"\\readme.txt"), true},
      // The real reference of a rundll32 shortcut is in its arguments.
      {L"Startup\\gone-hook.lnk", Make::Shortcut, {rundll32, gone + L"\\hook.dll,Run"}, T::FileSystem,
       Command(rundll32 + L" " + gone + L"\\hook.dll,Run"), true},
      {L"Startup\\live-hook.lnk", Make::Shortcut, {rundll32, L"\"" + live + L"\\hook.dll\",Run"}, T::FileSystem,
       Command(rundll32 + L" \"" + live + L"\\hook.dll\",Run")},
      {L"Startup\\computer.lnk", Make::ShellItem, {}, T::ShellItem, NotJudged(L"")},
      {L"Startup\\advertised.lnk", Make::Advertised, {}, T::Advertised, NotJudged(L"")},
      {L"Startup\\damaged.lnk", Make::Garbage, {}, T::Unreadable, NotJudged(L"")},
      {L"Startup\\agent.cmd", Make::PlainFile, {}, T::FileSystem, File(root / L"Startup\\agent.cmd")},
      {L"Startup\\live-unicode.lnk", Make::Shortcut, {liveUnicode + L"\\ZqLive.exe", L"/tray"}, T::FileSystem,
       Command(liveUnicode + L"\\ZqLive.exe /tray")},
      {L"Startup\\gone-unicode.lnk", Make::Shortcut, {goneUnicode + L"\\ZqGone.exe"}, T::FileSystem,
       File(goneUnicode + L"\\ZqGone.exe"), true},
      // A subfolder of Startup is not started at logon: its shortcuts are the
      // Start Menu's (Programs\Startup\Old), read by the Startup folder's walk.
      {L"Startup\\Old\\inner.lnk", Make::Shortcut, {live + L"\\app.exe"}, T::FileSystem, File(live + L"\\app.exe")},
      {L"Startup\\Old\\Older\\gone.lnk", Make::Shortcut, {gone + L"\\older.exe"}, T::FileSystem,
       File(gone + L"\\older.exe"), true},
      // Start Menu: shortcuts at every depth, but not those of the Startup
      // folder below it, which is read as a folder of its own.
      {L"Start Menu\\top.lnk", Make::Shortcut, {live + L"\\app.exe"}, T::FileSystem, File(live + L"\\app.exe")},
      {L"Start Menu\\Programs\\Acme\\Acme.lnk", Make::Shortcut, {gone + L"\\acme.exe"}, T::FileSystem,
       File(gone + L"\\acme.exe"), true},
      // Desktop: its own shortcuts only.
      {L"Desktop\\desk.lnk", Make::Shortcut, {live + L"\\readme.txt"}, T::FileSystem, File(live + L"\\readme.txt")},
  };
  // Files that no folder's listing may give.
  const std::vector<std::wstring> notListed = {
      L"Startup\\desktop.ini",  L"Startup\\Old\\notes.cmd", L"Start Menu\\Programs\\Startup\\dup.lnk",
      L"Start Menu\\notes.url", L"Desktop\\notes.txt",     L"Desktop\\Folder\\deep.lnk"};

  for (const Row& row : rows) {
    const std::wstring path = root / row.file;
    bool made = false;
    switch (row.make) {
      case Make::Shortcut: made = places_test::SaveShortcut(path, row.fields); break;
      case Make::ShellItem: made = places_test::SaveShellItemShortcut(path); break;
      case Make::Advertised:
        made = places_test::SaveAdvertisedShortcut(path, L"w_PTC3_J?u(JeY0gsa]>AcmeFeature<{A1B2}");
        break;
      case Make::Garbage: made = places_test::WriteBytes(path, std::string("L\0\0\0not a shortcut", 20)); break;
      case Make::PlainFile: made = places_test::WriteBytes(path, "@echo off\r\n"); break;
    }
    ASSERT_TRUE(made) << Ascii(row.file);
  }
  ASSERT_TRUE(places_test::WriteBytes(root / L"Startup\\desktop.ini", "[.ShellClassInfo]\r\n"));
  // Below Startup only shortcuts count: a plain file there is not started.
  ASSERT_TRUE(places_test::WriteBytes(root / L"Startup\\Old\\notes.cmd", "@echo off\r\n"));
  ASSERT_TRUE(places_test::SaveShortcut(root / L"Start Menu\\Programs\\Startup\\dup.lnk", {gone + L"\\dup.exe"}));
  ASSERT_TRUE(places_test::WriteBytes(root / L"Start Menu\\notes.url", "[InternetShortcut]\r\nURL=http://x/\r\n"));
  ASSERT_TRUE(places_test::WriteBytes(root / L"Desktop\\notes.txt", "x"));
  ASSERT_TRUE(places_test::SaveShortcut(root / L"Desktop\\Folder\\deep.lnk", {gone + L"\\deep.exe"}));

  std::map<std::wstring, places_test::FileState> before;
  for (const Row& row : rows) before[row.file] = places_test::StateOf(root / row.file);
  for (const std::wstring& file : notListed) before[file] = places_test::StateOf(root / file);

  // The folders as the scan takes them: the Startup folder below the Start
  // Menu is one of the scan's folders too.
  const std::vector<ShortcutFolder> folders = {
      {ShortcutFolderKind::Startup, false, root / L"Startup"},
      {ShortcutFolderKind::Startup, true, root / L"Start Menu\\Programs\\Startup"},
      {ShortcutFolderKind::StartMenu, false, root / L"Start Menu"},
      {ShortcutFolderKind::Desktop, false, root / L"Desktop"},
  };
  std::vector<std::wstring> roots;
  for (const ShortcutFolder& folder : folders) roots.push_back(folder.path);

  std::map<std::wstring, ShortcutItem> items;  // by path below the scratch folder
  FolderWalkCounts counts;
  for (const ShortcutFolder& folder : folders) {
    if (folder.allUsers) continue;  // the Startup folder below the Start Menu: dup.lnk is read there, not here
    ListShortcutFolder(folder, roots,
                       [&](const ShortcutItem& item) {
                         const std::wstring below = item.file.substr(root.path().size() + 1);
                         EXPECT_TRUE(items.emplace(below, item).second) << "listed twice: " << Ascii(below);
                       },
                       counts);
  }
  EXPECT_EQ(counts.foldersDenied + counts.foldersUnreadable + counts.foldersNotEntered, 0u);
  EXPECT_EQ(items.size(), rows.size());
  for (const std::wstring& file : notListed) EXPECT_EQ(items.count(file), 0u) << Ascii(file);

  Library library;
  const TextJudge judge = LibraryJudge(library, false);
  for (const Row& row : rows) {
    SCOPED_TRACE(Ascii(row.file));
    const auto item = items.find(row.file);
    ASSERT_NE(item, items.end());
    Reference reference;
    if (row.make == Make::PlainFile) {
      EXPECT_EQ(item->second.role, FolderItemRole::SelfReference);
      reference = File(item->second.file);
    } else {
      EXPECT_EQ(item->second.role, FolderItemRole::Shortcut);
      const ShortcutLink link = ReadShortcut(item->second.file);
      EXPECT_EQ(link.target, row.target) << Ascii(link.error);
      ExpectParserAgrees(item->second.file, link);
      EXPECT_EQ(link.error.empty(), row.target != ShortcutLink::Target::Unreadable);
      reference = ShortcutReference(link);
      if (row.make == Make::Shortcut) {
        EXPECT_EQ(link.workingDirectory, row.fields.workingDirectory);
      }
    }
    EXPECT_EQ(reference, row.expected);
    if (reference.kind == ReferenceKind::NotJudged) continue;
    // Explorer, a 64-bit program under WOW64, opens every shortcut.
    const PlaceKind kind = reference.kind == ReferenceKind::CommandLine ? PlaceKind::CommandLine : PlaceKind::Path;
    const Verdict verdict = judge(reference.text, kind, View::Bit64).verdict;
    EXPECT_EQ(verdict.missing, row.missing) << Ascii(VerdictWord(verdict));
  }

  for (const auto& [file, state] : before) {
    EXPECT_TRUE(state.exists) << Ascii(file);
    EXPECT_TRUE(places_test::StateOf(root / file) == state) << "changed by reading: " << Ascii(file);
  }
}

// What is stored is read as stored: a long argument text comes back whole,
// a target written with a variable keeps it (a 32-bit process would expand
// %ProgramFiles% to the 32-bit folder), a file that is not there is
// unreadable, not missing.
TEST_F(Shortcuts, TargetsAreReadRawAndWhole) {
  ScratchFolder root(L"shortcut-texts");
  ASSERT_TRUE(root.ok());
  const std::wstring arguments = L"/data:" + std::wstring(2000, L'x') + L" /end";
  ASSERT_TRUE(places_test::SaveShortcut(root / L"long.lnk", {L"C:\\Acme\\tool.exe", arguments}));
  ShortcutLink link = ReadShortcut(root / L"long.lnk");
  EXPECT_EQ(link.target, ShortcutLink::Target::FileSystem) << Ascii(link.error);
  EXPECT_EQ(link.path, L"C:\\Acme\\tool.exe");
  EXPECT_EQ(link.arguments, arguments);
  ExpectParserAgrees(root / L"long.lnk", link);

  // A target kept only with its variables: read as it is stored, never
  // expanded in this process. (Wine's shell link does not read that block
  // and gives no target: not judged, which is never a false alarm either.)
  ASSERT_TRUE(places_test::SaveVariableShortcut(root / L"variable.lnk", L"%ProgramFiles%\\Acme\\tool.exe"));
  link = ReadShortcut(root / L"variable.lnk");
  if (link.target == ShortcutLink::Target::FileSystem) {
    EXPECT_EQ(link.path, L"%ProgramFiles%\\Acme\\tool.exe");
  } else {
    EXPECT_EQ(link.target, ShortcutLink::Target::ShellItem) << Ascii(link.error);
    ExpectParserAgrees(root / L"variable.lnk", link);
  }

  link = ReadShortcut(root / L"absent.lnk");
  EXPECT_EQ(link.target, ShortcutLink::Target::Unreadable);
  EXPECT_FALSE(link.error.empty());
}

}  // namespace
}  // namespace host
