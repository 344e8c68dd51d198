/*
 * Opens a mounted Windows installation and answers questions about its paths, files and hives.
 * Opening runs in a fixed order, because each step uses what earlier ones stored: drives, Windows
 * folder, machine hives, bitness, folder names, profiles, user hives, environment. Afterwards the
 * lookups parse a Windows path, redirect it as a 32-bit process would see it, and search for it
 * through ImageFiles. Trouble with a hive is collected in reports and notes and does not stop the
 * opening; a bad drive mapping, a missing Windows folder or an unknown user does.
 */
#include "platform/offline/offline_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/offline/image_profiles.h"
#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"
#include "platform/platform.h"
#include "platform/windows_name_rules.h"

namespace offline {
namespace {

// What Windows reports for an ordinary file (and for a DOS device).
constexpr uint32_t kFileAttributeArchive = 0x20;

// realpath takes the symbolic links out of the path, which DriveFolder requires of its root. On
// failure `why` holds the reason; `resolved` may be set even then, when the path exists but is no
// folder.
bool ResolveFolder(const std::string& path, std::string& resolved, std::string& why) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  resolved = real;
  std::free(real);
  struct stat st;
  if (stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "not a folder";
    return false;
  }
  return true;
}

// Gives the spelling on disk, which can differ in case from the name that was looked up.
std::u16string LastComponent(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return Utf8ToUtf16(slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
}

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

using platform::AsciiUpper;
using platform::BeginsWithDrive;
using platform::IsAsciiLetter;

}  // namespace

std::unique_ptr<Image> Image::Open(const ImageOptions& options, std::string& error) {
  std::unique_ptr<Image> image(new Image());
  if (!image->MapDrives(options, error) || !image->FindWindowsFolder(options.root, error)) return nullptr;
  image->LoadMachineHives();
  // Must precede NameSystemFolders, which names the SysWOW64 folder only for a 64-bit image, and
  // the environment, which is told the bitness.
  image->TellArchitecture();
  image->NameSystemFolders();
  const std::vector<Profile> profiles = image->FindProfiles();
  for (const Profile& profile : profiles) image->profiles_.push_back(profile.name);
  // An empty user name is no error: the image then opens with the machine hives alone.
  if (!options.user.empty() && !image->LoadUser(options.user, profiles, error)) return nullptr;
  image->BuildEnvironmentAndSearchPath();
  return image;
}

bool Image::MapDrives(const ImageOptions& options, std::string& error) {
  std::vector<DriveFolder> drives;
  std::string root, why;
  if (!ResolveFolder(options.root, root, why)) {
    error = "the image " + options.root + " cannot be used: " + why;
    return false;
  }
  // C is added before the options are read, so a C drive is there for the lookups below that name
  // it outright, and the duplicate check covers it too.
  drives.push_back(DriveFolder{u'C', root});
  for (const DriveOption& drive : options.drives) {
    // Upper-cased before any comparison, so that `d` and `D` are refused as one drive mapped
    // twice.
    const char16_t letter = AsciiUpper(drive.letter);
    if (!IsAsciiLetter(letter)) {
      error = "a drive mapping needs a letter A to Z";
      return false;
    }
    const std::string name(1, static_cast<char>(letter));
    if (letter == u'C') {
      error = "drive C is the image itself; map other letters";
      return false;
    }
    for (const DriveFolder& known : drives) {
      if (known.letter == letter) {
        error = "drive " + name + ": is mapped twice";
        return false;
      }
    }
    std::string folder;
    if (!ResolveFolder(drive.folder, folder, why)) {
      error = "drive " + name + ": " + drive.folder + " cannot be used: " + why;
      return false;
    }
    drives.push_back(DriveFolder{letter, folder});
  }
  files_ = std::make_unique<ImageFiles>(std::move(drives));
  return true;
}

// The Windows folder: the one of the usual names that holds System32.
bool Image::FindWindowsFolder(const std::string& root, std::string& error) {
  for (const char16_t* name : {u"Windows", u"WINNT"}) {
    const auto found = files_->Find(u'C', {name, u"System32"});
    if (found.kind == ImageFiles::Kind::kFolder) {
      // The name is taken from the disk path, so a folder spelled `WINDOWS` is stored that way
      // although `Windows` was asked for.
      windowsComponents_ = {LastComponent(files_->Find(u'C', {name}).hostPath)};
      return true;
    }
  }
  error = "no Windows installation in " + root + ": it holds no Windows\\System32 folder";
  return false;
}

// Every call adds one entry to hives_ and one to loadedHives_, even when nothing could be loaded,
// so the two share their indexes; Problems depends on that. The caller gets the ownership, and a
// null result has its reason in the report.
std::unique_ptr<Hive> Image::LoadHive(HiveKind kind, char16_t drive, const std::vector<std::u16string>& components) {
  HiveReport report;
  report.name = HiveKindName(kind);
  report.windowsPath = JoinWindowsPath(drive, components);
  std::unique_ptr<Hive> hive;
  const auto found = files_->Find(drive, components);
  if (found.kind == ImageFiles::Kind::kNothing) {
    report.problems.push_back("missing");
  } else if (found.kind == ImageFiles::Kind::kFolder) {
    report.problems.push_back("not a file");
  } else {
    // Its transaction logs, beside it (found without case, as the hive).
    std::vector<Hive::LogPath> logs;
    // The suffix goes onto the hive's own file name, so `SYSTEM` leads to `SYSTEM.LOG1`. A log
    // that is not found is left out without a problem being noted.
    for (const char* suffix : {".LOG1", ".LOG2", ".LOG"}) {
      std::vector<std::u16string> logComponents = components;
      logComponents.back() += Utf8ToUtf16(suffix);
      const auto log = files_->Find(drive, logComponents);
      if (log.kind == ImageFiles::Kind::kFile) logs.push_back({Narrow(LastComponent(log.hostPath)), log.hostPath});
    }
    Hive::Opened opened = Hive::Open(found.hostPath, logs);
    report.problems = std::move(opened.problems);
    report.reach = opened.reach;
    report.logsApplied = std::move(opened.logsApplied);
    report.sequence = opened.sequence;
    hive = std::move(opened.hive);
    if (hive) {
      // A hive that opens but is of another kind than its place calls for is dropped here, while
      // the report keeps what opening it told.
      const std::string wrong = WrongKind(*hive, kind);
      if (!wrong.empty()) {
        report.problems.push_back(wrong);
        hive.reset();
      }
    }
  }
  report.loaded = hive != nullptr;
  hives_.push_back(std::move(report));
  // A plain pointer without ownership, null if nothing was loaded. It stays valid when the
  // unique_ptr is moved, but only as long as the registry that receives the hive keeps it.
  loadedHives_.push_back(hive.get());
  return hive;
}

void Image::LoadMachineHives() {
  auto config = [&](const char16_t* file) {
    std::vector<std::u16string> path = windowsComponents_;
    path.insert(path.end(), {u"System32", u"config", file});
    return path;
  };
  RegistryHives hives;
  // kSystemHive is an index into hives_, so the order of these two loads must not change, and no
  // other hive may be loaded before them.
  hives.software = LoadHive(HiveKind::kSoftware, u'C', config(u"SOFTWARE"));
  hives.system = LoadHive(HiveKind::kSystem, u'C', config(u"SYSTEM"));
  registry_ = std::make_unique<OfflineRegistry>(std::move(hives), true);
  const ControlSetChoice& controlSet = registry_->ControlSet();
  // Added only for a hive that loaded; for one that did not, the report already says why.
  if (hives_[kSystemHive].loaded && !controlSet.why.empty()) hives_[kSystemHive].problems.push_back(controlSet.why);
}

void Image::TellArchitecture() {
  architecture_ = offline::TellArchitecture(*registry_, *files_, windowsComponents_[0]);
  is64Bit_ = architecture_.is64Bit;
  // The registry has to know the bitness before the later steps, which read SystemRoot, the
  // profile list and the environment through it.
  registry_->SetIs64Bit(is64Bit_);
  if (!architecture_.fromTheHive) {
    notes_.push_back("the SYSTEM hive does not say whether Windows is 64-bit: " + std::string(is64Bit_ ? "64-bit" : "32-bit") +
                     ", as told by " + architecture_.toldBy);
  }
}

void Image::NameSystemFolders() {
  const std::u16string windowsName = windowsComponents_[0];
  windowsFolder_ = u"C:\\" + windowsName;
  if (const auto systemRoot = registry_->ReadValue(
          RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot")) {
    // The installation's own spelling (C:\WINDOWS), when it names this folder.
    std::u16string text = TextOf(*systemRoot);
    while (!text.empty() && text.back() == u'\\') text.pop_back();
    // For `C:\WINDOWS\` the trailing backslash is already gone and substr(3) leaves `WINDOWS`. A
    // value on another drive, or one that names a different folder, fails the test, and the name
    // found on disk stays.
    if (text.size() > 3 && AsciiUpper(text[0]) == u'C' && text[1] == u':' && text[2] == u'\\' &&
        SameName(text.substr(3), windowsName)) {
      windowsFolder_ = text;
    }
  }
  systemFolder_ = windowsFolder_ + u"\\system32";
  if (is64Bit_) {
    // The folder's spelling on disk is preferred; if it is not found the usual name is used, so a
    // 64-bit image has this path set either way.
    const auto sysWow64 = files_->Find(u'C', {windowsName, u"SysWOW64"});
    wow64Folder_ = windowsFolder_ + u"\\" +
                   (sysWow64.kind == ImageFiles::Kind::kFolder ? LastComponent(sysWow64.hostPath)
                                                               : std::u16string(u"SysWOW64"));
  }
  // Relative paths are resolved against the root of C from here on. LoadUser and the lookups pass
  // this value to the parser, so it must be set before them.
  currentFolder_ = ParseWindowsPath(u"C:\\", WindowsPath{});
}

// The profiles ProfileList names; when it cannot be read, the profile
// folders, and a note that says so.
std::vector<Profile> Image::FindProfiles() {
  std::vector<Profile> profiles;
  // A list that can be read but names nobody is returned empty; the folders are searched only when
  // reading it failed.
  if (ListedProfiles(*registry_, windowsFolder_, profiles)) return profiles;
  profiles = ProfilesInFolders(*files_);
  std::string names;
  for (const Profile& profile : profiles) names += (names.empty() ? "" : ", ") + Narrow(profile.name);
  notes_.push_back("SOFTWARE's ProfileList cannot be read: the profiles are the folders of C:\\Users and "
                   "C:\\Documents and Settings that hold an NTUSER.DAT (" +
                   (names.empty() ? std::string("none") : names) + ")");
  return profiles;
}

// The chosen user's hives: NTUSER.DAT in the profile, UsrClass.dat where
// Windows Vista and later keep it, else where Windows XP did.
bool Image::LoadUser(const std::string& user, const std::vector<Profile>& profiles, std::string& error) {
  Profile chosen;
  if (!FindProfile(profiles, *files_, Utf8ToUtf16(user), chosen)) {
    // The message names the known profiles, so that the user can correct a mistyped name.
    std::string known;
    for (const Profile& profile : profiles) known += (known.empty() ? "" : ", ") + Narrow(profile.name);
    error = "no profile named " + user + " in the image" +
            (known.empty() ? std::string(" (it lists none)") : " (profiles: " + known + ")");
    return false;
  }
  userName_ = chosen.name;
  profileFolder_ = chosen.folder;
  // The profile's own drive is used from here on, since ProfileImagePath may point to a mapped
  // drive other than C.
  const WindowsPath profile = ParseWindowsPath(chosen.folder, currentFolder_);
  std::vector<std::u16string> ntuser = profile.components;
  ntuser.push_back(u"NTUSER.DAT");
  std::unique_ptr<Hive> userHive = LoadHive(HiveKind::kUser, profile.drive, ntuser);
  std::vector<std::u16string> classes = profile.components;
  classes.insert(classes.end(), {u"AppData", u"Local", u"Microsoft", u"Windows", u"UsrClass.dat"});
  std::vector<std::u16string> oldClasses = profile.components;
  oldClasses.insert(oldClasses.end(), {u"Local Settings", u"Application Data", u"Microsoft", u"Windows", u"UsrClass.dat"});
  // The older place is taken only when the newer one shows nothing and the older one shows
  // something. If both show nothing, the newer path stays and is the one reported as missing.
  if (files_->Find(profile.drive, classes).kind == ImageFiles::Kind::kNothing &&
      files_->Find(profile.drive, oldClasses).kind != ImageFiles::Kind::kNothing) {
    classes = oldClasses;
  }
  std::unique_ptr<Hive> userClasses = LoadHive(HiveKind::kUserClasses, profile.drive, classes);
  // Either hive may be null here. That is no failure: the reports say what is wrong, and the user
  // counts as chosen.
  registry_->SetUser(std::move(userHive), std::move(userClasses), chosen.sid);
  return true;
}

// The environment, then where a bare name is searched for: the system
// folder, the 16-bit system folder, the Windows folder, then each PATH
// folder not named before.
void Image::BuildEnvironmentAndSearchPath() {
  EnvironmentFacts facts;
  facts.windowsFolder = windowsFolder_;
  facts.is64Bit = is64Bit_;
  facts.userName = userName_;
  facts.profileFolder = profileFolder_;
  environment_ = BuildEnvironment(*registry_, facts);
  searchFolders_ = {systemFolder_, windowsFolder_ + u"\\system", windowsFolder_};
  for (const std::u16string& folder : PathFolders(environment_)) {
    bool known = false;
    // Compared without case, so a PATH entry `C:\WINDOWS\System32` is not searched again after
    // `C:\Windows\system32`.
    for (const std::u16string& f : searchFolders_) known = known || SameName(f, folder);
    if (!known) searchFolders_.push_back(folder);
  }
}

std::vector<std::string> Image::Problems() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < hives_.size(); ++i) {
    const HiveReport& report = hives_[i];
    const std::string where = report.name + " (" + Narrow(report.windowsPath) + "): ";
    for (const std::string& problem : report.problems) out.push_back(where + problem);
    // Asked for at each call instead of being stored in the report. The pointer at this index
    // belongs to the same hive as the report and is null for one that did not load.
    const size_t errors = registry_->ReadErrors(loadedHives_[i]);
    if (errors != 0) {
      out.push_back(where + std::to_string(errors) + (errors == 1 ? " key or value" : " keys or values") +
                    " could not be read");
    }
  }
  out.insert(out.end(), notes_.begin(), notes_.end());
  return out;
}

