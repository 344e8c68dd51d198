#include "pathcheck/network_path.h"

#include "platform/platform.h"

namespace pathcheck {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

bool IsNetworkPathLeftUnexamined(const CString& text, bool checkNetworkPaths) {
  if (checkNetworkPaths) return false;
  if (text.GetLength() < 2 || !IsSeparator(text.GetAt(0)) || !IsSeparator(text.GetAt(1))) return false;
  // Windows reads "/" in a path as "\", so //server/share/app.exe reaches the
  // server just as \\server\share\app.exe does, but the shell's network-path
  // test only knows the backslash spelling: ask it about that one.
  CString unc = text;
  unc.SetAt(0, u'\\');
  unc.SetAt(1, u'\\');
  return platform::PathIsNetworkPath(unc.c_str());
}

}  // namespace pathcheck
