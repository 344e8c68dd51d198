// Network paths that the caller wants accepted without being examined.
#pragma once

#include "base/wide_string.h"
#include "pathcheck/query_memo.h"

namespace pathcheck {

// True when `checkNetworkPaths` is false and `text` begins with two
// separators ("\\" or "/", as Windows reads both) and the platform takes it for a network path. Such a text is
// answered true before anything asks the file system about it: a query for
// \\server\share\app.exe goes out to the server, and an unreachable server
// holds the caller until the network gives up.
//
// Deciding from the text alone costs nothing that reaches the network: the
// platform tells a \\server\share path from its two leading backslashes.
bool IsNetworkPathLeftUnexamined(const CString& text, bool checkNetworkPaths, QueryMemo& memo);

// The validator's question whether its text is a network path (with network
// paths accepted unexamined, such a text answers true), put off until an
// answer depends on it.
//
// For a text that begins with a drive letter the question costs more than any
// file query: PathIsNetworkPath asks the mount manager about the drive, which
// costs far more than finding a file (docs/performance.md). And most such texts are
// settled without it: c:\app\app.exe /x is found by one existence check once
// its arguments are cut off, and a found file answers true whatever the
// drive is. So the validator does not ask where the question stands in its
// cascade but just before the first query that could lead to "missing" or
// that searches further than that one existence check (the drive-root
// search, the search path, the registry). A text on a network drive thus
// meets at most that one existence check of the path as cut, as it met the
// existence check of the whole text before, and never the searches.
struct DeferredNetworkCheck {
  CString text;
  bool pending = false;
};

// Puts off the question for `text`.
void DeferNetworkCheck(DeferredNetworkCheck& check, const CString& text);

// The text the network question is asked about for `text`: the text itself,
// but the path behind an NT prefix, which the shell's network-path test does
// not read: \??\N:\x.exe is N:\x.exe, \??\UNC\server\share\x is
// \\server\share\x. Asked about \??\N:\x.exe itself, that test answers "no" for
// a mapped network drive N:, and the path was then searched over the network.
CString NetworkQuestionText(const CString& text);

// Asks the question put off, if any (once: afterwards the check is no longer
// pending), and tells whether the text is a network path: the text it was
// put off for, or `current`, what that text has become by the time the
// answer is due. A variable, quotes or a file URL may stand before the path
// when the question is put off ("%SHARE%\app.exe" with SHARE=N:, "\"N:\app.txt\"",
// file:///N:/readme.txt), and that path, on a mapped network drive, was then
// searched over the network and reported missing.
bool IsDeferredNetworkPath(DeferredNetworkCheck& check, QueryMemo& memo, const CString& current);

}  // namespace pathcheck
