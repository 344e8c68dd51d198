#include "pathcheck/validate_reference.h"

#include "pathcheck/file_probe.h"
#include "pathcheck/network_path.h"
#include "pathcheck/percent_escapes.h"
#include "pathcheck/resolve_reference.h"
#include "pathcheck/rundll32_reference.h"
#include "pathcheck/text_match.h"
#include "pathcheck/validation_call.h"
#include "platform/platform.h"

namespace pathcheck {
namespace {

constexpr int kMinimumLength = 4;
constexpr int kResolvableLength = platform::kMaxPath;  // longer texts are not resolved
constexpr int kProbeableLength = 1039;   // longer still: only probed on its drive
constexpr uint32_t kExpansionBufferLength = 2048;

// The keys of a side-by-side assembly identity, such as
// "type=win32, name=x, version=1.0.0.0, token=..., architecture=x86".
constexpr const char16_t* kAssemblyIdentityKeys[] = {u"type=", u"version=", u"token=",
                                                     u"architecture="};
constexpr int kMaxDotsOfAnIdentityPath = 4;

// Tried in this order; the first that cuts wins. ".ax" keeps the one character
// after it, since every cut keeps four characters from the match.
constexpr const char16_t* kProgramExtensions[] = {u".exe", u".dll", u".ocx", u".ax", u".sys"};

// What one step decided: an answer, or "go on with the next step".
enum class Step { kTrue, kFalse, kContinue };

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

int Count(const CString& text, char16_t what) {
  int count = 0;
  for (int at = text.Find(what); at >= 0; at = text.Find(what, at + 1)) ++count;
  return count;
}

// The index of the `n`th (from 1) occurrence of `what`, or -1.
int FindNth(const CString& text, char16_t what, int n) {
  int at = -1;
  for (int i = 0; i < n; ++i) {
    at = text.Find(what, at + 1);
    if (at < 0) return -1;
  }
  return at;
}

// What may follow an extension where it ends a name: the end of the text,
// white space, a double quote, a comma (the entry point of "x.dll,Entry", the
// resource of "x.dll,-1") or a path separator.
bool EndsAName(const CString& text, int end) {
  if (end >= text.GetLength()) return true;
  const char16_t c = text.GetAt(end);
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
         c == u'"' || c == u',' || c == u'\\' || c == u'/';
}

// Whether `w` still holds a variable reference, "%name%": a "%", then one or
// more characters that are neither "%" nor a path separator, then a "%".
// ExpandEnvironmentStringsW leaves exactly these in place for the names it
// does not know (and all of them when the expansion did not fit).
bool HoldsUnexpandedVariable(const CString& w) {
  for (int open = w.Find(u'%'); open >= 0;) {
    const int close = w.Find(u'%', open + 1);
    if (close < 0) return false;
    bool isName = close > open + 1;
    for (int i = open + 1; i < close && isName; ++i) {
      const char16_t c = w[i];
      isName = c != u'\\' && c != u'/';
    }
    if (isName) return true;
    open = close;
  }
  return false;
}

// A text with two or more identity keys is an assembly identity unless it
// looks like a path (a drive letter, at most four dots) that merely holds them.
Step CheckAssemblyIdentity(const CString& w) {
  int keys = 0;
  for (const char16_t* key : kAssemblyIdentityKeys) {
    if (Contains(w, key)) ++keys;
  }
  if (keys < 2) return Step::kContinue;
  if (platform::PathIsFileSpec(w.c_str())) return Step::kTrue;
  if (!IsAsciiLetter(w.GetAt(0))) return Step::kTrue;
  if (keys >= 3) return Step::kTrue;
  if (Count(w, u'.') > kMaxDotsOfAnIdentityPath) return Step::kTrue;
  return Step::kContinue;
}

// "res" and "file" URLs become paths; any other scheme is not judged.
//   file:///c:/temp/a.txt               => c:\temp\a.txt
//   file:///c:/program%20files/a.htm    => c:\program files\a.htm
//   res://c:\app\app.dll/#2/#142        => c:\app\app.dll\#2\#142
// Only schemes of 3 to 6 characters count: "c://x" or "abcdefg://x" is left
// alone. A file URL spells a blank and other characters as "%" escapes, and
// read as they stand they name a file that is not there; every other text
// keeps its "%" for the variable step.
Step CheckUrl(CString& w) {
  const int p = w.Find(u"://");
  if (p < 3 || p > 6) return Step::kContinue;
  const CString scheme = w.Left(p);
  if (scheme != CString(u"res") && scheme != CString(u"file")) return Step::kTrue;
  w = w.Mid(p + 3);
  if (scheme == CString(u"file")) {
    w = DecodePercentEscapes(w);
    w.MakeLowerASCII();  // "%41" is a capital A; the steps below look for lower case
  }
  // The leading slashes go in one piece: deleted one at a time, a text with
  // thousands of them would be moved thousands of times.
  int slashes = 0;
  while (CharAt(w, slashes) == u'/') ++slashes;
  if (slashes > 0) w.Delete(0, slashes);
  w.Replace(u'/', u'\\');
  return Step::kContinue;
}

// A trailing "*" after a separator stands for "the folder's contents" and is
// dropped (c:\temp\* => c:\temp\); any other pattern is not judged, except a
// single "*" in the last element, which ReduceToPatternFolder below judges by
// its folder.
Step CheckWildcards(CString& w) {
  const int star = w.Find(u'*');
  if (star < 0) return Step::kContinue;
  // A text of one character has no second-to-last one; comparing against -1
  // would take "not found" for a match and drop a lone "*".
  const int secondToLast = w.GetLength() - 2;
  if (secondToLast >= 0 &&
      (w.Find(u"\\*") == secondToLast || w.Find(u"/*") == secondToLast)) {
    w.Delete(w.GetLength() - 1);
  }
  if (w.Find(u'\\', star + 1) >= 0) return Step::kTrue;
  if (w.Find(u'*', star + 1) >= 0) return Step::kTrue;
  if (Contains(w, u"?")) return Step::kTrue;
  if (Contains(w, u"\\*\\")) return Step::kTrue;
  return Step::kContinue;
}

// The argument walk: T becomes its own arguments, one token at a time, and a
// missing path among them settles the answer.
//   c:\app\app.exe /opt c:\missing\data.txt   => /opt passes, data.txt missing: false
// A missing argument with a blank in it and no ".exe" (a ".exe" at index 0
// does not count) may be the start of a longer path that a later argument
// completes, so the walk goes on.
Step WalkArguments(const CString& w, const ValidationOptions& options, QueryMemo& memo,
                   DeferredNetworkCheck& networkCheck) {
  if (IsDeferredNetworkPath(networkCheck, memo)) return Step::kTrue;
  CString t = w;
  for (;;) {
    t = CString(platform::PathGetArgs(t.c_str()));
    if (t.IsEmpty()) break;
    // An argument on a network share is taken as present, as the whole text
    // would be: probing it would reach out to the server.
    if (IsNetworkPathLeftUnexamined(t, options.checkNetworkPaths, memo)) continue;
    if (ProbeFilePath(t.c_str(), memo) != ProbeResult::kMissing) continue;
    const bool isProtected = IsProtectedFile(t.c_str(), memo);
    const bool established = t.Find(u".exe") > 0 || t.Find(u' ') < 0;
    if (established && !isProtected) return Step::kFalse;
  }

  // The quoted-argument test: "c:\app\app.exe" "c:\missing data\x.txt" keeps
  // its quoted argument in one token, so it is looked at here.
  const bool quotedProgram = CharAt(w, 0) == u'"';
  if (quotedProgram && w.Find(u'"', 1) < 0) return Step::kTrue;
  const int open = FindNth(w, u'"', quotedProgram ? 3 : 1);
  const int close = open < 0 ? -1 : w.Find(u'"', open + 1);
  if (close < 0) return Step::kContinue;
  const CString part = w.Mid(open + 1, close - open - 1);
  if (IsNetworkPathLeftUnexamined(part, options.checkNetworkPaths, memo)) return Step::kTrue;
  // An empty part (two quotes side by side) probes as 1.
  if (ProbeFilePath(part.c_str(), memo) != ProbeResult::kMissing) return Step::kTrue;
  return IsProtectedFile(part.c_str(), memo) ? Step::kTrue : Step::kFalse;
}

// A rundll32 line that only shows itself after expansion or after an "@"
// ("@rundll32 c:\x\a.dll,Entry"): the DLL it names, c:\x\a.dll, settles it
// when it exists; otherwise the shortened text goes on.
Step CheckRundll32Dll(CString& w, const ValidationOptions& options, QueryMemo& memo) {
  if (!BeginsWith(w, u"rundll32")) return Step::kContinue;
  const int blank = w.Find(u' ', 7);
  if (blank < 0) return Step::kContinue;
  w = w.Mid(blank);
  w.TrimLeft();
  const int comma = w.Find(u',');
  if (comma >= 0) w = w.Left(comma);
  if (IsNetworkPathLeftUnexamined(w, options.checkNetworkPaths, memo)) return Step::kTrue;
  return AskFileExists(memo, w.c_str()) ? Step::kTrue : Step::kContinue;
}

// The first wildcard of `w`, or -1. The "?" of a \\?\ prefix is none, and
// neither are the two of the NT prefix \??\ that service image paths carry
// (\??\c:\drivers\x.sys): taken for a pattern, that text would be judged by
// its "folder" \ and every such path would pass for present.
int FindWildcard(const CString& w) {
  const int start = BeginsWith(w, u"\\\\?\\") || BeginsWith(w, u"\\??\\") ? 4 : 0;
  const int star = w.Find(u'*', start);
  const int question = w.Find(u'?', start);
  if (star < 0) return question;
  if (question < 0) return star;
  return star < question ? star : question;
}

// A pattern that the wildcard checks let through sits in the last element
// (c:\temp\*.tmp, c:\data\report?.doc). It names no single file, and the
// file system answers "nothing there" for it whatever the folder holds, so
// judged as it stands every such pattern would be reported missing. What can
// be judged is its folder: c:\temp\*.tmp stands or falls with c:\temp\, as
// c:\temp\* does. A pattern without a folder (*.tmp) is not judged.
Step ReduceToPatternFolder(CString& w) {
  const int wildcard = FindWildcard(w);
  if (wildcard < 0) return Step::kContinue;
  int slash = -1;
  for (int at = w.Find(u'\\'); at >= 0 && at < wildcard; at = w.Find(u'\\', at + 1)) slash = at;
  if (slash < 0) return Step::kTrue;
  w = w.Left(slash + 1);
  return Step::kContinue;
}

// The final length checks and the resolution.
bool JudgeByLength(CString& w, const ValidationOptions& options, QueryMemo& memo,
                   DeferredNetworkCheck& networkCheck) {
  const int length = w.GetLength();
  if (length > kProbeableLength) {
    // Too long for any path, but a drive-rooted path inside it can still be
    // probed. Fewer than two backslashes make no plausible path.
    if (Count(w, u'\\') < 2) return true;
    if (AskIsNetworkPath(memo, w.c_str())) return true;
    if (IsDeferredNetworkPath(networkCheck, memo)) return true;
    return ProbeFilePath(w.c_str(), memo) != ProbeResult::kMissing;
  }
  if (length > kResolvableLength) return true;
  return ResolveReference(w, options, memo, networkCheck);
}

// The cascade from the assembly identities on, for `w`, the trimmed and
// lower-cased text that no existence check found as a whole.
bool JudgeLowerCased(const CString& text, CString& w, const ValidationOptions& options,
                     ValidationCall& call) {
  QueryMemo& memo = call.queries;
  if (w.GetLength() < kMinimumLength) return true;

  switch (CheckAssemblyIdentity(w)) {
    case Step::kTrue: return true;
    case Step::kFalse: return false;
    case Step::kContinue: break;
  }

  // The caller's own text, in its own case and with its own blanks, goes on.
  if (BeginsWith(w, u"rundll32") || (w.GetAt(0) == u'"' && w.Find(u"rundll32") == 1)) {
    return CheckRundll32Reference(text, options, call);
  }

  if (CheckUrl(w) == Step::kTrue) return true;
  if (Contains(w, u";")) return true;  // a list of paths
  if (CheckWildcards(w) == Step::kTrue) return true;

  // An indirect string: "@%systemroot%\system32\shell32.dll,-21787" or
  // "@shell32.dll,-1" name a file after the "@"; "@-1" or "@1" do not.
  if (CharAt(w, 0) == u'@') {
    const char16_t next = CharAt(w, 1);
    if (next == u'%' || IsAsciiLetter(next)) w.Delete(0);
  }

  // A network path is accepted unexamined: the question is put off until an
  // answer depends on it (network_path.h), and asked about the text as it
  // stands here.
  DeferredNetworkCheck networkCheck;
  if (!options.checkNetworkPaths) DeferNetworkCheck(networkCheck, w);

  if (options.checkArguments) {
    switch (WalkArguments(w, options, memo, networkCheck)) {
      case Step::kTrue: return true;
      case Step::kFalse: return false;
      case Step::kContinue: break;  // with W uncut
    }
  } else {
    // c:\app\app.exe /x => c:\app\app.exe. A quoted program whose closing
    // quote follows ".exe" loses that quote here: the cut keeps exactly four
    // characters from the match. The next step then sees an opening quote
    // without its partner and does not judge the text.
    for (const char16_t* extension : kProgramExtensions) {
      if (CutAfterExtension(w, CString(extension))) break;
    }
  }

  if (CharAt(w, 0) == u'"') {
    if (w.Find(u'"', 1) < 0) return true;  // unbalanced: not judged
    w.Replace(u'"', u' ');
  }
  w.Trim();

  const int percent = w.Find(u'%');
  if (percent >= 0 && w.Find(u'%', percent + 1) >= 0) {
    char16_t expanded[kExpansionBufferLength] = {};
    const uint32_t needed =
        platform::ExpandEnvironmentStrings(w.c_str(), expanded, kExpansionBufferLength);
    // The count includes the terminating NUL; one that does not fit, or a
    // failure, leaves the text as it was.
    if (needed >= 1 && needed < kExpansionBufferLength) {
      expanded[kExpansionBufferLength - 1] = u'\0';
      w = CString(expanded);
      w.MakeLowerASCII();
    }
    // A variable this process does not know stays as written, and the text
    // then names a file relative to a folder nobody here can tell: with
    // %ACME% undefined, %ACME%\x.exe would otherwise be judged as the bare
    // name x.exe and reported missing from the system folders, though the
    // program that reads the value may well define ACME.
    if (HoldsUnexpandedVariable(w)) return true;
  }

  // Only now may a network path lead the text: "\\server\share\tool.ax" in
  // quotes, or %logonserver%\netlogon\setup.ax once expanded. What follows
  // would answer true for it too, but only after asking the server.
  if (IsNetworkPathLeftUnexamined(w, options.checkNetworkPaths, memo)) return true;

  if (CheckRundll32Dll(w, options, memo) == Step::kTrue) return true;
  if (ReduceToPatternFolder(w) == Step::kTrue) return true;

  return JudgeByLength(w, options, memo, networkCheck);
}

bool RunCascade(const CString& text, const ValidationOptions& options, ValidationCall& call) {
  QueryMemo& memo = call.queries;
  if (text.GetLength() < kMinimumLength) return true;

  CString given = text;
  given.Trim();
  CString w = given;
  w.MakeLowerASCII();
  // A drive letter names the same drive in either case, so C:\windows\x.dll
  // and c:\windows\x.dll are one question, and the memo answers the second.
  if (given.GetLength() >= 2 && given.GetAt(1) == u':' && IsAsciiLetter(given.GetAt(0))) {
    given.SetAt(0, w.GetAt(0));
  }

  // A UNC text such as \\server\share\app.exe, with network paths accepted
  // unexamined: every step up to the network check either answers true or
  // keeps the two leading backslashes (a trailing "*" may go), so the cascade
  // would answer true for it whatever it met on the way. The answer is given
  // before the first existence check, which would reach out to the server.
  if (IsNetworkPathLeftUnexamined(w, options.checkNetworkPaths, memo)) return true;

  // The exact path is asked about as the caller wrote it, as the program that
  // reads the value will open it. In a folder that tells letter case apart
  // (a per-folder setting since Windows 10) the lower-cased text names
  // another file, and C:\Tools\App.exe read as missing; and on Wine, whose
  // folders live on a case-sensitive Unix file system, a name in another case
  // than the one on disk is only found by reading the whole folder (C:\Program
  // Files\... cost seven bare lookups lower-cased).
  if (AskFileExists(memo, given.c_str())) return true;
  CString working = w;
  if (JudgeLowerCased(text, working, options, call)) return true;
  // The lower-cased text found as a whole has always answered true, also
  // where it is not the file the caller named (c:\tools\app.exe beside the
  // missing C:\Tools\App.exe in such a folder). Where letter case makes no
  // difference it is missing whenever the text as written is, so it is asked
  // last, and only before a "missing" (often already answered by the memo:
  // the resolution asks about the same text).
  return given != w && AskFileExists(memo, w.c_str());
}

}  // namespace

bool CutAfterExtension(CString& command, CString extension) {
  command.MakeLowerASCII();
  extension.MakeLowerASCII();
  // Only an occurrence that ends a name counts: in c:\acme\my.exec\run.exe /x
  // the ".exe" of "my.exec" is part of a folder's name, and a cut there would
  // leave c:\acme\my.exe, which names nothing. c:\dir.exe\app.dll /x is
  // still cut to c:\dir.exe: there ".exe" ends the folder's name.
  int p = command.Find(extension);
  while (p >= 0 && !EndsAName(command, p + extension.GetLength())) {
    p = command.Find(extension, p + 1);
  }
  // The cut keeps four characters from the match whatever the extension's
  // length: the extensions looked for are ".exe", ".dll", ".ocx", ".sys" and
  // ".ax", and for ".ax" one character after it stays. Requiring the command
  // to be longer than p + 4 keeps the cut inside it.
  constexpr int kCutLength = 4;
  if (p > 0 && command.GetLength() > p + kCutLength) {
    command = command.Left(p + kCutLength);
    return true;
  }
  return false;
}

bool ValidateReference(const CString& text, const ValidationOptions& options) {
  ValidationCall call;
  return ValidateReference(text, options, call);
}

bool ValidateReference(const CString& text, const ValidationOptions& options,
                       ValidationCall& call) {
  try {
    return RunCascade(text, options, call);
  } catch (...) {
    // Exhausted memory, an index the string type refused, anything from the
    // layers below: a doubt, and a doubt is not a missing file.
    return true;
  }
}

}  // namespace pathcheck
