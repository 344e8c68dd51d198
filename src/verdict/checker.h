// The verdict on one text: the library's answer, corrected by extra checks
// that remove the library's known blind spots and false alarms, and said in a
// word that claims no more than is known.
//
// Every extra check can only turn "not missing" into "missing" when the
// library shows a file the text names missing, or "missing" into "not
// missing" when a file is seen:
//  - Quoted program. The text between the first two double quotes is also
//    checked alone: the library passes a quote that does not close right
//    after the program's extension ("C:\Gone\app.exe /x",
//    "C:\Gone\app.exe " /x) without looking.
//  - Sysnative. A 32-bit process under WOW64 sees the 32-bit system folder
//    where the path says system32, so a 64-bit program's
//    C:\Windows\System32\x.dll is missing to the library although it exists.
//    Before such a text is reported, it is looked up once more with the system
//    folder replaced by the Sysnative alias, which reaches the native folder.
//  - Native view. A value of the 64-bit registry view (or of a key both views
//    share, or a command line, which a 64-bit program starts) is read by
//    64-bit programs, which find a bare name such as acmehook.dll in the
//    native system folder and have their own %ProgramFiles%. Before such a
//    value is reported, it is looked up that way too.
//  - rundll32 by path. The library takes a text for a rundll32 line only when
//    it begins with rundll32, so C:\Windows\System32\rundll32.exe x.dll,Run is
//    judged by its program alone. Such a line is judged as "rundll32.exe" and
//    its arguments.
//  - rundll32's DLL. The DLL of a rundll32 line is checked alone, with ".dll"
//    added when it has no extension, as the loader does.
//  - Implied .exe. In command-line places, a program without extension is
//    what process start runs with ".exe" added. The library passes a bare
//    name without extension (acmeagent) and a dot-less path under system32
//    (C:\Windows\system32\acmegone -install) unexamined, checks a quoted
//    program without extension as the name it is, and reports
//    C:\Acme.Inc\agent /x missing when agent.exe is there. Each file that
//    process start would try is looked at instead.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "verdict/file_lookup.h"
#include "verdict/locate.h"
#include "verdict/verdict.h"

namespace verdict {

// Where a text was found, as far as it changes how it is judged.
struct TextContext {
  // Read or started by 64-bit programs, under WOW64: a value of the 64-bit
  // registry view or of a key both views share, or a command line.
  bool nativeView = false;
  // Started as a process (Run, RunOnce, Winlogon, service images, file-type
  // commands, COM local servers): a program without extension gets ".exe".
  bool commandLine = false;
};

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

// The library's answer for one text, as CheckPathReference gives it: false
// only when the file the text refers to is shown missing.
using LibraryCheck = std::function<bool(const wchar_t* text)>;

// A verdict and the text that decided it: the text itself when the library's
// answer on it stands, else the part a check judged alone (the quoted
// program, the DLL as the loader opens it, "rundll32.exe ARGS", the text as a
// 64-bit program reads it, the file process start tries).
struct Decision {
  Verdict verdict;
  std::wstring judged;
};

class Checker {
 public:
  // wow64: whether this process runs under WOW64 (the library's answer).
  // With libraryOnly, Decide gives the library's answer and nothing else
  // (the word still says what the program sees of the file). The program's
  // own looks at files go through `files`, which must outlive the checker.
  Checker(LibraryCheck check, bool wow64, bool libraryOnly, const FileLookup& files);
  // It keeps lists it makes on first use, for itself: one checker, one thread.
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  Decision Decide(const std::wstring& text, const TextContext& context = {}) const;

 private:
  struct Native {
    std::wstring text;
    DecidingCheck check;
  };
  // The text as a 64-bit program reads it, when that differs.
  std::optional<Native> NativeText(const std::wstring& text, const TextContext& context) const;
  // The text a 64-bit program reads, with the check that found its file
  // there, if one did.
  std::optional<Native> FoundNatively(const std::wstring& text, const TextContext& context) const;
  // Whether the library shows the file of `text` missing and no native
  // lookup finds it; `native` is set when one does.
  bool ShownMissing(const std::wstring& text, const TextContext& context, std::optional<Native>& native) const;
  VerdictKind Classify(const std::wstring& text, const TextContext& context) const;
  const SearchFolders& Folders(const TextContext& context) const;
  const std::vector<std::pair<std::wstring, std::wstring>>& Variables64() const;

  LibraryCheck check_;
  const FileLookup& files_;
  bool wow64_;
  bool libraryOnly_;
  std::wstring systemFolder_;
  std::wstring windowsFolder_;
  std::wstring nativeFolder_;
  // Where a bare name is looked for: the system folder, the Windows folder,
  // the PATH; for the native view the native system folder first.
  SearchFolders folders_;
  SearchFolders nativeFolders_;
  // The variables a 64-bit program has values of its own for, each with the
  // one of this process that holds that value: %ProgramFiles%, %ProgramW6432%.
  mutable std::optional<std::vector<std::pair<std::wstring, std::wstring>>> variables64_;
};

}  // namespace verdict
