// A shortcut (.lnk) read from its bytes, without the shell: the shell link
// binary format's header, target item list, LinkInfo, strings and extra data
// blocks, each read only as far as the bytes go (every offset, count and size
// is checked against what is there). refcheck-image reads the shortcuts of an
// offline installation this way; refcheck.exe asks the shell's object
// (shortcut_reader_win.h), and both give the same ShortcutLink for the same
// file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shortcut_link.h"

namespace host {

// The header's LinkFlags that the reading depends on.
namespace shell_link_flags {
inline constexpr uint32_t kHasTargetIdList = 0x1;
inline constexpr uint32_t kHasLinkInfo = 0x2;
inline constexpr uint32_t kHasName = 0x4;
inline constexpr uint32_t kHasRelativePath = 0x8;
inline constexpr uint32_t kHasWorkingDir = 0x10;
inline constexpr uint32_t kHasArguments = 0x20;
inline constexpr uint32_t kHasIconLocation = 0x40;
inline constexpr uint32_t kIsUnicode = 0x80;
inline constexpr uint32_t kForceNoLinkInfo = 0x100;
inline constexpr uint32_t kHasExpString = 0x200;
inline constexpr uint32_t kHasDarwinId = 0x1000;
}  // namespace shell_link_flags

// Everything the file says about its target, as stored. Texts are UTF-16
// code units one per wchar_t; ANSI texts are taken as Windows-1252.
struct ShellLinkData {
  uint32_t flags = 0;
  // The target item list's file-system path (My Computer, a drive, then
  // folders and files by their long names); empty when the list names
  // something else (Control Panel, a device) or there is none.
  std::wstring idListPath;
  bool hasIdList = false;
  // LinkInfo: the local base path (or the network share's name) joined with
  // the common path suffix; empty without LinkInfo.
  std::wstring linkInfoPath;
  std::wstring name, relativePath, workingDirectory, arguments, iconLocation;
  // The EnvironmentVariableDataBlock's target (Unicode, else ANSI), such as
  // "%ProgramFiles%\Acme\a.exe"; empty without one.
  std::wstring environmentTarget;
  bool darwinBlock = false;  // a DarwinDataBlock: an installer's advertised shortcut
};

// Reads `bytes` as a shell link. False, with `error` saying what and where,
// when it is none or is cut short or damaged before its strings end (the
// extra data blocks after them are read while they are whole; a damaged one
// ends the reading there, as it ends the shell's).
bool ParseShellLink(std::string_view bytes, ShellLinkData& data, std::wstring& error);

// How a shell treats the environment-variable block.
enum class EnvironmentBlock {
  Used,     // Windows: the block's target, unexpanded, is the raw path
  Ignored,  // Wine's shell reads no such block: the path is LinkInfo's or the item list's
};

// The ShortcutLink that the shell's object gives for the file (GetPath with
// SLGP_RAWPATH, GetArguments, GetWorkingDirectory): advertised when the
// header says so or a Darwin block is there; else the raw path: the
// environment block's target (when used and flagged), else LinkInfo's path
// (unless ForceNoLinkInfo), else the item list's; where that path holds a
// replacement mark (an ANSI text of characters outside the code page,
// HoldsReplacementMark) the item list's path when it holds none, as
// refcheck.exe then asks for it (GetIDList); with no path a shell item; a
// file that does not parse is Unreadable with the reason.
ShortcutLink ShortcutFromShellLink(std::string_view bytes, EnvironmentBlock environment);

}  // namespace host
