// Windows' rules for names and paths, in one place: which characters no name
// may hold, which names are devices, how a path's names are trimmed, and the
// answers of the shell's path functions and of the kernel's folder and
// variable queries.
//
// The library and the host programs read texts by these rules; the sides of
// the seam that answer without Windows (the offline installation and the
// tests' platform) must also answer as Windows does and take every rule from
// here. Where one rule has variants, each is named with its reason: what
// Windows itself does (checked under Wine in a 32-bit and a 64-bit prefix,
// tests/platform/wine/windows_name_rules_wine_test.cpp), and the wider or
// older readings some callers rely on.
//
// Header-only and portable: no <windows.h>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace platform {

using base::AsciiUpper;
using base::IsAsciiLetter;

// --- Characters -------------------------------------------------------------

// Windows reads "/" in a path as "\".
template <typename Char>
constexpr bool IsPathSeparator(Char c) {
  return c == Char('\\') || c == Char('/');
}

// A character no name of a file or folder may hold: a control character or
// one of < > " | ? *. A path holding one anywhere answers ERROR_INVALID_NAME,
// as the last name and as a folder on the way alike.
//
// ":" is not among them. After a name it starts the name of a data stream
// (C:\Data\notes.txt:summary), and a name holding one answers "not found"
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND for a folder on the way) where
// no such stream is there.
template <typename Char>
constexpr bool IsReservedInNames(Char c) {
  return c < Char(32) || c == Char('<') || c == Char('>') || c == Char('"') || c == Char('|') ||
         c == Char('?') || c == Char('*');
}

inline bool HoldsReservedCharacter(std::u16string_view name) {
  for (char16_t c : name) {
    if (IsReservedInNames(c)) return true;
  }
  return false;
}

// --- Drive letters ----------------------------------------------------------

// Whether `text` begins with a drive: an ASCII letter and a colon ("C:",
// "c:\x", "C:x").
template <typename Char>
constexpr bool BeginsWithDrive(std::basic_string_view<Char> text) {
  return text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == Char(':');
}
inline bool BeginsWithDrive(std::u16string_view text) { return BeginsWithDrive<char16_t>(text); }
inline bool BeginsWithDrive(std::wstring_view text) { return BeginsWithDrive<wchar_t>(text); }

// --- Trimming the names of a path --------------------------------------------
//
// Windows reads a path's names before it looks at the disk (GetFullPathNameW
// shows it): the last name loses all its trailing dots and blanks, a folder's
// name on the way loses one trailing dot and keeps its blanks.
//
//     C:\a\x. .   => C:\a\x          C:\a.\x  => C:\a\x
//     C:\a..\x    => C:\a.\x         C:\a .\x => C:\a \x     C:\a. \x => C:\a. \x
//
// A name of dots only on the way is left as it stands ("." and ".." are the
// folder and its parent).

inline std::u16string_view TrimLastName(std::u16string_view name) {
  while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.remove_suffix(1);
  return name;
}

inline std::u16string_view TrimFolderName(std::u16string_view name) {
  if (!name.empty() && name.back() == u'.' && name.find_first_not_of(u'.') != std::u16string_view::npos) {
    name.remove_suffix(1);
  }
  return name;
}

// Appends the names of `rest` (separated by "\") to `names` as Windows reads
// them: empty names and "." go, ".." takes the name before it away (nothing
// climbs above the root), each folder's name on the way is trimmed
// (TrimFolderName); the last is left as written, for the caller to trim.
//     u"a.\\b\\..\\c. " onto {u"x"} => {u"x", u"a", u"c. "}
template <typename Names>
void AppendNames(std::u16string_view rest, Names& names) {
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string_view::npos) end = rest.size();
    const std::u16string_view name = rest.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.emplace_back(end < rest.size() ? TrimFolderName(name) : name);
  }
}

// `name` in `folder`, one "\" between them.
inline std::u16string InFolder(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  if (!out.empty() && out.back() != u'\\') out += u'\\';
  out += name;
  return out;
}

// --- DOS device names ---------------------------------------------------------
//
// A name such as NUL or COM1 stands for a device in every folder, with any
// extension: C:\Data\nul.txt is the null device. Only the name's base counts:
// what comes before its first "." or ":", without the blanks after it.
//
//     DosDeviceBase(u"nul .txt") => u"nul"     DosDeviceBase(u"com1:") => u"com1"

