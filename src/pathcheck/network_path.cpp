#include "pathcheck/network_path.h"

#include "platform/platform.h"

namespace pathcheck {

bool IsNetworkPathLeftUnexamined(const CString& text, bool checkNetworkPaths) {
  if (checkNetworkPaths) return false;
  if (text.GetLength() < 2 || text.GetAt(0) != u'\\' || text.GetAt(1) != u'\\') return false;
  return platform::PathIsNetworkPath(text.c_str());
}

}  // namespace pathcheck
