// What the program sees of a text's file by itself, beside the library's
// answer. The library answers "not missing" both for a file it found and for
// a text it does not judge (a web address, a network path, a placeholder such
// as %1), so the program says "found" only where it has seen the file itself,
// and "not judged" where it recognises a text of a kind nobody examines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/file_lookup.h"

namespace verdict {

// The folders a bare name is looked for in, in order. Made only when a bare
// name is first looked for: most texts name a full path, and the list takes
// the PATH variable and a lookup of each folder's variables to make.
class SearchFolders {
 public:
  explicit SearchFolders(std::vector<std::wstring> folders) : folders_(std::move(folders)) {}
  explicit SearchFolders(std::function<std::vector<std::wstring>()> make) : make_(std::move(make)) {}

  const std::vector<std::wstring>& Get() const {
    if (!folders_) folders_ = make_();
    return *folders_;
  }

 private:
  mutable std::optional<std::vector<std::wstring>> folders_;
  std::function<std::vector<std::wstring>()> make_;
};

enum class Sight {
  Found,      // the file (or folder) the text names exists
  NotJudged,  // a text of a kind that is not examined, and no file of it was seen
  Unknown,    // neither: the program does not repeat every lookup the library makes
};

// How the text names its file, as the program reads it:
//  - a rundll32 line: its DLL (".dll" added as the loader adds it), looked up
//    alone, and its program too when that is given with a folder;
//  - a text in double quotes at its start: the quoted part;
//  - otherwise the text, or the part of it before a blank, a comma or a
//    backslash that is an existing file ("C:\\x\\app.exe /run",
//    "C:\\x\\shell.dll,-3", "C:\\x\\types.dll\\2").
// Environment variables are expanded; an "@" of an indirect string is
// dropped. A name without folder is looked for in searchFolders. With
// commandLine, a program without extension is also looked for with ".exe"
// added, as process start does.
// Every file is looked at through `files`.
Sight Locate(const FileLookup& files, std::wstring_view text, const SearchFolders& searchFolders, bool commandLine);

// Whether the program sees the one file `file` names (after expansion): a
// full path of an existing file (not a folder), or a bare name of a file in
// one of searchFolders.
bool SeesFile(const FileLookup& files, const std::wstring& file, const SearchFolders& searchFolders);

// The folders of the PATH variable, each expanded and without quotes or a
// trailing backslash, in order, each once (compared without ASCII case).
std::vector<std::wstring> PathFolders(const FileLookup& files);

}  // namespace verdict
