// Network paths that the caller wants accepted without being examined.
#pragma once

#include "base/cstring.h"

namespace pathcheck {

// True when `checkNetworkPaths` is false and `text` begins with two
// separators ("\\" or "/", as Windows reads both) and the platform takes it for a network path. Such a text is
// answered true before anything asks the file system about it: a query for
// \\server\share\app.exe goes out to the server, and an unreachable server
// holds the caller until the network gives up.
//
// Deciding from the text alone costs nothing that reaches the network: the
// platform tells a \\server\share path from its two leading backslashes.
bool IsNetworkPathLeftUnexamined(const CString& text, bool checkNetworkPaths);

}  // namespace pathcheck