// Lists only lost content: one line with the reasons for a hive that is not loaded, and one for a
// loaded hive with keys, values or the control set missing. Other problems of a loaded hive appear
// in Problems alone.
std::vector<std::string> Image::NotRead() const {
  std::vector<std::string> out;
  for (const HiveReport& report : hives_) {
    const std::string which = "hive " + report.name + " (" + Narrow(report.windowsPath) + ")";
    if (!report.loaded) {
      std::string why;
      for (const std::string& problem : report.problems) why += (why.empty() ? "" : "; ") + problem;
      out.push_back(which + " not read: " + why);
      continue;
    }
    std::vector<std::string> lost;
    // The SYSTEM report is recognised by its address, so the loop must go over references; with
    // copies this would never match.
    if (&report == &hives_[kSystemHive] && registry_->ControlSet().how == ControlSetChoice::How::kNone) {
      lost.push_back(registry_->ControlSet().why);
    }
    // Without a count nothing is claimed about losses. With one, the text reads like `1 key and 3
    // values could not be reached`.
    if (report.reach.counted && !report.reach.Complete()) {
      const auto counted = [](uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
      };
      lost.push_back(counted(report.reach.keysLost, "key", "keys") + " and " +
                     counted(report.reach.valuesLost, "value", "values") + " could not be reached");
    }
    std::string text;
    for (const std::string& part : lost) text += (text.empty() ? "" : "; ") + part;
    if (!text.empty()) out.push_back(which + " read in part: " + text);
  }
  return out;
}

