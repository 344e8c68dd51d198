// Command lines taken apart the way Windows takes them apart when it starts
// them, for the program's own checks: the program token, a rundll32 line's
// DLL, and the programs process start would try for a name without extension.
// Pure text functions; nothing here touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdict {

// The first token of a command line (after leading blanks): the text between
// the first two double quotes when it begins with one, otherwise the text up
// to the first blank. Nothing for an empty text, an unclosed quote or "".
//   "\"C:\\a b\\app.exe\" /x" => {"C:\\a b\\app.exe", quoted, rest "/x"}
//   "app /x"                 => {"app", not quoted, rest "/x"}
struct FirstToken {
  std::wstring token;
  bool quoted = false;
  std::wstring rest;  // what follows the token, blanks at its start removed
};
std::optional<FirstToken> SplitFirstToken(std::wstring_view text);

// Whether the program token names `program` (lower case, without extension):
// its last element, compared without ASCII case, is `program` or
// `program`.exe. "C:\\Windows\\System32\\RunDll32.EXE", "rundll32" => true.
bool IsProgram(std::wstring_view token, std::wstring_view program);

// Whether the last element of a path (after its last "\" or "/") holds a dot:
// "C:\\Acme.Inc\\agent" has none, "agent.exe" and "x.tar.gz" have one.
bool HasExtension(std::wstring_view path);

// A name with no folder in it: no "\", "/", ":" or "%" (a variable may stand
// for a folder). "acmehook.dll" is bare; "system32\\x.dll" and "%WINDIR%x" are not.
bool IsBareName(std::wstring_view text);

// A rundll32 command line, whatever its program token looks like: rundll32,
// RunDll32.exe, "C:\\Windows\\System32\\rundll32.exe" or
// %SystemRoot%\\System32\\rundll32.exe (the last element of the token, compared
// without ASCII case, is "rundll32" or "rundll32.exe").
struct Rundll32Line {
  std::wstring program;       // as written, without its quotes
  bool programHasFolder = false;
  std::wstring arguments;     // everything after the program token
  // The DLL as rundll32 reads it: between the quotes when the arguments begin
  // with one, otherwise the text before the first comma. Nothing when that is
  // unclear: an unclosed quote, an empty name, or an unquoted name with a
  // blank in it (rundll32 C:\\Program Files\\x.dll,Run).
  std::optional<std::wstring> dll;
  size_t dllStart = 0;        // where the DLL begins in `arguments`
};
std::optional<Rundll32Line> ParseRundll32(std::wstring_view text);

// The file the loader opens for a DLL name: ".dll" is added when the name has
// no extension ("setupapi" => "setupapi.dll"), as LoadLibrary does.
std::wstring DllAsLoaded(std::wstring_view dll);

// The files process start tries for a command line, in its order, when the
// program token has no extension: a quoted program alone, otherwise every
// text up to a blank (and the whole text), ".exe" added to each whose last
// element has no extension. At most `limit`; `complete` says whether these are
// all of them.
//   "C:\\Acme\\agent /x" => C:\\Acme\\agent.exe, C:\\Acme\\agent /x.exe
//   "acme a.ini"        => acme.exe, acme a.ini
struct StartCandidates {
  std::vector<std::wstring> files;
  bool complete = true;
};
StartCandidates ProcessStartCandidates(std::wstring_view commandLine, size_t limit);

// A command line cut before its first argument of a kind nobody judges: a
// list (";"), a pattern ("*", "?"), a web address ("://") or a placeholder (a
// "%" left after the variables are expanded). The library passes such a line
// whole without looking at its program; the part before is the line process
// start runs the same program of. Nothing when no argument holds one, when
// the program token itself does, or when the program is quoted (a quoted
// program is judged alone as it stands). The text is taken as expanded.
//   "C:\\x\\mrt.exe /S \"A=1.2;B=3.4\"" => "C:\\x\\mrt.exe /S"
//   "C:\\x\\app.exe %1 %*"             => "C:\\x\\app.exe"
//   "C:\\x\\app.exe /s C:\\y.txt"      => nothing
std::optional<std::wstring> BeforeUnjudgedArguments(std::wstring_view commandLine);

// The index at which the file a text names begins when that file is given by
// a bare name (after blanks, an "@" of an indirect string, or a quote; for a
// rundll32 line its DLL). Nothing when the file is given with a folder.
//   "acmehook.dll"              => 0
//   "\"acme.exe\" /x"           => 1
//   "rundll32.exe acme.dll,Run" => 13
//   "C:\\x\\acme.dll"           => nothing
std::optional<size_t> BareReferenceStart(std::wstring_view text);

}  // namespace verdict
