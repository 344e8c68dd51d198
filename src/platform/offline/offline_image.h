// One Windows installation that is not running, as a 32-bit process on it
// would see it: its registry from its hive files, its files from the mounted
// tree, its environment, its system folders and search path.
//
//     offline::ImageOptions options;
//     options.root = "/mnt/win";                 // C:
//     options.user = "alice";                    // HKCU, or "" for none
//     options.drives.push_back({u'D', "/mnt/d"});
//     std::string error;
//     auto image = offline::Image::Open(options, error);  // null: error says why
//     for (const std::string& line : image->Problems()) ...  // damaged, dirty, missing hives
//     offline::UseImage(std::move(image));       // platform_offline.h: the seam answers from it
//
// A hive that is missing or damaged is reported and left out; everything
// else still answers. Only a root that is no folder, a mapping that cannot
// be used, a user who has no profile, or a tree without a Windows folder is
// an error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/offline/image_architecture.h"
#include "platform/offline/image_environment.h"
#include "platform/offline/hive_kind.h"
#include "platform/offline/image_files.h"
#include "platform/offline/image_profiles.h"
#include "platform/offline/offline_registry.h"
#include "platform/offline/windows_path.h"

namespace offline {

struct DriveOption {
  char16_t letter;
  std::string folder;
};

struct ImageOptions {
  std::string root;           // the installation's drive, C:
  std::string user;           // a profile's name; empty: no user's hives
  std::vector<DriveOption> drives;  // further letters; the rest are absent
};

// What became of one hive file.
struct HiveReport {
  std::string name;                   // SOFTWARE, SYSTEM, NTUSER.DAT, UsrClass.dat
  std::u16string windowsPath;         // C:\Windows\System32\config\SOFTWARE
  bool loaded = false;
  std::vector<std::string> problems;  // empty for a sound hive
  Hive::Reach reach;                  // what the trial read found, for a hive that loaded
  std::vector<std::string> logsApplied;  // the transaction logs replayed into it
  uint32_t sequence = 0;              // the sequence number it was read at, when they were
};

class Image {
 public:
  static std::unique_ptr<Image> Open(const ImageOptions& options, std::string& error);

  // One line per problem: "SOFTWARE (C:\Windows\System32\config\SOFTWARE):
  // cut short: ...". Keys that could not be read since loading are counted
  // in. Then what the image as a whole could not tell from its hives (its
  // architecture).
  std::vector<std::string> Problems() const;
  const std::vector<HiveReport>& Hives() const { return hives_; }
  // The hives that were not read, or read only in part: one line each
  // ("hive SYSTEM (C:\Windows\System32\config\SYSTEM) not read: missing").
  // A scan of the image is incomplete while there is any.
  std::vector<std::string> NotRead() const;

  bool Is64Bit() const { return is64Bit_; }
  // What told whether it is 64-bit (image_architecture.h).
  const std::string& ArchitectureToldBy() const { return architecture_.toldBy; }
  // The control set read as CurrentControlSet, and how it was chosen.
  const ControlSetChoice& ControlSet() const { return registry_->ControlSet(); }
  const std::u16string& WindowsFolder() const { return windowsFolder_; }     // C:\Windows
  const std::u16string& SystemFolder() const { return systemFolder_; }       // C:\Windows\system32
  const std::u16string& Wow64Folder() const { return wow64Folder_; }         // C:\Windows\SysWOW64, or empty
  const std::u16string& UserName() const { return userName_; }
  const std::u16string& ProfileFolder() const { return profileFolder_; }
  // The profiles the installation lists (their folders' names), or when
  // its list cannot be read the profile folders it holds
  // (image_profiles.h).
  const std::vector<std::u16string>& Profiles() const { return profiles_; }
  // Where a bare name is searched for: the system folder, the 16-bit system
  // folder, the Windows folder, then the PATH.
  const std::vector<std::u16string>& SearchFolders() const { return searchFolders_; }

  OfflineRegistry& Registry() { return *registry_; }
  const ImageFiles& Files() const { return *files_; }
  const ImageEnvironment& Environment() const { return environment_; }

