#include "pathcheck/network_path.h"

#include "pathcheck/text_match.h"

namespace pathcheck {

bool IsNetworkPathLeftUnexamined(const CString& text, bool checkNetworkPaths, QueryMemo& memo) {
  if (checkNetworkPaths) return false;
  if (text.GetLength() < 2 || !IsPathSeparator(text.GetAt(0)) || !IsPathSeparator(text.GetAt(1))) return false;
  // Windows reads "/" in a path as "\", so //server/share/app.exe reaches the
  // server just as \\server\share\app.exe does, but the shell's network-path
  // test only knows the backslash spelling: ask it about that one.
  CString unc = text;
  unc.SetAt(0, u'\\');
  unc.SetAt(1, u'\\');
  return AskIsNetworkPath(memo, unc.c_str());
}

void DeferNetworkCheck(DeferredNetworkCheck& check, const CString& text) {
  check.text = text;
  check.pending = true;
}

CString NetworkQuestionText(const CString& text) {
  if (!BeginsWith(text, u"\\??\\")) return text;
  CString behind = text.Mid(4);
  if (BeginsWith(behind, u"unc\\") || BeginsWith(behind, u"UNC\\")) {
    CString unc(u"\\\\");
    unc += behind.Mid(4);
    return unc;
  }
  return behind;
}

bool IsDeferredNetworkPath(DeferredNetworkCheck& check, QueryMemo& memo, const CString& current) {
  if (!check.pending) return false;
  check.pending = false;
  const CString then = NetworkQuestionText(check.text);
  if (AskIsNetworkPath(memo, then.c_str())) return true;
  const CString now = NetworkQuestionText(current);
  return now != then && AskIsNetworkPath(memo, now.c_str());
}

}  // namespace pathcheck
