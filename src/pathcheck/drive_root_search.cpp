#include "pathcheck/drive_root_search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "pathcheck/file_kind.h"
#include "pathcheck/text_match.h"
#include "platform/platform.h"
#include "platform/windows_name_rules.h"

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

// Characters that cannot appear in the text after a drive root when it is to
// pass for a path: those no name may hold, and a second colon. A double
// quote may (a quoted path and its arguments follow the root:
// C:\App\app.exe" /x), and so may '/' and '\'.
bool IsImplausibleCharacter(char16_t c) {
  return (platform::IsReservedInNames(c) && c != u'"') || c == u':';
}

// --- Which prefixes of a drive-rooted text can be a file -------------------------
//
// The search asks whether any prefix of the text from a drive root on is an
// existing file. Asked one prefix at a time, every one of them, a text of
// 16,000 characters under system32 would be 16,000 queries and several
// seconds, and C:\GONE\X.DLL would ask C:\GONE\X.DL, C:\GONE\X.D ... though
// C:\GONE is not there. Most prefixes cannot be a file, and the walk below
// tells them from the text and from what the prefixes before them answered,
// one name at a time from the root (a name runs from one run of separators to
// the next):
//
//  - A name holding a character no name may hold (< > " | ? * or a control
//    character) exists nowhere, and nothing lies below it.
//  - A name longer than platform::kLongestName exists nowhere, and nothing
//    lies below it. Windows drops the last name's trailing dots and blanks,
//    and a ":" starts a stream's name, so the length that counts is that of
//    the longest part between colons, its trailing dots and blanks left out.
//  - Nothing lies in a folder that is known not to be there: its own prefix
//    answered ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_INVALID_NAME,
//    or it lies in such a folder itself. Any other failure proves nothing:
//    C:\Users\x may be closed to this process and C:\Users\x\app.exe open.
//  - A prefix that ends in a device name of DOS (IsDeviceName) would not
//    count, whatever it answered, and is not asked.
//
// Windows reads a path before it looks at the disk: "/" is "\", a run of
// separators is one, "." and ".." are taken away by the text alone
// (C:\GONE\..\WINDOWS\NOTEPAD.EXE is C:\WINDOWS\NOTEPAD.EXE though C:\GONE is
// not there), and the last name loses its trailing dots and blanks while a
// folder's name on the way loses one trailing dot only (C:\GONE \X lies in the
// folder "GONE ", but the prefix C:\GONE  asks about "GONE"). Hence:
//  - a name made of dots and blanks only is always asked, and what it answers
//    is what is known of the folder it stands for;
//  - a folder whose name ends in a dot or a blank (but for "." and ".."), or
//    holds a ":" (C:\DIR:$I30:$INDEX_ALLOCATION\X is a path inside C:\DIR), is
//    not known missing by its own answer;
//  - nor is a folder whose name may be a device's: Windows reads the last
//    name of C:\DATA\COM5 as the device COM5 and answers "not found" when
//    there is no such port, though a folder of that name (made through a
//    \\?\ path) may be there, and C:\DATA\COM5\X.EXE in it;
//  - device names (NUL, COM1, CON.TXT, NUL   ...) may be found in folders that
//    are not there (Windows has long answered for \\.\NUL there), and are asked
//    even inside a missing folder, and whatever characters or length follow
//    their first dot; there, Windows tells a device by its name alone, so once
//    one such name has answered "not found", the others that stand for the
//    same device (NUL., NUL.T, NUL.TXT) would answer so too and are not asked;
//  - a folder named DRIVERS that answered "not found" may still hold ETC: a
//    32-bit process on 64-bit Windows sees system32 through the WOW64 view,
//    where DRIVERS may be missing (as under Wine), while system32\drivers\etc
//    is exempt from the redirection and answers from the native folder
//    (C:\WINDOWS\SYSTEM32\DRIVERS\ETC\HOSTS is there though ...\DRIVERS is not).
//    Only that one name is asked in it: the exemption holds for the whole
//    name, not for E, ET or ETCX.
// When in doubt, the prefix is asked. The answer is the same as if every
// prefix had been asked: only prefixes that cannot be a file are left out, and
// the order in which the others are asked does not change whether one is.

bool IsDotOrBlank(char16_t c) { return c == u'.' || c == u' '; }

// How many of the `length` characters at `name` are left once its trailing
// dots and blanks are dropped, as Windows drops them from a path's last name.
int LengthWithoutTrailingDotsAndBlanks(const char16_t* name, int length) {
  while (length > 0 && IsDotOrBlank(name[length - 1])) --length;
  return length;
}

