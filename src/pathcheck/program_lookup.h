// Looking a program up under App Paths, joining paths, and the registry
// readers beneath them. Everything here only reads the registry.
#pragma once

#include "base/cstring.h"
#include "platform/platform.h"

namespace pathcheck {

// The registry key every lookup starts from, under HKEY_LOCAL_MACHINE.
constexpr const char16_t* kAppPathsKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// Access masks of the three readers: read and write first; read alone only
// after ERROR_ACCESS_DENIED.
constexpr uint32_t kAccessReadWrite = 0x2001F;    // KEY_READ | KEY_WRITE
constexpr uint32_t kAccessRead = 0x20019;         // KEY_READ
constexpr uint32_t kAccessReadWrite32 = 0x2021F;  // ... | KEY_WOW64_32KEY
constexpr uint32_t kAccessRead32 = 0x20219;
constexpr uint32_t kAccessReadWrite64 = 0x2011F;  // ... | KEY_WOW64_64KEY
constexpr uint32_t kAccessRead64 = 0x20119;

// Looks `name` up under App Paths\<bare file name>, reading the default value
// and then "Path" (under WOW64 in the 32-bit view first, then the 64-bit
// view). Each value is read as Windows reads it when it starts the program:
// trimmed, a REG_EXPAND_SZ value with its variables expanded, and one pair of
// double quotes around the whole removed. True when a value so read names
// something that exists (or that Windows File Protection lists): `name` then
// holds that path. True also,
// with `name` emptied and no key opened, when a name holding a backslash has
// no file-name part ("C:\dir\"). False otherwise: `name` then holds its bare
// file name if it held a backslash, and is unchanged if not.
//
//     "C:\Program Files\Tool\tool.exe"  looks up  App Paths\tool.exe
bool FindAppPath(CString& name);

// Joins with exactly one backslash between non-empty parts; one leading
// backslash of `name` is dropped:
//     C:\a + b => C:\a\b      C:\a\ + \b => C:\a\b     C:\a + \\b => C:\a\\b
//     "" + b   => b           C:\a + ""  => C:\a       C:\a + \   => C:\a\  .
void AppendPathComponent(CString& folder, CString name);

// Reads the REG_SZ or REG_EXPAND_SZ value `valueName` (empty: the default
// value) of `keyPath` under `root` into `text`, trimmed at both ends and taken
// as stored (not expanded, quotes kept). True when the key opened, whether or
// not a value was read; `text` is empty when the value is missing, of another
// type or malformed (odd size, not NUL-terminated). They differ only in the
// view: the process's default one, the 32-bit one, the 64-bit one.
bool ReadRegistryString(platform::RegistryKey root, CString keyPath, CString valueName,
                        CString& text);
bool ReadRegistryString32(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text);
bool ReadRegistryString64(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text);

}  // namespace pathcheck
