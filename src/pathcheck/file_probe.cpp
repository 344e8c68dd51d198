#include "pathcheck/file_probe.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "pathcheck/text_match.h"
#include "platform/platform.h"

namespace pathcheck {

namespace {

// --- The logical drive list ----------------------------------------------------
//
// "C:\#D:\#": the roots as GetLogicalDriveStrings lists them, each NUL turned
// into '#'. Filled by the first call that needs it, never refreshed.
//
// Each caller that finds the list unfilled asks the platform into a buffer of
// its own, then tries to claim the shared buffer (kEmpty -> kFilling). The one
// that claims it copies its list in and publishes it (kFilled, release); every
// later reader that sees kFilled (acquire) reads the complete list without a
// lock. A caller that loses the claim uses its own buffer for this call.
constexpr uint32_t kDriveListLength = 2048;
constexpr int kDriveListEmpty = 0;
constexpr int kDriveListFilling = 1;
constexpr int kDriveListFilled = 2;

char16_t g_logicalDriveList[kDriveListLength];
std::atomic<int> g_driveListState{kDriveListEmpty};

// A working copy of the list is at most this long, NUL included. A machine has
// at most 26 roots, 104 characters, so nothing real is ever cut.
constexpr int kWorkingCopyLength = 1024;

// Asks the platform for the roots into `buffer`; false when the query failed
// (or answered a length that does not fit, which means nothing was written).
bool QueryDriveList(char16_t* buffer) {
  for (uint32_t i = 0; i < kDriveListLength; ++i) buffer[i] = u'\0';
  const uint32_t n = platform::GetLogicalDriveStrings(kDriveListLength, buffer);
  if (n == 0 || n >= kDriveListLength) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (buffer[i] == u'\0') buffer[i] = u'#';
  }
  buffer[n] = u'\0';
  return buffer[0] != u'\0';
}

// Copies the drive list into `copy`, filling it first if no call has yet.
// `copy` is empty when the platform could not answer.
void CopyDriveList(char16_t (&copy)[kWorkingCopyLength]) {
  const char16_t* source = g_logicalDriveList;
  char16_t own[kDriveListLength];
  if (g_driveListState.load(std::memory_order_acquire) != kDriveListFilled) {
    if (!QueryDriveList(own)) {
      copy[0] = u'\0';
      return;  // the next call tries again
    }
    source = own;
    int expected = kDriveListEmpty;
    if (g_driveListState.compare_exchange_strong(expected, kDriveListFilling,
                                                 std::memory_order_acquire)) {
      for (uint32_t i = 0; i < kDriveListLength; ++i) g_logicalDriveList[i] = own[i];
      g_driveListState.store(kDriveListFilled, std::memory_order_release);
    }
  }
  int i = 0;
  for (; i < kWorkingCopyLength - 1 && source[i] != u'\0'; ++i) copy[i] = source[i];
  copy[i] = u'\0';
}

// --- DOS device names ------------------------------------------------------------
//
// A constant table: nothing to build or release, and the same answers from
// the first call on. No COM5 and no LPT4: names past these are not looked for.
constexpr const char16_t* kDeviceNames[] = {u"\\CON",  u"\\PRN",  u"\\AUX",  u"\\CLOCK$",
                                            u"\\NUL",  u"\\COM1", u"\\LPT1", u"\\LPT2",
                                            u"\\LPT3", u"\\COM2", u"\\COM3", u"\\COM4"};

// Characters that cannot appear in the text after a drive root when it is to
// pass for a path. A double quote, '/' and '\' are allowed.
bool IsImplausibleCharacter(char16_t c) {
  return c < 32 || c == u'*' || c == u'?' || c == u'>' || c == u'<' || c == u':' || c == u'|';
}

}  // namespace

FileKind GetFileKind(CString path) {
  const uint32_t attributes = platform::GetFileAttributes(path.c_str());
  if (attributes == platform::kInvalidFileAttributes) return FileKind::kNothing;
  return (attributes & platform::kFileAttributeDirectory) != 0 ? FileKind::kDirectory
                                                               : FileKind::kFile;
}

bool IsProtectedFile(const char16_t* path) { return platform::SfcIsFileProtected(path); }

bool FileExistsOrProtected(const char16_t* path) {
  if (platform::PathFileExists(path)) return true;
  return IsProtectedFile(path);
}

void ReleaseDriveList() {
  g_driveListState.store(kDriveListEmpty, std::memory_order_release);
  g_logicalDriveList[0] = u'\0';
}

bool IsDeviceName(CString path) {
  if (path.GetLength() <= 4) return false;  // "\CON" alone is no path
  path.MakeUpperASCII();
  for (const char16_t* name : kDeviceNames) {
    if (EndsWith(path, name)) return true;
  }
  return false;
}

ProbeResult ProbeDriveRoots(const char16_t* text) {
  try {
    char16_t roots[kWorkingCopyLength];
    CopyDriveList(roots);
    CString upper(text);
    upper.MakeUpperASCII();

    ProbeResult result = ProbeResult::kNoFileReference;
    const char16_t* piece = roots;
    while (*piece != u'\0') {
      const char16_t* end = piece;
      while (*end != u'\0' && *end != u'#') ++end;
      const CString root(piece, static_cast<int>(end - piece));
      piece = (*end == u'#') ? end + 1 : end;
      if (root.IsEmpty()) continue;

      const int p = upper.Find(root);
      if (p < 0) continue;
      result = ProbeResult::kMissing;
      // The root and everything after it, arguments included.
      const CString rest = upper.Mid(p);
      const FileKind kind = GetFileKind(rest);
      if (kind == FileKind::kFile) return ProbeResult::kFound;
      if (kind == FileKind::kDirectory) return ProbeResult::kNoFileReference;  // ends the search

      // The longest prefix that is a file: "C:\X\TOOL.EXE /S" finds C:\X\TOOL.EXE.
      // A prefix ending in a device name exists in every folder and is passed over.
      // No path longer than kLongestPath can name a file, so longer prefixes
      // are not asked about: for a text of 100000 characters they would be
      // 67000 queries, each copying and converting up to 200 KB, for nothing.
      // Nor are prefixes shorter than the root: "C" and "C:" are names relative
      // to the current folder, and a file called C there would make every
      // missing C:\... reference read as present.
      const int longest = std::min(rest.GetLength(), static_cast<int>(platform::kLongestPath));
      for (int n = longest; n >= root.GetLength(); --n) {
        const CString prefix = rest.Left(n);
        if (GetFileKind(prefix) == FileKind::kFile && !IsDeviceName(prefix)) {
          return ProbeResult::kFound;
        }
      }

      const int d = rest.Find(u'.');
      if (d < 0) return ProbeResult::kNoFileReference;  // no extension
      // The span starts right after the three-character root and is as long
      // as the dot's index in rest, so it ends two characters past the dot:
      // for C:\DIR\A.TXT (dot at 8) it is DIR\A.TX.
      const CString span = rest.Mid(3, d);
      for (int i = 0; i < span.GetLength(); ++i) {
        if (IsImplausibleCharacter(span[i])) return ProbeResult::kNoFileReference;
      }
    }
    return result;
  } catch (const CStringError&) {
    return ProbeResult::kNoFileReference;
  }
}

ProbeResult ProbeFilePath(const char16_t* path) {
  try {
    if (path == nullptr || path[0] == u'\0') return ProbeResult::kFound;
    if (GetFileKind(CString(path)) == FileKind::kFile) return ProbeResult::kFound;
    return ProbeDriveRoots(path);
  } catch (const CStringError&) {
    return ProbeResult::kFound;
  }
}

}  // namespace pathcheck
