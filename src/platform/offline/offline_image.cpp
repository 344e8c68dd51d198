#include "platform/offline/offline_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"
#include "platform/platform.h"
#include "platform/windows_name_rules.h"

namespace offline {
namespace {

// What Windows reports for an ordinary file (and for a DOS device).
constexpr uint32_t kFileAttributeArchive = 0x20;

constexpr const char16_t* kProfileList = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The well-known service accounts have profiles too; they are no users.
bool IsServiceAccount(const std::u16string& sid) {
  return sid == u"S-1-5-18" || sid == u"S-1-5-19" || sid == u"S-1-5-20";
}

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
  std::vector<DriveFolder> drives;
  std::string root, why;
  if (!ResolveFolder(options.root, root, why)) {
    error = "the image " + options.root + " cannot be used: " + why;
    return nullptr;
  }
  drives.push_back(DriveFolder{u'C', root});
  for (const DriveOption& drive : options.drives) {
    const char16_t letter = AsciiUpper(drive.letter);
    if (!IsAsciiLetter(letter)) {
      error = "a drive mapping needs a letter A to Z";
      return nullptr;
    }
    const std::string name(1, static_cast<char>(letter));
    if (letter == u'C') {
      error = "drive C is the image itself; map other letters";
      return nullptr;
    }
    for (const DriveFolder& known : drives) {
      if (known.letter == letter) {
        error = "drive " + name + ": is mapped twice";
        return nullptr;
      }
    }
    std::string folder;
    if (!ResolveFolder(drive.folder, folder, why)) {
      error = "drive " + name + ": " + drive.folder + " cannot be used: " + why;
      return nullptr;
    }
    drives.push_back(DriveFolder{letter, folder});
  }
  image->files_ = std::make_unique<ImageFiles>(std::move(drives));
  const ImageFiles& files = *image->files_;

  // The Windows folder: the one of the usual names that holds System32.
  for (const char16_t* name : {u"Windows", u"WINNT"}) {
    const auto found = files.Find(u'C', {name, u"System32"});
    if (found.kind == ImageFiles::Kind::kFolder) {
      image->windowsComponents_ = {LastComponent(files.Find(u'C', {name}).hostPath)};
      break;
    }
  }
  if (image->windowsComponents_.empty()) {
    error = "no Windows installation in " + options.root + ": it holds no Windows\\System32 folder";
    return nullptr;
  }

  // The machine's hives.
  auto load = [&](const std::string& name, char16_t drive,
                  const std::vector<std::u16string>& components) -> std::unique_ptr<Hive> {
    HiveReport report;
    report.name = name;
    report.windowsPath = JoinWindowsPath(drive, components);
    std::unique_ptr<Hive> hive;
    const auto found = image->files_->Find(drive, components);
    if (found.kind == ImageFiles::Kind::kNothing) {
      report.problems.push_back("missing");
    } else if (found.kind == ImageFiles::Kind::kFolder) {
      report.problems.push_back("not a file");
    } else {
      Hive::Opened opened = Hive::Open(found.hostPath);
      report.problems = std::move(opened.problems);
      hive = std::move(opened.hive);
    }
    report.loaded = hive != nullptr;
    image->hives_.push_back(std::move(report));
    image->loadedHives_.push_back(hive.get());
    return hive;
  };
  std::vector<std::u16string> config = image->windowsComponents_;
  config.push_back(u"System32");
  config.push_back(u"config");
  RegistryHives hives;
  auto at = [&](const char16_t* file) {
    std::vector<std::u16string> path = config;
    path.push_back(file);
    return path;
  };
  hives.software = load("SOFTWARE", u'C', at(u"SOFTWARE"));
  hives.system = load("SYSTEM", u'C', at(u"SYSTEM"));

