// The program's verdict on one text: the library's answer, corrected by two
// extra checks that remove the library's best-known blind spot and its
// best-known false alarm.
//
//  - Quoted program. The library answers true, unexamined, for a program path
//    in double quotes (with or without arguments after it), the form of most
//    Run entries: "C:\Gone\app.exe" /tray. So a text that begins with a
//    double quote has its quoted part, C:\Gone\app.exe, checked alone too,
//    and is missing when that is.
//  - Sysnative. A 32-bit process under WOW64 sees the 32-bit system folder
//    where the path says system32. A 64-bit program's C:\Windows\System32\x.dll
//    is therefore missing to the library although it exists. Before such a
//    text is reported, it is checked once more with the system folder
//    replaced by the Sysnative alias, which reaches the native folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "refcheck.h"

namespace host {

enum class DecidingCheck { Library, QuotedProgram, Sysnative };

// "library", "quoted-program", "sysnative": the names used in every output.
const wchar_t* DecidingCheckName(DecidingCheck check);

struct Verdict {
  bool missing = false;
  DecidingCheck check = DecidingCheck::Library;
  // The library's own answer for the whole text.
  bool libraryAnswer = true;
};

// "missing" or "present".
std::wstring VerdictWord(const Verdict& verdict);

// For the plain-text output: a note naming the check that decided, empty
// when it was the library's own answer.
std::wstring CheckNote(const Verdict& verdict);

// The text between the first two double quotes, when the text (after leading
// blanks) begins with one: "\"C:\\a b\\app.exe\" /x" => "C:\\a b\\app.exe".
// Nothing for an unquoted text, an unclosed quote or an empty pair.
std::optional<std::wstring> QuotedProgram(std::wstring_view text);

// The text with every occurrence of systemFolder (compared without ASCII
// case, and only where a backslash follows it) replaced by nativeFolder.
// Nothing when the text holds no such occurrence.
//   "C:\\WINDOWS\\system32\\x.dll,1", "c:\\windows\\system32", "c:\\windows\\sysnative"
//     => "c:\\windows\\sysnative\\x.dll,1"
std::optional<std::wstring> ReplaceSystemFolder(std::wstring_view text, std::wstring_view systemFolder,
                                                std::wstring_view nativeFolder);

class Checker {
 public:
  // wow64: whether this process runs under WOW64 (the library's answer).
  // With libraryOnly, Decide gives the library's answer and nothing else.
  Checker(RefcheckCheckPathReferenceFn check, bool wow64, bool libraryOnly);

  Verdict Decide(const std::wstring& text) const;

  bool Wow64() const { return wow64_; }

 private:
  bool ExistsInNativeView(const std::wstring& text) const;

  RefcheckCheckPathReferenceFn check_;
  bool wow64_;
  bool libraryOnly_;
  std::wstring systemFolder_;
  std::wstring nativeFolder_;
};

}  // namespace host
