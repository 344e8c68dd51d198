// The installation's files as the mounted tree holds them.
//
// Each drive letter is mapped to a folder of this machine (C: to the image's
// root, others as the user maps them); a letter not mapped has no files at
// all. Windows' names are found without case on a case-sensitive mount: each
// folder is listed once, the first time a name is looked for in it, and the
// listing is kept for the run (the image is read-only). Nothing outside the
// mapped folders is ever read: a symbolic link (which is how a mount shows a
// junction) is followed only while its target stays inside one of them, a
// ".." in a link's target that would climb above the folder's root ends the
// lookup, and every component's kind is taken from its folder's listing (as
// lstat sees it), never through a path that could hold an unchecked link.
//
// Thread-safe: one lock guards the listings.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace offline {

struct DriveFolder {
  char16_t letter;   // upper case
  std::string root;  // an existing folder of this machine, without symbolic links in its path
};

// The extended attribute in which ntfs-3g offers each file's short (8.3)
// name.
inline constexpr const char* kShortNameAttribute = "system.ntfs_dos_name";

class ImageFiles {
 public:
  // `shortNameAttribute`: where the mount offers short names (the tests
  // name one a test folder can hold).
  explicit ImageFiles(std::vector<DriveFolder> drives, std::string shortNameAttribute = kShortNameAttribute);

  enum class Kind { kNothing, kFolder, kFile };
  struct Found {
    Kind kind = Kind::kNothing;
    std::string hostPath;  // for kFolder and kFile: where it lies on this machine
    // kNothing because the path leads through a link out of the mapped
    // folders: what is there is not known, rather than not there.
    bool outside = false;
    // kNothing because the mount cannot tell: a folder it would not list, a
    // link whose target is not there (Windows answers for the link itself),
    // a name that may be a short (8.3) alias the mount does not show (see
    // Find), a name whose case the upper-case table does not know
    // (name_folding.h).
    bool unknown = false;
  };

  // What is at `components` below the root of `drive`, each component found
  // without case (an exact match wins over one that differs in case only).
  // A name that may be a short (8.3) alias (MayBeShortName) and is not in
  // its folder's listing is looked for among the short names the mount
  // offers (kShortNameAttribute, read once per folder); it is not there
  // only when the folder showed short names and none is it, and unknown
  // where the mount shows none.
  Found Find(char16_t drive, const std::vector<std::u16string>& components) const;

  // One entry of a folder's listing, by its name in the image.
  struct Entry {
    enum class Kind {
      kFile,
      kFolder,
      kLinkedFolder,  // a link (a junction, a symbolic link) that leads to a folder of the image
      kLinkOut,       // a link that leads out of the mapped folders, or nowhere
    };
    std::u16string name;
    Kind kind = Kind::kFile;
  };
  // The entries of the folder at `components` (found as Find finds it), in
  // the order of their upper-cased names, as NTFS lists a folder. A link's
  // kind is what its target is; no link is followed out of the mapped
  // folders.
  enum class ListResult {
    kListed,
    kNotThere,    // no such folder
    kCannotSee,   // Find could not tell (outside, unknown): not entered
    kUnreadable,  // the folder is there but could not be read to its end
  };
  ListResult List(char16_t drive, const std::vector<std::u16string>& components, std::vector<Entry>& entries) const;

  bool HasDrive(char16_t letter) const;
  // The mapped letters in alphabetical order ("CD").
  std::u16string Letters() const;

  // Folders listed so far: each is listed once however often it is asked.
  size_t FoldersListed() const;

 private:
  struct ListedName {
    std::string hostName;
    std::u16string name;
    unsigned char type;  // DT_DIR, DT_REG, DT_LNK, ...
  };
  struct Listing {
    std::unordered_map<std::u16string, std::vector<ListedName>> byFoldedName;
    bool complete = true;  // false: the folder could not be read to its end
    // The entries' short names, read when a name first needs them.
    enum class ShortNames { kNotRead, kShown, kNotShown } shortNames = ShortNames::kNotRead;
    std::unordered_map<std::u16string, ListedName> byFoldedShortName;
  };

  Listing& ListFolder(const std::string& hostFolder) const;
  void ReadShortNames(const std::string& hostFolder, Listing& listing) const;
  const DriveFolder* DriveOf(char16_t letter) const;

  std::vector<DriveFolder> drives_;
  std::string shortNameAttribute_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::unique_ptr<Listing>> listings_;
};

// The components a 32-bit process on 64-bit Windows reaches when it names
// `components` (on the system drive), `windowsFolder` being the components of
// the Windows folder ({Windows}):
//   Windows\System32\x     => Windows\SysWOW64\x
//   Windows\Sysnative\x    => Windows\System32\x (the native folder)
//   Windows\lastgood\System32\x => Windows\lastgood\SysWOW64\x
//   Windows\regedit.exe    => Windows\SysWOW64\regedit.exe
// except below System32\catroot, catroot2, driverstore, drivers\etc,
// logfiles and spool, which are not redirected. Other paths are unchanged.
std::vector<std::u16string> RedirectFor32BitProcess(std::vector<std::u16string> components,
                                                    const std::vector<std::u16string>& windowsFolder);

}  // namespace offline