// The `length` characters at `name` (upper case) without their trailing dots
// and blanks are `word`.
bool NameIs(const char16_t* name, int length, std::u16string_view word) {
  length = LengthWithoutTrailingDotsAndBlanks(name, length);
  return std::u16string_view(name, static_cast<size_t>(length)) == word;
}

// The folder the WOW64 redirection leaves out below a folder it redirects:
// DRIVERS\ETC (the other exemptions lie directly in system32, which the
// WOW64 view always has).
constexpr std::u16string_view kRedirectedFolder = u"DRIVERS";
constexpr std::u16string_view kExemptFolder = u"ETC";

// What the walk knows of the name it is in, gathered one character at a time.
class NameScan {
 public:
  void Add(char16_t c) {
    ++length_;
    reserved_ = reserved_ || platform::IsReservedInNames(c);
    if (!IsDotOrBlank(c)) dotsAndBlanksOnly_ = false;
    AddToBase(c);
    if (c == u':') {
      colon_ = true;
      longestPart_ = std::max(longestPart_, partLength_ - trailingDotsAndBlanks_);
      partLength_ = 0;
      trailingDotsAndBlanks_ = 0;
      return;
    }
    ++partLength_;
    trailingDotsAndBlanks_ = IsDotOrBlank(c) ? trailingDotsAndBlanks_ + 1 : 0;
  }

  bool reserved() const { return reserved_; }
  bool colon() const { return colon_; }
  bool dotsAndBlanksOnly() const { return dotsAndBlanksOnly_; }

  // Longer than any file system allows, however Windows trims it.
  bool TooLong() const {
    return longestPart_ > platform::kLongestName ||
           partLength_ - trailingDotsAndBlanks_ > platform::kLongestName;
  }

  // "." or "..", or a name that ends in neither a dot nor a blank: read the
  // same way as the last name of a path and as a folder on the way.
  bool EndsCleanly(const char16_t* name) const {
    if (trailingDotsAndBlanks_ == 0) return true;
    return (length_ == 1 && name[0] == u'.') ||
           (length_ == 2 && name[0] == u'.' && name[1] == u'.');
  }

  // Whether some Windows may take the name for a DOS device
  // (platform::DeviceNames::kAnyEver: CON, NUL, COM0, CONOUT$, CLOCK$,
  // ...), with blanks around it and with any extension or stream.
  // More generous than any version of Windows, blanks before the name
  // included, which only costs a query.
  bool MayBeDevice() const {
    if (baseEnd_ > kLongestDevice) return false;
    return platform::DosDeviceOfBase(DeviceBase(), platform::DeviceNames::kAnyEver) !=
           platform::DosDevice::kNone;
  }

  // The device a name that MayBeDevice stands for: NUL for "NUL", "NUL.TXT"
  // and " NUL .X".
  std::u16string_view DeviceBase() const {
    return std::u16string_view(base_, static_cast<size_t>(std::min(baseEnd_, kLongestDevice)));
  }

 private:
  static constexpr int kLongestDevice = 7;  // CONOUT$

  // The base name is what comes before the first '.' or ':', without the
  // blanks around it. Only its first characters are kept: enough for the
  // longest device name, and a longer base is none.
  void AddToBase(char16_t c) {
    if (baseDone_) return;
    if (c == u'.' || c == u':') {
      baseDone_ = true;
      return;
    }
    if (c == u' ' && baseLength_ == 0) return;  // a leading blank
    if (baseLength_ < kLongestDevice) base_[baseLength_] = c;
    ++baseLength_;
    if (c != u' ') baseEnd_ = baseLength_;
  }

  int length_ = 0;
  bool reserved_ = false;
  bool colon_ = false;
  bool dotsAndBlanksOnly_ = true;
  int partLength_ = 0;
  int trailingDotsAndBlanks_ = 0;
  int longestPart_ = 0;
  bool baseDone_ = false;
  int baseLength_ = 0;  // characters from the first non-blank on
  int baseEnd_ = 0;     // just after the last non-blank
  char16_t base_[kLongestDevice] = {};
};

bool IsFile(const FileAnswer& answer) { return KindOf(answer) == FileKind::kFile; }

bool IsDirectory(const FileAnswer& answer) { return KindOf(answer) == FileKind::kDirectory; }

