#include "pathcheck/redirected_path.h"

#include "base/wide_string.h"

namespace pathcheck {

namespace {

struct FolderMarker {
  const char16_t* marker;
  const char16_t* counterpart;
  bool systemFolder;
};

constexpr FolderMarker kFolderMarkers[] = {
    {u"\\syswow64\\", u"\\system32\\", true},
    {u"\\system32\\", u"\\syswow64\\", true},
    {u"\\program files (x86)\\", u"\\program files\\", false},
    {u"\\program files\\", u"\\program files (x86)\\", false},
};

// `cased` with every occurrence of the marker, found in `lower`, swapped for
// its counterpart, left to right, as CString::Replace does. What the two
// names share ("\program files") keeps the caller's case: C:\Program Files\X
// becomes C:\Program Files (x86)\X.
CString SwapFolder(const CString& cased, const CString& lower, const FolderMarker& folder) {
  const CString marker(folder.marker);
  const CString counterpart(folder.counterpart);
  int shared = 0;
  while (shared < marker.GetLength() && shared < counterpart.GetLength() &&
         marker.GetAt(shared) == counterpart.GetAt(shared)) {
    ++shared;
  }
  const CString added = counterpart.Mid(shared);
  CString swapped;
  int from = 0;
  for (int at = lower.Find(marker.c_str()); at >= 0;
       at = lower.Find(marker.c_str(), from)) {
    swapped += cased.Mid(from, at + shared - from);
    swapped += added;
    from = at + marker.GetLength();
  }
  swapped += cased.Mid(from);
  return swapped;
}

}  // namespace

ProbeResult ProbeRedirectedPath(const char16_t* path, bool skipSystemFolders, QueryMemo& memo) {
  const CString cased(path);
  CString lower = cased;
  lower.MakeLowerASCII();
  const FolderMarker* chosen = nullptr;
  for (const FolderMarker& marker : kFolderMarkers) {
    if (skipSystemFolders && marker.systemFolder) continue;
    if (lower.Find(marker.marker) >= 0) {
      chosen = &marker;
      break;
    }
  }
  if (chosen == nullptr) return ProbeFilePath(cased.c_str(), memo);

  const CString alternate = SwapFolder(cased, lower, *chosen);
  const ProbeResult r = ProbeFilePath(alternate.c_str(), memo);
  if (r == ProbeResult::kFound) return ProbeResult::kFound;
  // The other view holds a folder of that name: it exists, so count it.
  if (r == ProbeResult::kNoFileReference) {
    return AskFileExists(memo, alternate.c_str()) ? ProbeResult::kFound
                                                  : ProbeResult::kNoFileReference;
  }
  return ProbeFilePath(cased.c_str(), memo);
}

}  // namespace pathcheck
