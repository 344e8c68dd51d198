// The files of the scan's folder places (host/place_files.h) inside the
// offline installation the seam answers from: its shortcut folders as its
// own hives name them, its native Tasks folder, listings and reads of its
// files (never through a link out of the image), and shortcuts read from
// their bytes (host/places/shell_link_file.h), as the installation's shell
// would read them.
#pragma once

#include "place_files.h"
#include "registry.h"
#include "verdict.h"

namespace image {

class ImagePlaceFiles : public host::PlaceFiles {
 public:
  // The registry and the file lookups of the same installation.
  ImagePlaceFiles(host::Registry& registry, const host::FileLookup& files) : registry_(registry), files_(files) {}

  // Each of the six folders from the current user's and the machine's
  // User Shell Folders values (expanded in the installation's environment),
  // else their Shell Folders values, else where Windows puts them by
  // default; a folder the image does not hold, or one that leads out of it
  // (a prefix's Desktop linked to a home folder), is left out.
  std::vector<host::ShortcutFolder> ShortcutFolders() override;
  // The native System32\Tasks as refcheck.exe names it: through Sysnative
  // on a 64-bit installation, where it is a 32-bit process.
  std::wstring TasksFolder() override;
  // As WalkFolder: folders that are links are never entered (counted as not
  // entered when the walk would have gone in), nor are links out of the image.
  void ListFiles(const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                 const std::function<void(const host::FolderFile&)>& onFile, host::FolderWalkCounts& counts) override;
  host::FileRead ReadBytes(const std::wstring& path, size_t maxBytes, std::string& bytes,
                           std::wstring& problem) override;
  // The environment-variable block as the installation's shell treats it:
  // used on Windows, ignored on a Wine prefix (whose shell does not read it).
  host::ShortcutLink ReadShortcut(const std::wstring& file) override;

 private:
  host::Registry& registry_;
  const host::FileLookup& files_;
};

}  // namespace image