// The answers that say no entry of that name is there.
bool IsNotFound(const FileAnswer& answer) {
  return answer.attributes == platform::kInvalidFileAttributes &&
         (answer.error == platform::kErrorFileNotFound ||
          answer.error == platform::kErrorPathNotFound);
}

// ... or can be there.
bool IsKnownMissing(const FileAnswer& answer) {
  return IsNotFound(answer) || (answer.attributes == platform::kInvalidFileAttributes &&
                                answer.error == platform::kErrorInvalidName);
}

// Asks about the first `n` characters of `rest`, unless they end in a device
// name of DOS (which would not count whatever they answered): false then, and
// `answer` is not set.
bool AskPrefix(const CString& rest, int n, QueryMemo& memo, FileAnswer& answer) {
  const CString prefix = rest.Left(n);
  if (IsDeviceName(prefix)) return false;
  answer = AskFileAttributes(memo, prefix.c_str());
  return true;
}

// Whether a prefix of `rest` (the text from a drive root of `rootLength`
// characters on, as the caller wrote it), at most platform::kLongestPath
// characters long and not shorter than the root, is an existing file that
// does not end in a device name. The prefixes are taken from the shortest up,
// by the rules above, read in `upperRest`, the same text upper-cased; the
// root itself, a folder, is none.
bool AnyPrefixIsAFile(const CString& rest, const CString& upperRest, int rootLength,
                      QueryMemo& memo) {
  const int length = rest.GetLength();
  const int longest = std::min(length, static_cast<int>(platform::kLongestPath));
  const char16_t* text = upperRest.c_str();
  // Whether the folder that holds the next name is known not to be there.
  bool folderMissing = false;
  // Whether the prefixes that end in the separators after a name must be
  // asked. "C:\X\" is C:\X again, and right after the root the root again.
  bool askAfterName = false;
  // The devices that answered "not found" inside the missing folders of the
  // current run of them.
  std::vector<std::u16string> missingDevices;
  // Whether the missing folder that holds the next name is a DRIVERS folder
  // that answered so itself, where ETC may still be found.
  bool exemptMayFollow = false;
  int i = rootLength;
  while (i < longest) {
    while (i < length && IsPathSeparator(text[i])) {
      if (++i > longest) return false;
      FileAnswer answer;
      if (askAfterName && AskPrefix(rest, i, memo, answer) && IsFile(answer)) return true;
    }
    if (i >= longest) break;

    const int nameStart = i;
    const bool inMissingFolder = folderMissing;
    const bool exemptName = exemptMayFollow;
    exemptMayFollow = false;
    // Whether the name is ETC in a missing DRIVERS folder, and so asked.
    bool exemptAsked = false;

    NameScan scan;
    FileAnswer whole{};  // what the name as a whole answered, when asked
    bool wholeAsked = false;
    // The end of the longest prefix asked that ends in neither a dot nor a
    // blank, and its answer: Windows drops the last name's trailing dots and
    // blanks, so C:\X\GONE.EXE  and C:\X\GONE. ask what C:\X\GONE.EXE and C:\X\GONE did.
    int cleanEnd = -1;
    FileAnswer cleanAnswer{};
    while (i < length && !IsPathSeparator(text[i])) {
      scan.Add(text[i]);
      if (++i > longest) return false;
      wholeAsked = false;
      // A device is told by its name before the first dot alone, whatever
      // follows (NUL.T"X is NUL), so the rules for names give way to it.
      const bool device = scan.MayBeDevice();
      const bool exempt = exemptName && (i >= length || IsPathSeparator(text[i])) &&
                          NameIs(text + nameStart, i - nameStart, kExemptFolder);
      exemptAsked = exemptAsked || exempt;
      bool mayExist = inMissingFolder ? scan.dotsAndBlanksOnly() || device || exempt
                                      : (!scan.TooLong() && !scan.reserved()) || device;
      if (inMissingFolder && device &&
          std::find(missingDevices.begin(), missingDevices.end(), scan.DeviceBase()) !=
              missingDevices.end()) {
        mayExist = false;
      }
      if (!mayExist) continue;
      FileAnswer answer;
      const int trimmed =
          nameStart + LengthWithoutTrailingDotsAndBlanks(text + nameStart, i - nameStart);
      if (trimmed < i && trimmed > nameStart && trimmed == cleanEnd) {
        answer = cleanAnswer;
      } else {
        if (!AskPrefix(rest, i, memo, answer)) continue;
        if (IsFile(answer)) return true;
        if (trimmed == i) {
          cleanEnd = i;
          cleanAnswer = answer;
        }
      }
      // Only "not found" speaks for the device: "invalid name" may come from
      // the rest of the name.
      if (inMissingFolder && device && IsNotFound(answer)) {
        missingDevices.emplace_back(scan.DeviceBase());
      }
      whole = answer;
      wholeAsked = true;
    }

    const bool clean = scan.EndsCleanly(text + nameStart);
    if (scan.reserved() || scan.TooLong()) {
      folderMissing = true;
    } else if (inMissingFolder && !scan.dotsAndBlanksOnly() && !exemptAsked) {
      folderMissing = true;
    } else {
      folderMissing = wholeAsked && IsKnownMissing(whole) && clean && !scan.colon() &&
                      !scan.MayBeDevice();
      // DRIVERS\.\ETC is DRIVERS\ETC too.
      const bool drivers = NameIs(text + nameStart, i - nameStart, kRedirectedFolder);
      exemptMayFollow = folderMissing && ((!inMissingFolder && drivers) ||
                                          (exemptName && scan.dotsAndBlanksOnly()));
    }
    // A folder, named as it is: the separators after it name it again.
    const bool reachedFolder = wholeAsked && clean && IsDirectory(whole);
    askAfterName = !folderMissing && !reachedFolder;
    if (!folderMissing) missingDevices.clear();
  }
  return false;
}

}  // namespace