// Fails for null, for a path that is not on a drive and for a drive that is not mapped. In the
// last two cases `out.path` is already filled, and Attributes relies on that to tell why the
// lookup found nothing.
bool Image::Locate(const char16_t* text, Looked& out) const {
  if (text == nullptr) return false;
  out.path = ParseWindowsPath(text, currentFolder_);
  if (out.path.kind != WindowsPath::Kind::kDrive || !files_->HasDrive(out.path.drive)) return false;
  out.components = out.path.components;
  // The Windows folder is on C, so other drives need no redirection. `C:\Windows\System32\a.dll`
  // becomes Windows, SysWOW64, a.dll in `components`, while `path` keeps what was asked for.
  if (is64Bit_ && out.path.drive == u'C') {
    out.components = RedirectFor32BitProcess(std::move(out.components), windowsComponents_);
  }
  return true;
}

// When Locate fails, `found` keeps its defaults: kNothing, neither outside nor unknown. That looks
// like a missing file, so a caller that must tell the two apart has to check the path as well.
Image::Looked Image::Look(const char16_t* text) const {
  Looked out;
  if (Locate(text, out)) out.found = files_->Find(out.path.drive, out.components);
  return out;
}

ImageFiles::ListResult Image::ListFolder(const char16_t* text, std::vector<ImageFiles::Entry>& entries) const {
  entries.clear();
  Looked located;
  // Null text and unmapped drives are answered like a folder that does not exist, with `entries`
  // left empty.
  if (!Locate(text, located)) return ImageFiles::ListResult::kNotThere;
  return files_->List(located.path.drive, located.components, entries);
}

