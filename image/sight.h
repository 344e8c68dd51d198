// What refcheck-image sees of a text's file by itself, beside the library's
// answer, asked through the platform seam (so on the image): the library
// answers "not missing" both for a file it found and for a text it does not
// judge, so the program says "found" only where it has seen the file, and
// "not judged" where it recognises a text of a kind nobody examines (a web
// address, a network path, a path on a drive the image does not map or
// through a link out of it, a placeholder such as %1, a list, a pattern).
//
// The rules are refcheck.exe's (host/locate.h), for the library verdict
// (check --library-only) it gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace image {

enum class Sight {
  kFound,      // the file (or folder) the text names exists
  kNotJudged,  // a text of a kind that is not examined, and no file of it was seen
  kUnknown,    // neither: the program does not repeat every lookup the library makes
};

// Where a bare name is looked for: the system folder, the Windows folder and
// the folders of PATH, as the platform gives them.
std::vector<std::u16string> SearchFolders();

// How the text names its file:
//  - a rundll32 line: its DLL (".dll" added as the loader adds it), looked up
//    alone, and its program too when that is given with a folder;
//  - a text in double quotes at its start: the quoted part;
//  - otherwise the text, or the part of it before a blank, a comma or a
//    backslash that is an existing file ("C:\x\app.exe /run",
//    "C:\x\shell.dll,-3").
// Environment variables are expanded; an "@" of an indirect string is dropped.
Sight Locate(std::u16string_view text, const std::vector<std::u16string>& searchFolders);

}  // namespace image
