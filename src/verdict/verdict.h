// A verdict on one text, as plain data, and the words every output names it
// by. The rules that reach it are in verdict_rules.h; judge_reference.h is the
// entry the library's JudgeReference export and the programs share.
#pragma once

#include <string>

namespace verdict {

// The check that decided a verdict. NativeReader: a text only 64-bit
// programs read was judged as they read it, the system folder being theirs.
// ProgramAlone: the program of a command line whose arguments nobody judges
// was judged alone. ClassLookup: a class id was looked up and decided the
// verdict itself (not registered, or registered with no server to judge).
// Format: the entry is not of a form its place's format judges. The numbers
// up to ProgramAlone are those of the public header's REFCHECK_CHECK_* codes;
// the last two are the programs' own.
enum class DecidingCheck {
  Library = 0,
  QuotedProgram = 1,
  Sysnative = 2,
  NativeView = 3,
  Rundll32Path = 4,
  Rundll32Dll = 5,
  ImpliedExe = 6,
  NativeReader = 7,
  ProgramAlone = 8,
  ClassLookup = 9,
  Format = 10,
};

// "library", "quoted-program", "sysnative", "native-view", "rundll32-path",
// "rundll32-dll", "implied-exe", "native-reader", "program-alone",
// "class-lookup", "format": the names used in every output.
const wchar_t* DecidingCheckName(DecidingCheck check);

// What is known about the file a text names. The numbers are those of the
// public header's REFCHECK_VERDICT_* codes.
enum class VerdictKind {
  Missing = 1,      // shown missing: act on it
  Found = 2,        // the program has seen the file
  NotJudged = 3,    // a kind of text that is not examined (web address, network path, placeholder, ...)
  Unconfirmed = 4,  // not shown missing, but the program has not seen the file itself
  // A class id that no key HKCR\CLSID\{...} registers in the view that reads
  // it: nothing can create the class. A finding, counted as missing is.
  ClassNotRegistered = 5,
};

struct Verdict {
  // Shown missing (kind Missing). A class that is not registered is a finding
  // too, of its own kind, with `missing` false: IsFinding tells both.
  bool missing = false;
  VerdictKind kind = VerdictKind::Unconfirmed;
  DecidingCheck check = DecidingCheck::Library;
  // The library's own answer for the whole text (CheckPathReference's).
  bool libraryAnswer = true;
};

// Whether the verdict is one to act on: missing, or a class not registered.
inline bool IsFinding(const Verdict& verdict) {
  return verdict.missing || verdict.kind == VerdictKind::ClassNotRegistered;
}

// "missing", "found", "not-judged", "unconfirmed" or "class-not-registered".
std::wstring VerdictWord(const Verdict& verdict);

// For the plain-text output: a note naming the check that decided, empty
// when it was the library's own answer.
std::wstring CheckNote(const Verdict& verdict);

}  // namespace verdict