void ReleaseDriveList() {
  g_driveListState.store(kDriveListEmpty, std::memory_order_release);
  g_logicalDriveList[0] = u'\0';
}

bool IsDeviceName(CString path) {
  if (path.GetLength() <= 4) return false;  // "\CON" alone is no path
  const std::u16string_view text(path.c_str(), static_cast<size_t>(path.GetLength()));
  const size_t separator = text.rfind(u'\\');
  if (separator == std::u16string_view::npos) return false;
  return platform::DosDeviceOfBase(text.substr(separator + 1), platform::DeviceNames::kDos) !=
         platform::DosDevice::kNone;
}

ProbeResult ProbeDriveRoots(const char16_t* text, QueryMemo& memo) {
  try {
    char16_t roots[kWorkingCopyLength];
    CopyDriveList(roots);
    // The roots and device names are looked for in upper case; the prefixes
    // are asked about in the caller's, at the same indexes.
    const CString cased(text);
    CString upper = cased;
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
      const CString rest = cased.Mid(p);
      const CString upperRest = upper.Mid(p);
      const FileKind kind = GetFileKind(rest.c_str(), memo);
      if (kind == FileKind::kFile) return ProbeResult::kFound;
      if (kind == FileKind::kDirectory) return ProbeResult::kNoFileReference;  // ends the search

      // A prefix that is a file: "C:\X\TOOL.EXE /S" finds C:\X\TOOL.EXE. No
      // path longer than kLongestPath can name a file, so longer prefixes are
      // not asked about. Nor are prefixes shorter than the root: "C" and "C:"
      // are names relative to the current folder, and a file called C there
      // would make every missing C:\... reference read as present.
      if (AnyPrefixIsAFile(rest, upperRest, root.GetLength(), memo)) return ProbeResult::kFound;

      const int d = upperRest.Find(u'.');
      if (d < 0) return ProbeResult::kNoFileReference;  // no extension
      // The span starts right after the three-character root and is as long
      // as the dot's index in rest, so it ends two characters past the dot:
      // for C:\DIR\A.TXT (dot at 8) it is DIR\A.TX.
      const CString span = upperRest.Mid(3, d);
      for (int i = 0; i < span.GetLength(); ++i) {
        if (IsImplausibleCharacter(span[i])) return ProbeResult::kNoFileReference;
      }
    }
    return result;
  } catch (const CStringError&) {
    return ProbeResult::kNoFileReference;
  } catch (const std::bad_alloc&) {
    return ProbeResult::kNoFileReference;  // as the string type's own want of memory
  }
}

ProbeResult ProbeFilePath(const char16_t* path, QueryMemo& memo) {
  try {
    if (path == nullptr || path[0] == u'\0') return ProbeResult::kFound;
    if (GetFileKind(path, memo) == FileKind::kFile) return ProbeResult::kFound;
    return ProbeDriveRoots(path, memo);
  } catch (const CStringError&) {
    return ProbeResult::kFound;
  } catch (const std::bad_alloc&) {
    return ProbeResult::kFound;
  }
}

}  // namespace pathcheck
