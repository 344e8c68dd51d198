#include "pathcheck/validate_reference.h"

#include <cstddef>

#include "pathcheck/cased_text.h"
#include "pathcheck/drive_root_search.h"
#include "pathcheck/file_kind.h"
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

// `text` with its variables expanded into `expanded`. False, and `expanded`
// left alone, when the expansion fails or does not fit (the count the
// platform answers includes the terminating NUL): the text then stays as it
// was.
bool Expand(const CString& text, CString& expanded) {
  char16_t buffer[kExpansionBufferLength] = {};
  const uint32_t needed =
      platform::ExpandEnvironmentStrings(text.c_str(), buffer, kExpansionBufferLength);
  if (needed < 1 || needed >= kExpansionBufferLength) return false;
  buffer[kExpansionBufferLength - 1] = u'\0';
  expanded = CString(buffer);
  return true;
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
Step CheckUrl(CasedText& w) {
  const int p = w.lower.Find(u"://");
  if (p < 3 || p > 6) return Step::kContinue;
  const CString scheme = w.lower.Left(p);
  if (scheme != CString(u"res") && scheme != CString(u"file")) return Step::kTrue;
  KeepFrom(w, p + 3);
  if (scheme == CString(u"file")) {
    // Hex digits mean the same in either case, so both copies decode to the
    // same characters at the same places.
    CString lower = DecodePercentEscapes(w.lower);
    lower.MakeLowerASCII();  // "%41" is a capital A; the steps below look for lower case
    ReplaceWithComputed(w, lower, DecodePercentEscapes(w.cased));
  }
  // The leading slashes go in one piece: deleted one at a time, a text with
  // thousands of them would be moved thousands of times.
  int slashes = 0;
  while (CharAt(w.lower, slashes) == u'/') ++slashes;
  if (slashes > 0) DeleteCharacters(w, 0, slashes);
  ReplaceCharacter(w, u'/', u'\\');
  return Step::kContinue;
}

// A trailing "*" after a separator stands for "the folder's contents" and is
// dropped (c:\temp\* => c:\temp\); any other pattern is not judged, except a
// single "*" in the last element, which ReduceToPatternFolder below judges by
// its folder.
Step CheckWildcards(CasedText& both) {
  const CString& w = both.lower;
  const int star = w.Find(u'*');
  if (star < 0) return Step::kContinue;
  // A text of one character has no second-to-last one; comparing against -1
  // would take "not found" for a match and drop a lone "*".
  const int secondToLast = w.GetLength() - 2;
  if (secondToLast >= 0 &&
      (w.Find(u"\\*") == secondToLast || w.Find(u"/*") == secondToLast)) {
    DeleteCharacters(both, w.GetLength() - 1, 1);
  }
  if (w.Find(u'\\', star + 1) >= 0) return Step::kTrue;
  if (w.Find(u'*', star + 1) >= 0) return Step::kTrue;
  if (Contains(w, u"?")) return Step::kTrue;
  if (Contains(w, u"\\*\\")) return Step::kTrue;
  return Step::kContinue;
}

// `t` becomes its own arguments: what PathGetArgs finds after its first
// token (a blank outside quotes, at the same index in both copies), up to the
// first NUL, where the platform's text ends.
void KeepArguments(CasedText& t) {
  const char16_t* const start = t.lower.c_str();
  const char16_t* const arguments = platform::PathGetArgs(start);
  if (arguments == nullptr) {
    t = CasedText{};
    return;
  }
  const CString lower(arguments);
  const ptrdiff_t at = arguments - start;
  if (at < 0 || at + lower.GetLength() > t.lower.GetLength()) {
    t = CasedText{lower, lower};  // not inside the text: nothing to align it with
    return;
  }
  KeepRange(t, static_cast<int>(at), lower.GetLength());
}

// The argument walk: T becomes its own arguments, one token at a time, and a
// missing path among them settles the answer.
//   c:\app\app.exe /opt c:\missing\data.txt   => /opt passes, data.txt missing: false
// A missing argument with a blank in it and no ".exe" (a ".exe" at index 0
// does not count) may be the start of a longer path that a later argument
// completes, so the walk goes on.
Step WalkArguments(const CasedText& both, const ValidationOptions& options, QueryMemo& memo,
                   DeferredNetworkCheck& networkCheck) {
  if (IsDeferredNetworkPath(networkCheck, memo, both.lower)) return Step::kTrue;
  CasedText t = both;
  for (;;) {
    KeepArguments(t);
    if (t.lower.IsEmpty()) break;
    // An argument on a network share is taken as present, as the whole text
    // would be: probing it would reach out to the server.
    if (IsNetworkPathLeftUnexamined(t.lower, options.checkNetworkPaths, memo)) continue;
    if (ProbeFilePath(t.cased.c_str(), memo) != ProbeResult::kMissing) continue;
    const bool isProtected = IsProtectedFile(t.cased.c_str(), memo);
    const bool established = t.lower.Find(u".exe") > 0 || t.lower.Find(u' ') < 0;
    if (established && !isProtected) return Step::kFalse;
  }

  // The quoted-argument test: "c:\app\app.exe" "c:\missing data\x.txt" keeps
  // its quoted argument in one token, so it is looked at here.
  const CString& w = both.lower;
  const bool quotedProgram = CharAt(w, 0) == u'"';
  if (quotedProgram && w.Find(u'"', 1) < 0) return Step::kTrue;
  const int open = FindNth(w, u'"', quotedProgram ? 3 : 1);
  const int close = open < 0 ? -1 : w.Find(u'"', open + 1);
  if (close < 0) return Step::kContinue;
  CasedText part = both;
  KeepRange(part, open + 1, close - open - 1);
  if (IsNetworkPathLeftUnexamined(part.lower, options.checkNetworkPaths, memo)) return Step::kTrue;
  // An empty part (two quotes side by side) probes as 1.
  if (ProbeFilePath(part.cased.c_str(), memo) != ProbeResult::kMissing) return Step::kTrue;
  return IsProtectedFile(part.cased.c_str(), memo) ? Step::kTrue : Step::kFalse;
}

// A rundll32 line that only shows itself after expansion or after an "@"
// ("@rundll32 c:\x\a.dll,Entry"): the DLL it names, c:\x\a.dll, settles it
// when it exists; otherwise the shortened text goes on.
Step CheckRundll32Dll(CasedText& w, const ValidationOptions& options, QueryMemo& memo) {
  if (!BeginsWith(w.lower, u"rundll32")) return Step::kContinue;
  const int blank = w.lower.Find(u' ', 7);
  if (blank < 0) return Step::kContinue;
  KeepFrom(w, blank);
  TrimLeftBoth(w);
  const int comma = w.lower.Find(u',');
  if (comma >= 0) KeepLeft(w, comma);
  if (IsNetworkPathLeftUnexamined(w.lower, options.checkNetworkPaths, memo)) return Step::kTrue;
  return AskFileExists(memo, w.cased.c_str()) ? Step::kTrue : Step::kContinue;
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
Step ReduceToPatternFolder(CasedText& both) {
  const CString& w = both.lower;
  const int wildcard = FindWildcard(w);
  if (wildcard < 0) return Step::kContinue;
  int slash = -1;
  for (int at = w.Find(u'\\'); at >= 0 && at < wildcard; at = w.Find(u'\\', at + 1)) slash = at;
  if (slash < 0) return Step::kTrue;
  KeepLeft(both, slash + 1);
  return Step::kContinue;
}

// The final length checks and the resolution.
bool JudgeByLength(CasedText& w, const ValidationOptions& options, QueryMemo& memo,
                   DeferredNetworkCheck& networkCheck) {
  const int length = w.lower.GetLength();
  if (length > kProbeableLength) {
    // Too long for any path, but a drive-rooted path inside it can still be
    // probed. Fewer than two backslashes make no plausible path.
    if (Count(w.lower, u'\\') < 2) return true;
    if (AskIsNetworkPath(memo, NetworkQuestionText(w.lower).c_str())) return true;
    if (IsDeferredNetworkPath(networkCheck, memo, w.lower)) return true;
    return ProbeFilePath(w.cased.c_str(), memo) != ProbeResult::kMissing;
  }
  if (length > kResolvableLength) return true;
  return ResolveReference(w, options, memo, networkCheck);
}

// The cascade from the assembly identities on, for `w`, the trimmed text that
// no existence check found as a whole. Every step looks at `w.lower` and
// changes both copies alike; the file system is asked about `w.cased`.
bool JudgeWorkingText(const CString& text, CasedText& w, const ValidationOptions& options,
                      ValidationCall& call) {
  QueryMemo& memo = call.queries;
  if (w.lower.GetLength() < kMinimumLength) return true;

  switch (CheckAssemblyIdentity(w.lower)) {
    case Step::kTrue: return true;
    case Step::kFalse: return false;
    case Step::kContinue: break;
  }

  // The caller's own text, in its own case and with its own blanks, goes on.
  if (BeginsWith(w.lower, u"rundll32") ||
      (w.lower.GetAt(0) == u'"' && w.lower.Find(u"rundll32") == 1)) {
    return CheckRundll32Reference(text, options, call);
  }

  if (CheckUrl(w) == Step::kTrue) return true;
  if (Contains(w.lower, u";")) return true;  // a list of paths
  if (CheckWildcards(w) == Step::kTrue) return true;

  // An indirect string: "@%systemroot%\system32\shell32.dll,-21787" or
  // "@shell32.dll,-1" name a file after the "@"; "@-1" or "@1" do not.
  if (CharAt(w.lower, 0) == u'@') {
    const char16_t next = CharAt(w.lower, 1);
    if (next == u'%' || IsAsciiLetter(next)) DeleteCharacters(w, 0, 1);
  }

  // A network path is accepted unexamined: the question is put off until an
  // answer depends on it (network_path.h), and asked about the text as it
  // stands here.
  DeferredNetworkCheck networkCheck;
  if (!options.checkNetworkPaths) DeferNetworkCheck(networkCheck, w.lower);

  if (options.checkArguments) {
    switch (WalkArguments(w, options, memo, networkCheck)) {
      case Step::kTrue: return true;
      case Step::kFalse: return false;
      case Step::kContinue: break;  // with W uncut
    }
  } else {
    // c:\app\app.exe /x => c:\app\app.exe, and "c:\app\app.exe" /x =>
    // "c:\app\app.exe" with its closing quote (CutAfterExtension). Without
    // that quote the next step would see an opening quote without its partner
    // and pass the text unjudged: every quoted program, the usual form of Run
    // entries, service images and file-type commands, would answer true
    // however gone its file. The one length cut applies to both copies.
    for (const char16_t* extension : kProgramExtensions) {
      if (CutAfterExtension(w.lower, CString(extension))) {
        KeepLeft(w, w.lower.GetLength());
        break;
      }
    }
  }

  if (CharAt(w.lower, 0) == u'"') {
    if (w.lower.Find(u'"', 1) < 0) return true;  // unbalanced: not judged
    ReplaceCharacter(w, u'"', u' ');
  }
  TrimBoth(w);

  const int percent = w.lower.Find(u'%');
  if (percent >= 0 && w.lower.Find(u'%', percent + 1) >= 0) {
    CString lower;
    if (Expand(w.lower, lower)) {
      // A variable's value keeps its own case (SystemRoot=C:\Windows), as
      // the rest of the text keeps the caller's. Variable names are read
      // without regard to case, so the caller's text expands to the same
      // characters, and when it does not, the lower-cased text stands in.
      CString cased = lower;
      if (w.cased != w.lower) Expand(w.cased, cased);  // stays `lower` when it fails
      lower.MakeLowerASCII();
      ReplaceWithComputed(w, lower, cased);
    }
    // A variable this process does not know stays as written, and the text
    // then names a file relative to a folder nobody here can tell: with
    // %ACME% undefined, %ACME%\x.exe would otherwise be judged as the bare
    // name x.exe and reported missing from the system folders, though the
    // program that reads the value may well define ACME.
    if (HoldsUnexpandedVariable(w.lower)) return true;
  }

  // Only now may a network path lead the text: "\\server\share\tool.ax" in
  // quotes, or %logonserver%\netlogon\setup.ax once expanded. What follows
  // would answer true for it too, but only after asking the server.
  if (IsNetworkPathLeftUnexamined(w.lower, options.checkNetworkPaths, memo)) return true;

  if (CheckRundll32Dll(w, options, memo) == Step::kTrue) return true;
  if (ReduceToPatternFolder(w) == Step::kTrue) return true;

  return JudgeByLength(w, options, memo, networkCheck);
}

bool RunCascade(const CString& text, const ValidationOptions& options, ValidationCall& call) {
  QueryMemo& memo = call.queries;
  if (text.GetLength() < kMinimumLength) return true;

  CString given = text;
  given.Trim();
  CasedText w = MakeCasedText(given);
  // A drive letter names the same drive in either case, so C:\windows\x.dll
  // and c:\windows\x.dll are one question, and the memo answers the second.
  if (w.cased.GetLength() >= 2 && w.cased.GetAt(1) == u':' && IsAsciiLetter(w.cased.GetAt(0))) {
    w.cased.SetAt(0, w.lower.GetAt(0));
  }

  // A UNC text such as \\server\share\app.exe, with network paths accepted
  // unexamined: every step up to the network check either answers true or
  // keeps the two leading backslashes (a trailing "*" may go), so the cascade
  // would answer true for it whatever it met on the way. The answer is given
  // before the first existence check, which would reach out to the server.
  if (IsNetworkPathLeftUnexamined(w.lower, options.checkNetworkPaths, memo)) return true;

  // Every path is asked about as the caller wrote it, as the program that
  // reads the value will open it. In a folder that tells letter case apart
  // (a per-folder setting since Windows 10) the lower-cased text names
  // another file, and C:\Tools\App.exe /x read as missing; and on Wine, whose
  // folders live on a case-sensitive Unix file system, a name in another case
  // than the one on disk is only found by reading the whole folder (C:\Program
  // Files\... asked lower-cased costs seven bare lookups).
  if (AskFileExists(memo, w.cased.c_str())) return true;
  const CString asWritten = w.cased;
  const CString lowered = w.lower;
  if (JudgeWorkingText(text, w, options, call)) return true;
  // The lower-cased text found as a whole answers true, also
  // where it is not the file the caller named (c:\tools\app.exe beside the
  // missing C:\Tools\App.exe in such a folder). Where letter case makes no
  // difference it is missing whenever the text as written is, so it is asked
  // last, and only before a "missing".
  return asWritten != lowered && AskFileExists(memo, lowered.c_str());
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
  if (p <= 0 || command.GetLength() <= p + kCutLength) return false;
  int kept = p + kCutLength;
  // A quoted program keeps its closing quote when that quote is the very
  // next character ("c:\app\app.exe" /x => "c:\app\app.exe"), so that the
  // quotes step judges the path between them; cut off, the quote left alone
  // would read as unbalanced and the text go unjudged. Where the quote
  // closes anywhere else ("c:\x.dll\y.txt", where the cut falls inside the
  // quotes) the cut keeps its four characters.
  if (command.GetAt(0) == u'"' && command.Find(u'"', 1) == kept) ++kept;
  command = command.Left(kept);
  return true;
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