  // 64-bit: what the system's environment says, else whether SysWOW64 is there.
  const std::u16string windowsName = image->windowsComponents_[0];
  const auto sysWow64 = files.Find(u'C', {windowsName, u"SysWOW64"});
  bool is64 = sysWow64.kind == ImageFiles::Kind::kFolder;
  image->registry_ = std::make_unique<OfflineRegistry>(std::move(hives), true);
  if (const auto arch = image->registry_->ReadValue(
          RegistryRoot::kLocalMachine,
          u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", u"PROCESSOR_ARCHITECTURE")) {
    const std::u16string text = FoldName(TextOf(*arch));
    if (text == u"X86") is64 = false;
    if (text == u"AMD64" || text == u"ARM64" || text == u"IA64") is64 = true;
  }
  image->is64Bit_ = is64;
  image->registry_->SetIs64Bit(is64);

  image->windowsFolder_ = u"C:\\" + windowsName;
  if (const auto systemRoot = image->registry_->ReadValue(
          RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot")) {
    // The installation's own spelling (C:\WINDOWS), when it names this folder.
    std::u16string text = TextOf(*systemRoot);
    while (!text.empty() && text.back() == u'\\') text.pop_back();
    if (text.size() > 3 && AsciiUpper(text[0]) == u'C' && text[1] == u':' && text[2] == u'\\' &&
        SameName(text.substr(3), windowsName)) {
      image->windowsFolder_ = text;
    }
  }
  image->systemFolder_ = image->windowsFolder_ + u"\\system32";
  if (is64) {
    image->wow64Folder_ = image->windowsFolder_ + u"\\" +
                          (sysWow64.kind == ImageFiles::Kind::kFolder ? LastComponent(sysWow64.hostPath)
                                                                      : std::u16string(u"SysWOW64"));
  }
  image->currentFolder_ = ParseWindowsPath(u"C:\\", WindowsPath{});

  // The profiles, and the chosen user's hives.
  ImageEnvironment early;
  early.Set(u"SystemDrive", u"C:");
  early.Set(u"SystemRoot", image->windowsFolder_);
  struct Profile {
    std::u16string sid, folder, name;
  };
  std::vector<Profile> profiles;
  for (const std::u16string& sid : image->registry_->SubkeyNames(RegistryRoot::kLocalMachine, kProfileList)) {
    if (IsServiceAccount(sid)) continue;
    const auto path = image->registry_->ReadValue(RegistryRoot::kLocalMachine,
                                                  std::u16string(kProfileList) + u"\\" + sid,
                                                  u"ProfileImagePath");
    if (!path) continue;
    std::u16string folder = early.Expand(TextOf(*path));
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    const size_t slash = folder.rfind(u'\\');
    if (slash == std::u16string::npos || slash + 1 >= folder.size()) continue;
    profiles.push_back(Profile{sid, folder, folder.substr(slash + 1)});
    image->profiles_.push_back(folder.substr(slash + 1));
  }
  if (!options.user.empty()) {
    const std::u16string wanted = Utf8ToUtf16(options.user);
    const Profile* chosen = nullptr;
    for (const Profile& profile : profiles) {
      if (SameName(profile.name, wanted)) chosen = &profile;
    }
    Profile fallback;
    if (chosen == nullptr) {
      // A profile the list does not name (a damaged SOFTWARE hive) is still
      // found in the usual folders.
      for (const char16_t* parent : {u"Users", u"Documents and Settings"}) {
        const auto found = files.Find(u'C', {parent, wanted});
        if (found.kind == ImageFiles::Kind::kFolder) {
          fallback = Profile{u"", std::u16string(u"C:\\") + parent + u"\\" + LastComponent(found.hostPath),
                             LastComponent(found.hostPath)};
          chosen = &fallback;
          break;
        }
      }
    }
    if (chosen == nullptr) {
      std::string known;
      for (const Profile& profile : profiles) known += (known.empty() ? "" : ", ") + Narrow(profile.name);
      error = "no profile named " + options.user + " in the image" +
              (known.empty() ? std::string(" (it lists none)") : " (profiles: " + known + ")");
      return nullptr;
    }
    image->userName_ = chosen->name;
    image->profileFolder_ = chosen->folder;
    const WindowsPath profile = ParseWindowsPath(chosen->folder, image->currentFolder_);
    std::vector<std::u16string> ntuser = profile.components;
    ntuser.push_back(u"NTUSER.DAT");
    std::unique_ptr<Hive> user = load("NTUSER.DAT", profile.drive, ntuser);
    std::vector<std::u16string> classes = profile.components;
    for (const char16_t* part : {u"AppData", u"Local", u"Microsoft", u"Windows", u"UsrClass.dat"}) {
      classes.push_back(part);
    }
    std::vector<std::u16string> oldClasses = profile.components;
    for (const char16_t* part :
         {u"Local Settings", u"Application Data", u"Microsoft", u"Windows", u"UsrClass.dat"}) {
      oldClasses.push_back(part);
    }
    if (files.Find(profile.drive, classes).kind == ImageFiles::Kind::kNothing &&
        files.Find(profile.drive, oldClasses).kind != ImageFiles::Kind::kNothing) {
      classes = oldClasses;
    }
    std::unique_ptr<Hive> userClasses = load("UsrClass.dat", profile.drive, classes);
    image->registry_->SetUser(std::move(user), std::move(userClasses), chosen->sid);
  }

  EnvironmentFacts facts;
  facts.windowsFolder = image->windowsFolder_;
  facts.is64Bit = is64;
  facts.userName = image->userName_;
  facts.profileFolder = image->profileFolder_;
  image->environment_ = BuildEnvironment(*image->registry_, facts);

  for (const std::u16string& folder :
       {image->systemFolder_, image->windowsFolder_ + u"\\system", image->windowsFolder_}) {
    image->searchFolders_.push_back(folder);
  }
  for (const std::u16string& folder : PathFolders(image->environment_)) {
    bool known = false;
    for (const std::u16string& f : image->searchFolders_) known = known || SameName(f, folder);
    if (!known) image->searchFolders_.push_back(folder);
  }
  return image;
}

std::vector<std::string> Image::Problems() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < hives_.size(); ++i) {
    const HiveReport& report = hives_[i];
    const std::string where = report.name + " (" + Narrow(report.windowsPath) + "): ";
    for (const std::string& problem : report.problems) out.push_back(where + problem);
    const size_t errors = registry_->ReadErrors(loadedHives_[i]);
    if (errors != 0) {
      out.push_back(where + std::to_string(errors) + (errors == 1 ? " key or value" : " keys or values") +
                    " could not be read");
    }
  }
  return out;
}

bool Image::Locate(const char16_t* text, Looked& out) const {
  if (text == nullptr) return false;
  out.path = ParseWindowsPath(text, currentFolder_);
  if (out.path.kind != WindowsPath::Kind::kDrive || !files_->HasDrive(out.path.drive)) return false;
  out.components = out.path.components;
  if (is64Bit_ && out.path.drive == u'C') {
    out.components = RedirectFor32BitProcess(std::move(out.components), windowsComponents_);
  }
  return true;
}

Image::Looked Image::Look(const char16_t* text) const {
  Looked out;
  if (Locate(text, out)) out.found = files_->Find(out.path.drive, out.components);
  return out;
}

ImageFiles::ListResult Image::ListFolder(const char16_t* text, std::vector<ImageFiles::Entry>& entries) const {
  entries.clear();
  Looked located;
  if (!Locate(text, located)) return ImageFiles::ListResult::kNotThere;
  return files_->List(located.path.drive, located.components, entries);
}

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
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    problem = "not a regular file";
    return ReadResult::kFailed;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    close(fd);
    return ReadResult::kTooLarge;
  }
  // One byte more than the size said, to see a file that grew meanwhile.
  bytes.assign(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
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
  if (got > maxBytes) return ReadResult::kTooLarge;
  bytes.resize(got);
  return ReadResult::kRead;
}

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
    if (parent.empty() || files_->Find(looked.path.drive, parent).kind == ImageFiles::Kind::kFolder) {
      return kFileAttributeArchive;
    }
  }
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
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (BeginsWithDrive(t.substr(i)) && platform::IsPathSeparator(t[i + 2]) &&
        !files_->HasDrive(AsciiUpper(t[i]))) {
      return true;
    }
  }
  return false;
}

std::u16string Image::Search(std::u16string_view name) const {
  for (const std::u16string& folder : searchFolders_) {
    const std::u16string candidate = platform::InFolder(folder, name);
    if (Attributes(candidate.c_str()) != platform::kInvalidFileAttributes) return candidate;
  }
  return {};
}

std::u16string Image::Qualify(std::u16string_view text) const {
  const WindowsPath path = ParseWindowsPath(text, currentFolder_);
  if (path.kind != WindowsPath::Kind::kDrive) return {};
  std::u16string out = JoinWindowsPath(path.drive, path.components);
  if (path.trailingSeparator && !path.components.empty()) out += u'\\';
  return out;
}

}  // namespace offline
