// What a shortcut (.lnk) holds, as plain data, and which files of the folders
// that hold shortcuts are references. shortcut_reader_win.h reads a shortcut
// through the shell; the rules here are plain logic.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "folder_walk.h"
#include "place_reference.h"

namespace host {

struct ShortcutLink {
  enum class Target {
    FileSystem,  // path names a file or folder
    ShellItem,   // no file-system target: a shell item (Control Panel, a device, ...)
    Advertised,  // an installer's advertised shortcut: the installer finds the program
    Unreadable,  // the file could not be loaded as a shortcut (error says why)
  };
  Target target = Target::Unreadable;
  std::wstring path;  // as stored: environment variables not expanded
  std::wstring arguments;
  std::wstring workingDirectory;
  std::wstring error;
};

// Whether a shortcut's path holds a "?" (outside a \\?\ or \??\ prefix):
// what stands for each character of a name that the ANSI code page cannot
// write when a shortcut's target is handed over, or was stored, in ANSI. No
// file name holds one, so such a path names nothing that could be looked for.
//   "C:\\Zq??????\\ZqGone.exe" => true;  "\\\\?\\C:\\x.exe" => false
bool HoldsReplacementMark(std::wstring_view path);

// The reference a shortcut holds:
//  - a file-system target that is a program (.exe, .com, .bat, .cmd, .pif,
//    .scr) with arguments: a command line of the path (quoted when it holds a
//    blank) and the arguments, since a rundll32 or a script host target names
//    its real file there;
//  - any other file-system target: the path alone, a file (the shell opens
//    the path as it is, with no command-line parsing; the arguments of a
//    document go to whatever program opens it, which its file type names);
//  - no file-system target, an advertised shortcut, or one that could not be
//    read: not judged, never missing. Its text is empty;
//  - a path that holds a replacement mark (HoldsReplacementMark): not
//    judged, the path as its text.
//   {"C:\Program Files\A\a.exe", "/tray"} => "\"C:\Program Files\A\a.exe\" /tray" (command line)
//   {"C:\Docs\readme.txt", "x"}           => "C:\Docs\readme.txt" (file)
Reference ShortcutReference(const ShortcutLink& link);

// The folders of shortcuts that a scan reads.
enum class ShortcutFolderKind {
  Startup,    // started at logon: every item is a reference
  StartMenu,  // the Start Menu, read with its subfolders
  Desktop,
};

// What one file of such a folder is:
enum class FolderItemRole {
  Shortcut,       // a .lnk: its target is the reference
  SelfReference,  // a file in a Startup folder other than a shortcut: Windows
                  // opens the file itself at logon, so it is the reference (and exists)
  Ignored,        // the folder's desktop.ini, and files that are not shortcuts elsewhere
};
FolderItemRole ItemRole(ShortcutFolderKind folder, std::wstring_view fileName);

struct ShortcutFolder {
  ShortcutFolderKind kind;
  bool allUsers;      // the common folder, or the current user's
  std::wstring path;  // as the shell gives it
};

// One item of a folder that is a reference.
struct ShortcutItem {
  std::wstring file;      // the item's path
  std::wstring relative;  // below its folder: "Programs\Acme\Acme.lnk"
  FolderItemRole role;    // Shortcut or SelfReference
};

// The items of `folder` that are references (ItemRole), from the files `list`
// gives: the Start Menu with its subfolders but without the Startup folders
// below it, which are read as folders of their own (`otherFolders`: every
// folder of the scan); a Startup folder with its subfolders, whose items are
// Start Menu entries (Windows starts only the Startup folder's own items at
// logon, and shows the rest in the Start Menu); the Desktop without
// subfolders. So each file is read by one walk.
void ListShortcutItems(const ShortcutFolder& folder, const std::vector<std::wstring>& otherFolders,
                       const FolderLister& list, const std::function<void(const ShortcutItem&)>& onItem,
                       FolderWalkCounts& counts);

}  // namespace host
