#include "pathcheck/redirected_path.h"

#include "base/cstring.h"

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

}  // namespace

ProbeResult ProbeRedirectedPath(const char16_t* path, bool skipSystemFolders, QueryMemo& memo) {
  CString lower(path);
  lower.MakeLowerASCII();
  const FolderMarker* chosen = nullptr;
  for (const FolderMarker& marker : kFolderMarkers) {
    if (skipSystemFolders && marker.systemFolder) continue;
    if (lower.Find(marker.marker) >= 0) {
      chosen = &marker;
      break;
    }
  }
  if (chosen == nullptr) return ProbeFilePath(lower.c_str(), memo);

  CString alternate = lower;
  alternate.Replace(chosen->marker, chosen->counterpart);
  const ProbeResult r = ProbeFilePath(alternate.c_str(), memo);
  if (r == ProbeResult::kFound) return ProbeResult::kFound;
  // The other view holds a folder of that name: it exists, so count it.
  if (r == ProbeResult::kNoFileReference) {
    return AskFileExists(memo, alternate.c_str()) ? ProbeResult::kFound
                                                  : ProbeResult::kNoFileReference;
  }
  return ProbeFilePath(lower.c_str(), memo);
}

}  // namespace pathcheck
