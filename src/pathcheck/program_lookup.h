// Looking a program up under App Paths, as Windows does when it starts a
// program by its bare name. Only reads the registry.
#pragma once

#include "base/wide_string.h"
#include "pathcheck/query_memo.h"

namespace pathcheck {

// The registry key every lookup starts from, under HKEY_LOCAL_MACHINE.
constexpr const char16_t* kAppPathsKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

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
//
// Whether a registered path exists is asked through `memo`.
bool FindAppPath(CString& name, QueryMemo& memo);

}  // namespace pathcheck
