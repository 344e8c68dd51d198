// Names that Windows takes relative to a known folder (a font in the Fonts
// folder, a print monitor or an LSA package in the system folder, a help file
// in the folder its value names) unless they are full paths.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Whether the text names its file without a folder to start from: a drive
// path ("C:\x", "C:/x"), a UNC or device path ("\\server\x", "\\?\C:\x"), a
// path from the root of the current drive ("\x"), or a text that starts with
// an environment variable ("%SystemRoot%\x", whose value is a folder).
//   "arial.ttf" => false; "sub\x.ttf" => false; "C:" => false (a drive's
//   current folder is no place to start from)
bool IsFullPath(std::wstring_view text);

// `name` in `folder` unless it is a full path (then `name` itself): one
// backslash between them, whatever either side brings.
//   "C:\Windows\Fonts", "arial.ttf"   => "C:\Windows\Fonts\arial.ttf"
//   "C:\Windows\help\", "\x.hlp"      => "\x.hlp" (rooted: a full path)
//   "C:\Windows\Fonts", "D:\f\x.ttf"  => "D:\f\x.ttf"
// An empty folder gives `name` alone.
std::wstring InFolder(std::wstring_view folder, std::wstring_view name);

}  // namespace host
