#include "pathcheck/resolve_reference.h"

#include <cstddef>

#include "pathcheck/drive_root_search.h"
#include "pathcheck/file_kind.h"
#include "pathcheck/program_lookup.h"
#include "pathcheck/redirected_path.h"
#include "pathcheck/split_path.h"
#include "pathcheck/system_folders.h"
#include "pathcheck/text_match.h"
#include "platform/platform.h"
#include "probes/probes.h"

namespace pathcheck {
namespace {

constexpr uint32_t kSearchBufferLength = platform::kPathSearchBufferLength;  // 1040

// Copies `text` into a buffer of `capacity` characters for a search function
// that rewrites it in place. A text that does not fit is not searched at all
// (false) rather than searched truncated, which could find a different file.
// The validator passes at most 260 characters, so this only guards direct
// callers.
bool CopyIntoBuffer(const CString& text, char16_t* buffer, size_t capacity) {
  const size_t length = static_cast<size_t>(text.GetLength());
  if (length + 1 > capacity) return false;
  const char16_t* source = text.c_str();
  for (size_t i = 0; i < length; ++i) buffer[i] = source[i];
  buffer[length] = u'\0';
  return true;
}

// PathFindOnPath with no further folders. On success `buffer` holds the full
// path that was found.
bool FindOnPath(const CString& name, char16_t (&buffer)[kSearchBufferLength], QueryMemo& memo) {
  if (!CopyIntoBuffer(name, buffer, kSearchBufferLength)) return false;
  return AskFindOnPath(memo, buffer);
}

// The last stage of both ways when the text is not judged: a network path is
// accepted unexamined unless the caller asked for network paths to be checked.
bool NetworkEnding(const CasedText& w, bool checkNetworkPaths, QueryMemo& memo) {
  if (!checkNetworkPaths) return true;
  if (AskIsNetworkPath(memo, w.lower.c_str())) return FileExistsOrProtected(w.cased.c_str(), memo);
  return true;
}

bool ResolveAsDrivePath(const CasedText& both, const ValidationOptions& options, QueryMemo& memo,
                        DeferredNetworkCheck& networkCheck) {
  const CString& w = both.lower;
  const char16_t* const path = both.cased.c_str();
  if (AskFileExists(memo, path)) return true;

  char16_t search[kSearchBufferLength];
  if (FindOnPath(both.cased, search, memo)) return true;

  // Up to here only a found file could settle the text, and it answers true
  // whatever the drive is; the searches below do not run on a network drive.
  if (IsDeferredNetworkPath(networkCheck, memo, w)) return true;

  // "program files" also matches "program files (x86)".
  const bool swapFolders =
      probes::IsWow64() && (!options.wow64ProgramFilesOnly || Contains(w, u"program files"));
  const ProbeResult probe = swapFolders
                                ? ProbeRedirectedPath(path, options.skipSystemFolders, memo)
                                : ProbeFilePath(path, memo);
  if (probe == ProbeResult::kMissing) return IsProtectedFile(path, memo);
  if (probe == ProbeResult::kFound) return true;

  // Nothing plausible was found (kNoFileReference). A text without any dot may name a
  // program without its extension (c:\tools\app => c:\tools\app.exe), and
  // anything below system32 is taken on trust: that folder looks different to
  // every process architecture.
  if (w.Find(u'.') < 0) {
    CString withExe = both.cased;
    withExe += u".exe";
    if (AskFileExists(memo, withExe.c_str())) return true;
    if (Contains(w, u"\\system32")) return true;
  }
  return FileExistsOrProtected(path, memo);
}

// PathSearchAndQualify into `buffer`. The buffer is emptied first and an
// answer of success that leaves it empty counts as a failure: Wine answers
// success without writing anything when the qualified path does not fit in
// MAX_PATH (x/ followed by 240 letters and .exe, in a deep current folder),
// and the resolution would otherwise probe whatever an earlier call left
// there, so that one text got different answers in one process.
bool Qualify(const CString& w, char16_t (&buffer)[platform::kMaxPath]) {
  for (char16_t& c : buffer) c = u'\0';
  if (!platform::PathSearchAndQualify(w.c_str(), buffer, platform::kMaxPath)) return false;
  buffer[platform::kMaxPath - 1] = u'\0';
  return buffer[0] != u'\0';
}

// The program name N taken from `w` for the program-name lookup. When the text has an
// extension, the second split counts arguments behind it into the extension
// (app.exe -x gives the extension ".exe -x"), so the extension is ended at its
// first blank and the name ends right after it: app.exe -x => app.exe.
CasedText ProgramName(const CasedText& w, bool hasExtension) {
  CasedText name = w;
  if (hasExtension) {
    CSplitPath second(w.lower.c_str());
    CString extension(second.ext);
    const int blank = extension.Find(u' ');
    if (blank >= 0) extension = extension.Left(blank);
    const int at = w.lower.Find(extension.c_str());
    if (at >= 0) KeepLeft(name, at + extension.GetLength());
  }
  TrimBoth(name);
  return name;
}

// Whether `w` names a program of the four kinds the program-name lookup judges; ".sys"
// is not among them.
bool NamesJudgedProgram(const CString& w) {
  return Contains(w, u".dll") || Contains(w, u".ocx") || Contains(w, u".exe") ||
         Contains(w, u".ax");
}

bool ResolveAsProgramName(CasedText& both, const CSplitPath& split, bool checkNetworkPaths,
                       QueryMemo& memo, DeferredNetworkCheck& networkCheck) {
  const CString& w = both.lower;
  // What follows the two searches answers true for a name of another kind
  // (readme.txt, acmeagent), for one holding a ":" (c:missing.dll) when
  // network paths are accepted unexamined, and for a relative path of two
  // levels (a\b\missing.dll), and the searches can only answer true: a name
  // they find is a file that exists. They would cost two searches of the
  // whole search order, among the costliest questions when nothing is
  // found, for an answer that is already known.
  const bool judged = NamesJudgedProgram(w);
  const bool colon = Contains(w, u":");
  if (!checkNetworkPaths && (!judged || colon)) return true;
  const int backslash = w.Find(u'\\');
  const bool twoLevels = backslash >= 0 && w.Find(u'\\', backslash + 1) >= 0;
  if (judged && !colon && twoLevels) return true;

  if (IsDeferredNetworkPath(networkCheck, memo, w)) return true;

  char16_t search[kSearchBufferLength];
  char16_t qualified[platform::kMaxPath];
  if (FindOnPath(both.cased, search, memo)) return FileExistsOrProtected(search, memo);

  if (AskSearchPath(memo, split.fname, split.ext)) return true;

  // Only names of these four kinds are judged here; ".sys" is not among them.
  if (!judged) return NetworkEnding(both, checkNetworkPaths, memo);
  // c:missing.dll: a drive without a root is not judged.
  if (colon) return NetworkEnding(both, checkNetworkPaths, memo);

  if (backslash >= 0) {
    // sub\missing.dll => missing.dll; "dir\" => "\" (FindAppPath then answers
    // true for the empty file name).
    if (backslash == w.GetLength() - 1) {
      both = MakeCasedText(CString(u"\\"));
    } else {
      KeepFrom(both, backslash + 1);
    }
  }

  if (Contains(w, u"/") && Qualify(both.cased, qualified)) {
    if (ProbeFilePath(qualified, memo) != ProbeResult::kMissing) return true;
    return IsProtectedFile(qualified, memo);
  }

  CasedText name = ProgramName(both, split.ext[0] != u'\0');
  // The registry reads key names without regard to case; the lookup is made
  // with the lower-cased name, as it always was.
  CString registered = name.lower;
  if (FindAppPath(registered, memo)) return true;
  if (registered != name.lower) name = MakeCasedText(registered);

  CString candidate = SystemDirectory();
  AppendPathComponent(candidate, name.cased);
  if (AskFileExists(memo, candidate.c_str())) return NetworkEnding(both, checkNetworkPaths, memo);

  if (probes::IsWow64()) {
    // An empty WOW64 directory makes the candidate the bare name, relative to
    // the current directory; that is what the system would do with it too.
    candidate = Wow64SystemDirectory();
    AppendPathComponent(candidate, name.cased);
    if (AskFileExists(memo, candidate.c_str())) return true;
    if (IsProtectedFile(candidate.c_str(), memo)) return true;
  }

  if (FindOnPath(name.cased, search, memo)) return FileExistsOrProtected(search, memo);
  return FileExistsOrProtected(candidate.c_str(), memo);
}

}  // namespace

bool ResolveReference(CasedText& w, const ValidationOptions& options, QueryMemo& memo,
                      DeferredNetworkCheck& networkCheck) {
  // The split gives the name and extension SearchPath is asked about: in the
  // caller's case, and split where the lower-cased text would be (at
  // separators and dots).
  CSplitPath split(w.cased.c_str());
  if (Contains(w.lower, u":\\")) return ResolveAsDrivePath(w, options, memo, networkCheck);
  return ResolveAsProgramName(w, split, options.checkNetworkPaths, memo, networkCheck);
}

}  // namespace pathcheck