  // --- The file system as the 32-bit process sees it.
  // GetFileAttributesW's answer for `path` (a folder 0x10, a file 0x20,
  // 0xFFFFFFFF for nothing).
  uint32_t Attributes(const char16_t* path) const;
  // The same, with GetFileAttributesW's error: kErrorFileNotFound for what
  // the image shows is not there, kErrorAccessDenied for what it cannot tell.
  uint32_t Attributes(const char16_t* path, long* error) const;
  // Whether the text begins with a drive letter this image does not map.
  bool OnUnmappedDrive(const char16_t* text) const;
  // Whether the text holds the root (X:\) of such a drive anywhere.
  bool MentionsUnmappedDrive(const char16_t* text) const;
  // Whether what the path names cannot be seen: it leads through a link out
  // of the mapped folders (a junction to another volume), or the mount
  // cannot tell (a short name, a folder it will not list, a dangling link).
  bool LeadsOutOfImage(const char16_t* path) const;
  // The folder at `path` listed as the 32-bit process sees it (WOW64's
  // redirection applied, so C:\Windows\Sysnative\Tasks lists the native
  // System32\Tasks). kNotThere also for a path on no mapped drive.
  ImageFiles::ListResult ListFolder(const char16_t* path, std::vector<ImageFiles::Entry>& entries) const;
  // The file at `path` read whole, for reading only and never through a link
  // out of the image. kTooLarge: over maxBytes, not read.
  enum class ReadResult { kRead, kTooLarge, kNotThere, kOutside, kFailed };
  ReadResult ReadFile(const char16_t* path, size_t maxBytes, std::string& bytes, std::string& problem) const;
  // The full path of a bare name found in the search folders, or "".
  std::u16string Search(std::u16string_view name) const;
  // A path qualified against the current folder (C:\), or "" for a text
  // that names no drive path.
  std::u16string Qualify(std::u16string_view text) const;

 private:
  Image() = default;

  // The steps of Open, in their order; those that can fail say why in
  // `error`.
  bool MapDrives(const ImageOptions& options, std::string& error);
  bool FindWindowsFolder(const std::string& root, std::string& error);
  void LoadMachineHives();
  void TellArchitecture();
  void NameSystemFolders();
  std::vector<Profile> FindProfiles();
  bool LoadUser(const std::string& user, const std::vector<Profile>& profiles, std::string& error);
  void BuildEnvironmentAndSearchPath();
  // Opens one hive file and records what became of it (hives_).
  // A hive of another kind than the slot's is reported and not read.
  std::unique_ptr<Hive> LoadHive(HiveKind kind, char16_t drive, const std::vector<std::u16string>& components);

  // What a path names in the process's view: taken apart, WOW64's
  // redirection applied, looked up. `found` is nothing for a path that is no
  // drive path or on a drive not mapped.
  struct Looked {
    WindowsPath path;
    std::vector<std::u16string> components;
    ImageFiles::Found found;
  };
  Looked Look(const char16_t* text) const;
  // Look without the lookup: false (and `out` unfinished) where Look finds
  // nothing before asking.
  bool Locate(const char16_t* text, Looked& out) const;

  std::unique_ptr<ImageFiles> files_;
  std::unique_ptr<OfflineRegistry> registry_;
  ImageEnvironment environment_;
  // hives_ holds SOFTWARE, SYSTEM, then the user's.
  static constexpr size_t kSoftwareHive = 0;
  static constexpr size_t kSystemHive = 1;
  std::vector<HiveReport> hives_;
  Architecture architecture_;
  std::vector<std::string> notes_;  // about the image as a whole, after the hives' problems
  std::vector<const Hive*> loadedHives_;  // beside hives_, null where none loaded
  bool is64Bit_ = false;
  std::u16string windowsFolder_, systemFolder_, wow64Folder_;
  std::vector<std::u16string> windowsComponents_;
  std::u16string userName_, profileFolder_;
  std::vector<std::u16string> profiles_;
  std::vector<std::u16string> searchFolders_;
  WindowsPath currentFolder_;
};

}  // namespace offline