// `problem` is set only with kFailed, and `bytes` is the file's content only with kRead. A path
// with a trailing separator names no file, so it gives kNotThere even where a file of that name
// exists.
Image::ReadResult Image::ReadFile(const char16_t* text, size_t maxBytes, std::string& bytes,
                                  std::string& problem) const {
  const Looked looked = Look(text);
  if (looked.found.outside) return ReadResult::kOutside;
  if (looked.found.unknown) {
    problem = "the mount cannot tell what is there";
    return ReadResult::kFailed;
  }
  if (looked.found.kind != ImageFiles::Kind::kFile || looked.path.trailingSeparator) return ReadResult::kNotThere;
  // The path was found component by component without a link left in it;
  // O_NOFOLLOW still refuses a link put there since.
  const int fd = open(looked.found.hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = std::string("opening failed: ") + std::strerror(errno);
    return ReadResult::kFailed;
  }
  // Asked of the open descriptor and not of the path, so the file checked is the one read below.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    problem = "not a regular file";
    return ReadResult::kFailed;
  }
  // Compared before the buffer is made, so a file over the limit costs no memory.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    close(fd);
    return ReadResult::kTooLarge;
  }
  // One byte more than the size said, to see a file that grew meanwhile.
  bytes.assign(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  // read may return fewer bytes than asked for, so it is repeated until the buffer is full or the
  // file ends. A 10-byte file gets an 11-byte buffer: 10 bytes arrive, then 0 ends the loop.
  while (got < bytes.size()) {
    const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::string("reading failed: ") + std::strerror(errno);
      close(fd);
      return ReadResult::kFailed;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // With a limit of 10 and a file of 10 bytes that has grown, 11 bytes arrive and the file is
  // refused after all.
  if (got > maxBytes) return ReadResult::kTooLarge;
  // Cuts off the spare byte, and more if the file shrank meanwhile.
  bytes.resize(got);
  return ReadResult::kRead;
}

// A path the mount cannot tell about counts as leading out. Null text and unmapped drives give
// false, because no lookup takes place for them.
bool Image::LeadsOutOfImage(const char16_t* text) const {
  const ImageFiles::Found found = Look(text).found;
  return found.outside || found.unknown;
}

uint32_t Image::Attributes(const char16_t* text) const {
  long error = 0;
  return Attributes(text, &error);
}

// The error tells the validator whether anything can lie below the path:
// "not found" and "path not found" say nothing can, so it asks no longer
// prefix inside. Only what the image shows missing is answered that way; a
// path through a link out of the image, on a drive that is not mapped, not
// on a drive at all, or that the mount cannot tell (ImageFiles::Found::
// unknown) could not be answered, which is what "access denied" says to it.
uint32_t Image::Attributes(const char16_t* text, long* error) const {
  // Null text is allowed: Look then returns an empty result, which ends as access denied below.
  const Looked looked = Look(text);
  const ImageFiles::Found& found = looked.found;
  *error = 0;
  if (found.kind == ImageFiles::Kind::kFolder) return platform::kFileAttributeDirectory;
  if (found.kind == ImageFiles::Kind::kFile) {
    // "C:\app\app.exe\" names no file: only folders take a trailing separator.
    if (!looked.path.trailingSeparator) return kFileAttributeArchive;
    *error = platform::kErrorPathNotFound;
    return platform::kInvalidFileAttributes;
  }
  // A DOS device exists in every folder, as on Windows: C:\Windows\nul.txt.
  const std::vector<std::u16string>& components = looked.components;
  if (!found.outside && !found.unknown && !components.empty() && !looked.path.trailingSeparator &&
      platform::IsDosDeviceName(components.back())) {
    std::vector<std::u16string> parent(components.begin(), components.end() - 1);
    // A device directly under the drive's root has no parent components, and the root needs no
    // lookup since the drive is mapped. Elsewhere the parent must be a folder, so `C:\missing\nul`
    // is not found.
    if (parent.empty() || files_->Find(looked.path.drive, parent).kind == ImageFiles::Kind::kFolder) {
      return kFileAttributeArchive;
    }
  }
  // The path's kind and drive are checked again because a path Locate refused has neither flag set
  // and would otherwise pass for a missing file.
  const bool answered = text != nullptr && !found.outside && !found.unknown &&
                        looked.path.kind == WindowsPath::Kind::kDrive && files_->HasDrive(looked.path.drive);
  *error = answered ? platform::kErrorFileNotFound : platform::kErrorAccessDenied;
  return platform::kInvalidFileAttributes;
}

bool Image::OnUnmappedDrive(const char16_t* text) const {
  if (text == nullptr) return false;
  std::u16string_view t(text);
  if (t.compare(0, 4, u"\\\\?\\") == 0 || t.compare(0, 4, u"\\??\\") == 0) t.remove_prefix(4);
  return BeginsWithDrive(t) && !files_->HasDrive(AsciiUpper(t[0]));
}

bool Image::MentionsUnmappedDrive(const char16_t* text) const {
  if (text == nullptr) return false;
  const std::u16string_view t(text);
  // Each position is tried, so a drive in the middle of a command line is found as well. A
  // separator must follow the colon: `E:\a.exe` counts, `E:a.exe` does not. The bound keeps t[i +
  // 2] inside the text.
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (BeginsWithDrive(t.substr(i)) && platform::IsPathSeparator(t[i + 2]) &&
        !files_->HasDrive(AsciiUpper(t[i]))) {
      return true;
    }
  }
  return false;
}

// The first folder that has the name wins, so the order of searchFolders_ decides. Attributes
// applies the 32-bit redirection: on a 64-bit image a candidate in system32 is looked for in
// SysWOW64, yet the path returned still says system32. Empty when no folder has it.
std::u16string Image::Search(std::u16string_view name) const {
  for (const std::u16string& folder : searchFolders_) {
    const std::u16string candidate = platform::InFolder(folder, name);
    if (Attributes(candidate.c_str()) != platform::kInvalidFileAttributes) return candidate;
  }
  return {};
}

// Works on the text alone: nothing is looked up or redirected, so the result may name something
// that does not exist. It is empty for a path that is not on a drive.
std::u16string Image::Qualify(std::u16string_view text) const {
  const WindowsPath path = ParseWindowsPath(text, currentFolder_);
  if (path.kind != WindowsPath::Kind::kDrive) return {};
  std::u16string out = JoinWindowsPath(path.drive, path.components);
  // The components do not carry a trailing separator, so it is put back here, except at the
  // drive's root, where there are none to follow.
  if (path.trailingSeparator && !path.components.empty()) out += u'\\';
  return out;
}

}  // namespace offline
