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
//  - Program alone. The library passes a whole command line whose arguments
//    hold a list, a pattern, a web address or a placeholder
//    (C:\Windows\system32\mrt.exe /S "A=1.2;B=3.4", the FailureCommand of a
//    Windows service). In command-line places the program of such a line is
//    judged on the part before those arguments, each file process start
//    would try for it.
//  - Native reader. A text that only 64-bit programs read (a value of the
//    64-bit view, or what a 64-bit system component reads whatever view holds
//    it) names, through system32, the native system folder; this process
//    sees the 32-bit one there (SysWOW64). Where the only file seen is the one
//    seen through that redirection, the text is judged as the 64-bit program
//    reads it: its system32 spelled Sysnative (but in the folders WOW64 leaves
//    alone: catroot, catroot2, driverstore, drivers\etc, logfiles, spool), a
//    bare name in each folder that program searches (its system folder, the
//    Windows folder, the PATH), and missing when the library shows each of
//    those missing. A file the program sees natively is never missing here.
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
  // Read by 64-bit programs alone, under WOW64: a file seen only through
  // this process's redirected system folder is not the one they load.
  bool nativeOnly = false;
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

// The text as a 64-bit program names its files, seen from a 32-bit process
// under WOW64: each occurrence of systemFolder (compared without ASCII case)
// that a backslash and a name follow replaced by nativeFolder, except where
// that name is one of the folders WOW64 does not redirect (catroot,
// catroot2, driverstore, drivers\etc, logfiles, spool), which this process
// sees as 64-bit programs do, and where a \\?\, \??\ or \\.\ prefix hands the
// path to the system as written. Nothing when nothing was replaced.
//   "C:\\WINDOWS\\System32\\x.dll /i", "C:\\Windows\\system32", "C:\\Windows\\Sysnative"
//     => "C:\\Windows\\Sysnative\\x.dll /i"
//   "C:\\Windows\\System32\\spool\\prtprocs\\x.dll" or "C:\\Windows\\System32\\" => nothing
std::optional<std::wstring> NativeSystemPath(std::wstring_view text, std::wstring_view systemFolder,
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

class VerdictRules {
 public:
  // wow64: whether this process runs under WOW64 (the library's answer).
  // With libraryOnly, Decide gives the library's answer and nothing else
  // (the word still says what the program sees of the file). The program's
  // own looks at files go through `files`, which must outlive the checker.
  VerdictRules(LibraryCheck check, bool wow64, bool libraryOnly, const FileLookup& files);
  // It keeps lists it makes on first use, for itself: one checker, one thread.
  VerdictRules(const VerdictRules&) = delete;
  VerdictRules& operator=(const VerdictRules&) = delete;

  Decision Decide(const std::wstring& text, const TextContext& context = {}) const;

 private:
  struct Native {
    std::wstring text;
    DecidingCheck check;
  };
  // How one text is judged: its context, the folders a bare name is looked
  // for in, and whether it is also looked up as a 64-bit program reads it
  // (not for a text that is already that reading).
  struct Pass {
    TextContext context;
    const SearchFolders& folders;
    bool nativeLookups;
  };
  // How a 64-bit program reads a text whose file it looks for in its own
  // system folder: the text with that folder spelled out, and where a bare
  // name begins that it searches for.
  struct NativeReading {
    std::wstring text;
    std::optional<size_t> bareName;
  };

  Decision DecideIn(const std::wstring& text, const Pass& pass) const;
  // The text as a 64-bit program reads it, when that differs.
  std::optional<Native> NativeText(const std::wstring& text, const Pass& pass) const;
  // That text, and for a bare name read by 64-bit programs the name in each
  // further folder of their PATH below the native system folder.
  std::vector<Native> NativeTexts(const std::wstring& text, const Pass& pass) const;
  // The text a 64-bit program reads, with the check that found its file
  // there, if one did.
  std::optional<Native> FoundNatively(const std::wstring& text, const Pass& pass) const;
  // Whether the library shows the file of `text` missing and no native
  // lookup finds it; `native` is set when one does.
  bool ShownMissing(const std::wstring& text, const Pass& pass, std::optional<Native>& native) const;
  VerdictKind Classify(const std::wstring& text, const Pass& pass) const;
  const SearchFolders& Folders(const TextContext& context) const;
  const std::vector<std::pair<std::wstring, std::wstring>>& Variables64() const;
  // The reading of a text that only 64-bit programs read, when the text
  // names its file through the system folder; nothing otherwise.
  std::optional<NativeReading> ReadingOf64BitProgram(const std::wstring& text, const TextContext& context) const;
  // `decision`, the verdict as this process sees the text, turned into the
  // one of a 64-bit program where this process sees the file only through
  // the redirection of the system folder.
  Decision AsNativeReader(const std::wstring& text, const TextContext& context, Decision decision) const;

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
  // Where a 64-bit program alone looks for a bare name: its system folder
  // (Sysnative), the Windows folder, the PATH with the system folder spelled
  // as its own.
  SearchFolders nativeOnlyFolders_;
  // The variables a 64-bit program has values of its own for, each with the
  // one of this process that holds that value: %ProgramFiles%, %ProgramW6432%.
  mutable std::optional<std::vector<std::pair<std::wstring, std::wstring>>> variables64_;
};

}  // namespace verdict