enum class DosDevice {
  kNone,
  kConsole,      // CON, CONIN$, CONOUT$
  kNull,         // NUL
  kSerialPort,   // AUX, COMn
  kPrinterPort,  // PRN, LPTn
  kClock,        // CLOCK$
};

// Which names count as devices. Windows versions differ, and so do the
// costs of a wrong guess, so each caller picks its reading:
enum class DeviceNames {
  // What Windows takes for a device in a folder (RtlIsDosDeviceName_U; a file
  // query for one in an existing folder answers attributes 0x20): CON, PRN,
  // AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9. The sides of the seam
  // that answer without Windows.
  kWindows,
  // Also every name Windows documents as reserved: COM0, LPT0, and COM and
  // LPT with the superscript digits 1, 2, 3 (Windows reads them as devices;
  // Wine does not). For a program that must never open a device by mistake.
  kReserved,
  // Also CLOCK$, a device of DOS. For the drive-root search, which asks the
  // file system about every name that may be a device anywhere: a wrong
  // guess there costs one question.
  kAnyEver,
  // The devices DOS had, and no more: CON, PRN, AUX, CLOCK$, NUL, COM1-COM4,
  // LPT1-LPT3, named as they stand (no extension). The drive-root search does
  // not count a prefix ending in one as a file, whatever it answers, and
  // counts every other (C:\Data\COM5 may well be there).
  kDos,
};

template <typename Char>
std::basic_string_view<Char> DosDeviceBase(std::basic_string_view<Char> name) {
  size_t end = 0;
  while (end < name.size() && name[end] != Char('.') && name[end] != Char(':')) ++end;
  while (end > 0 && name[end - 1] == Char(' ')) --end;
  return name.substr(0, end);
}

// The device `base` (a DosDeviceBase, in any letter case) stands for under
// the reading `names`.
template <typename Char>
DosDevice DosDeviceOfBase(std::basic_string_view<Char> base, DeviceNames names) {
  if (base.size() < 3 || base.size() > 7) return DosDevice::kNone;
  Char upper[7];
  for (size_t i = 0; i < base.size(); ++i) upper[i] = AsciiUpper(base[i]);
  const auto is = [&](const char* word) {
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
      if (i >= base.size() || upper[i] != Char(word[i])) return false;
    }
    return i == base.size();
  };
  if (is("CON")) return DosDevice::kConsole;
  if (is("NUL")) return DosDevice::kNull;
  if (is("AUX")) return DosDevice::kSerialPort;
  if (is("PRN")) return DosDevice::kPrinterPort;
  if (names != DeviceNames::kDos && (is("CONIN$") || is("CONOUT$"))) return DosDevice::kConsole;
  if ((names == DeviceNames::kAnyEver || names == DeviceNames::kDos) && is("CLOCK$")) return DosDevice::kClock;
  if (base.size() != 4) return DosDevice::kNone;
  const bool serial = upper[0] == Char('C') && upper[1] == Char('O') && upper[2] == Char('M');
  const bool printer = upper[0] == Char('L') && upper[1] == Char('P') && upper[2] == Char('T');
  if (!serial && !printer) return DosDevice::kNone;
  const Char digit = upper[3];
  bool counts = false;
  switch (names) {
    case DeviceNames::kWindows:
      counts = digit >= Char('1') && digit <= Char('9');
      break;
    case DeviceNames::kReserved:
    case DeviceNames::kAnyEver:
      counts = (digit >= Char('0') && digit <= Char('9')) || digit == Char(0xB9) || digit == Char(0xB2) ||
               digit == Char(0xB3);
      break;
    case DeviceNames::kDos:
      counts = digit >= Char('1') && digit <= (serial ? Char('4') : Char('3'));
      break;
  }
  if (!counts) return DosDevice::kNone;
  return serial ? DosDevice::kSerialPort : DosDevice::kPrinterPort;
}

// The device the last name of a path stands for, by its base.
inline DosDevice DosDeviceNamed(std::u16string_view name, DeviceNames names) {
  return DosDeviceOfBase(DosDeviceBase(name), names);
}
inline DosDevice DosDeviceNamed(std::wstring_view name, DeviceNames names) {
  return DosDeviceOfBase(DosDeviceBase(name), names);
}

// Whether Windows takes the name for a device: "nul", "NUL.txt", "com1 ",
// "conin$" and "aux:" are devices; " nul", "com0", "clock$" are not.
inline bool IsDosDeviceName(std::u16string_view name) {
  return DosDeviceNamed(name, DeviceNames::kWindows) != DosDevice::kNone;
}

// --- The shell's path functions ------------------------------------------------

// PathIsFileSpecW's answer: true when `text` holds neither ":" nor "\"
// ("a/b" counts: "/" is no separator to it). PathFindOnPathW searches for a
// text only when this holds, so "system32/notepad.exe" is found in C:\Windows.
inline bool HoldsNoDriveOrBackslash(std::u16string_view text) {
  return text.find_first_of(u":\\") == std::u16string_view::npos;
}

// PathIsNetworkPathW's answer from the text alone: a text beginning with two
// backslashes is a network path, "\\?\C:\x" and "\\.\pipe\x" too; "//server"
// is not. Otherwise the drive decides (a drive letter mapped to a share).
inline bool BeginsAsNetworkPath(std::u16string_view text) {
  return text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\';
}

// PathGetArgsW's answer: the text after the first blank outside double
// quotes, or its terminating NUL when there is none. A tab is no blank here.
//   "\"C:\\a b\\x.exe\" -q" => "-q"      "a  b" => " b"
inline const char16_t* ArgumentsOf(const char16_t* text) {
  bool quoted = false;
  const char16_t* p = text;
  for (; *p != u'\0'; ++p) {
    if (*p == u'"') quoted = !quoted;
    if (*p == u' ' && !quoted) return p + 1;
  }
  return p;
}

// --- The kernel's searches and folder queries ----------------------------------

// SearchPathW adds the default extension only to a name whose last name has
// no dot ("C:\tools.d\app" gets ".exe", "app.x" does not).
inline std::u16string WithDefaultExtension(std::u16string name, std::u16string_view extension) {
  const size_t lastSeparator = name.find_last_of(u"\\/");
  const size_t nameStart = lastSeparator == std::u16string::npos ? 0 : lastSeparator + 1;
  if (name.find(u'.', nameStart) == std::u16string::npos) name += extension;
  return name;
}

// SearchPathW and PathSearchAndQualifyW look a text up in the search folders
// only when it names no folder or drive; any other is taken as a path.
inline bool IsSearchedForInFolders(std::u16string_view name) {
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// What GetSystemDirectoryW (and the Windows and WOW64 folder queries) and
// SearchPathW answer for the `path` found into `buffer` of `size`
// characters: the length written, NUL left out; the size needed, NUL
// included, when it does not fit (nothing written); 0 when there is none.
inline uint32_t AnswerPath(std::u16string_view path, char16_t* buffer, uint32_t size) {
  if (path.empty()) return 0;
  const uint32_t length = static_cast<uint32_t>(path.size());
  if (buffer == nullptr || length + 1 > size) return length + 1;
  for (uint32_t i = 0; i < length; ++i) buffer[i] = path[i];
  buffer[length] = u'\0';
  return length;
}

// What ExpandEnvironmentStringsW makes of `in`: %name% of a defined variable
// (`find` answers its value, or null) becomes its value; an undefined one
// stays as written, both signs included; a "%" without a closing one is
// copied with the rest of the text.
template <typename Find>
std::u16string ExpandVariables(std::u16string_view in, const Find& find) {
  std::u16string out;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] != u'%') {
      out += in[i++];
      continue;
    }
    const size_t close = in.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      out += in.substr(i);
      break;
    }
    const std::u16string* value = find(in.substr(i + 1, close - i - 1));
    out += value != nullptr ? std::u16string_view(*value) : in.substr(i, close - i + 1);
    i = close + 1;
  }
  return out;
}

// What GetLogicalDriveStringsW writes for the drive `letters`: each root
// ("C:\\") followed by a NUL, and a final NUL, when `length` characters hold
// them (the count written, final NUL left out); otherwise nothing, and the
// size needed, final NUL included.
inline uint32_t AnswerDriveStrings(std::u16string_view letters, uint32_t length, char16_t* buffer) {
  std::u16string roots;
  for (char16_t letter : letters) {
    roots += letter;
    roots += u":\\";
    roots += u'\0';
  }
  const uint32_t count = static_cast<uint32_t>(roots.size());
  if (buffer == nullptr || count + 1 > length) return count + 1;
  for (uint32_t i = 0; i < count; ++i) buffer[i] = roots[i];
  buffer[count] = u'\0';
  return count;
}

}  // namespace platform
