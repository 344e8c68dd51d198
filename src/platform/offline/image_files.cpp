#include "platform/offline/image_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"
#include "platform/offline/windows_path.h"

namespace offline {
namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP):
// a loop of links ends the lookup instead of running on.
constexpr int kMaxLinksPerLookup = 40;

std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinHostPath(const std::string& root, const std::vector<std::string>& below) {
  std::string out = root;
  for (const std::string& part : below) {
    if (out.empty() || out.back() != '/') out += '/';
    out += part;
  }
  return out;
}

unsigned char TypeOf(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISREG(mode)) return DT_REG;
  return DT_UNKNOWN;  // a device, a socket, ...: something, not a folder
}

bool ReadLink(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    if (buffer.size() >= 65536) return false;
    buffer.resize(buffer.size() * 2);
  }
}

// One step of a lookup: a Windows name, or a name from a link's target
// (where "." and ".." are the host's). Both are found without case, as NTFS
// resolves a junction's target.
struct Step {
  std::u16string name;
  bool fromLink = false;
};

bool SameComponent(const std::u16string& a, const char* b) { return SameName(a, Utf8ToUtf16(b)); }

ImageFiles::Found Outside() {
  ImageFiles::Found found;
  found.outside = true;
  return found;
}

ImageFiles::Found Unknown() {
  ImageFiles::Found found;
  found.unknown = true;
  return found;
}

}  // namespace

ImageFiles::ImageFiles(std::vector<DriveFolder> drives, std::string shortNameAttribute)
    : drives_(std::move(drives)), shortNameAttribute_(std::move(shortNameAttribute)) {
  std::sort(drives_.begin(), drives_.end(),
            [](const DriveFolder& a, const DriveFolder& b) { return a.letter < b.letter; });
}

const DriveFolder* ImageFiles::DriveOf(char16_t letter) const {
  for (const DriveFolder& drive : drives_) {
    if (drive.letter == letter) return &drive;
  }
  return nullptr;
}

bool ImageFiles::HasDrive(char16_t letter) const { return DriveOf(letter) != nullptr; }

std::u16string ImageFiles::Letters() const {
  std::u16string out;
  for (const DriveFolder& drive : drives_) out += drive.letter;
  return out;
}

size_t ImageFiles::FoldersListed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listings_.size();
}

ImageFiles::Listing& ImageFiles::ListFolder(const std::string& hostFolder) const {
  auto found = listings_.find(hostFolder);
  if (found != listings_.end()) return *found->second;
  auto listing = std::make_unique<Listing>();
  // O_NOFOLLOW semantics are not needed here: hostFolder was reached through
  // components each listed as no link, so it holds none.
  DIR* dir = opendir(hostFolder.c_str());
  // A folder that went away holds nothing; one that cannot be read may.
  if (dir == nullptr) listing->complete = errno == ENOENT || errno == ENOTDIR;
  while (dir != nullptr) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      listing->complete = errno == 0;
      break;
    }
    const std::string hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::u16string name;
    // A name that is not UTF-8 is no name any Windows text can give.
    if (!Utf8ToUtf16Exactly(hostName, name)) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Listed, so there: an entry whose kind cannot be told stays a name.
      struct stat st;
      if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) type = TypeOf(st.st_mode);
    }
    listing->byFoldedName[FoldName(name)].push_back(ListedName{hostName, name, type});
  }
  if (dir != nullptr) closedir(dir);
  // Names that differ in case only (possible on a case-sensitive mount) are
  // taken in a fixed order, so that one text always finds the same file.
  for (auto& [folded, names] : listing->byFoldedName) {
    std::sort(names.begin(), names.end(),
              [](const ListedName& a, const ListedName& b) { return a.hostName < b.hostName; });
  }
  Listing& result = *listing;
  listings_.emplace(hostFolder, std::move(listing));
  return result;
}

// A folder shows short names when one of its entries has one: an entry whose
// long name is itself of 8.3 form has none, and a mount that keeps none
// (ntfs3, a copy of the files) answers for none, so a folder where no entry
// answers is one whose short names cannot be told.
void ImageFiles::ReadShortNames(const std::string& hostFolder, Listing& listing) const {
  listing.shortNames = Listing::ShortNames::kNotShown;
  for (const auto& [folded, names] : listing.byFoldedName) {
    for (const ListedName& entry : names) {
      char value[64];
      const ssize_t n = lgetxattr((hostFolder + "/" + entry.hostName).c_str(), shortNameAttribute_.c_str(), value,
                                  sizeof value);
      if (n < 0) {
        if (errno == ENOTSUP || errno == EOPNOTSUPP) return;  // the mount has no such attribute at all
        continue;
      }
      std::string text(value, static_cast<size_t>(n));
      while (!text.empty() && text.back() == '\0') text.pop_back();
      std::u16string shortName;
      if (text.empty() || !Utf8ToUtf16Exactly(text, shortName)) continue;
      listing.shortNames = Listing::ShortNames::kShown;
      listing.byFoldedShortName.emplace(FoldName(shortName), entry);
    }
  }
}

ImageFiles::Found ImageFiles::Find(char16_t drive,
                                   const std::vector<std::u16string>& components) const {
  const DriveFolder* start = DriveOf(drive);
  if (start == nullptr) return {};

  std::lock_guard<std::mutex> lock(mutex_);
  std::string root = start->root;
  std::vector<std::string> below;  // host names under root, each checked
  unsigned char type = DT_DIR;
  std::deque<Step> steps;
  for (const std::u16string& component : components) steps.push_back(Step{component, false});
  int links = 0;

  // A link's target that is not there is a link that dangles, which Windows
  // does not answer "not found" for: it answers for the link.
  while (!steps.empty()) {
    if (type != DT_DIR) {  // a name below something that is no folder
      return steps.front().fromLink ? Unknown() : Found{};
    }
    const Step step = steps.front();
    steps.pop_front();
    if (step.fromLink && step.name == u".") continue;
    if (step.fromLink && step.name == u"..") {
      if (below.empty()) return Outside();  // the link's target climbs out of the mapped folder
      below.pop_back();
      continue;
    }
    const std::string folder = JoinHostPath(root, below);
    Listing& listing = ListFolder(folder);
    auto found = listing.byFoldedName.find(FoldName(step.name));
    const ListedName* chosen = nullptr;
    if (found != listing.byFoldedName.end()) {
      chosen = &found->second.front();
      for (const ListedName& candidate : found->second) {
        if (candidate.name == step.name) chosen = &candidate;
      }
    } else if (!step.fromLink && MayBeShortName(step.name)) {
      if (listing.shortNames == Listing::ShortNames::kNotRead) ReadShortNames(folder, listing);
      auto byShort = listing.byFoldedShortName.find(FoldName(step.name));
      if (byShort != listing.byFoldedShortName.end()) {
        chosen = &byShort->second;
      } else if (listing.shortNames != Listing::ShortNames::kShown || !listing.complete) {
        return Unknown();
      } else {
        return {};
      }
    } else {
      if (!listing.complete || step.fromLink || HasCaseBeyondTheTable(step.name)) return Unknown();
      return {};
    }
    const std::string hostName = chosen->hostName;
    type = chosen->type;

    if (type != DT_LNK) {
      below.push_back(hostName);
      continue;
    }
    // A link: its target's components take the place of this one.
    if (++links > kMaxLinksPerLookup) return {};  // a loop: Windows cannot resolve it either
    std::string target;
    if (!ReadLink(JoinHostPath(root, below) + "/" + hostName, target) || target.empty()) return Unknown();
    std::vector<std::string> parts = SplitHostPath(target);
    if (target[0] == '/') {
      // Absolute: only into a mapped folder, named by its own path. A ".."
      // before the mapped folder's path is complete is not resolved here, so
      // such a target is not followed.
      const DriveFolder* into = nullptr;
      size_t consumed = 0;
      for (const DriveFolder& candidate : drives_) {
        const std::vector<std::string> rootParts = SplitHostPath(candidate.root);
        if (rootParts.size() <= parts.size() &&
            std::equal(rootParts.begin(), rootParts.end(), parts.begin()) &&
            rootParts.size() >= consumed) {
          into = &candidate;
          consumed = rootParts.size();
        }
      }
      if (into == nullptr) return Outside();
      root = into->root;
      below.clear();
      parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      std::u16string name;
      // No name of a listing is anything but UTF-8.
      if (!Utf8ToUtf16Exactly(*part, name)) return Unknown();
      steps.push_front(Step{std::move(name), true});
    }
    type = DT_DIR;  // the folder that held the link, or the mapped root
  }

  Found out;
  out.kind = type == DT_DIR ? Kind::kFolder : Kind::kFile;
  out.hostPath = JoinHostPath(root, below);
  return out;
}

ImageFiles::ListResult ImageFiles::List(char16_t drive, const std::vector<std::u16string>& components,
                                        std::vector<Entry>& entries) const {
  entries.clear();
  const Found folder = Find(drive, components);
  if (folder.outside || folder.unknown) return ListResult::kCannotSee;
  if (folder.kind != Kind::kFolder) return ListResult::kNotThere;
  std::vector<ListedName> names;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Listing& listing = ListFolder(folder.hostPath);
    if (!listing.complete) return ListResult::kUnreadable;
    // By upper-cased name; each name's own list is already in its fixed order.
    std::vector<const std::pair<const std::u16string, std::vector<ListedName>>*> byName;
    for (const auto& named : listing.byFoldedName) byName.push_back(&named);
    std::sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* named : byName) names.insert(names.end(), named->second.begin(), named->second.end());
  }
  for (const ListedName& listed : names) {
    Entry entry{listed.name, Entry::Kind::kFile};
    if (listed.type == DT_DIR) {
      entry.kind = Entry::Kind::kFolder;
    } else if (listed.type == DT_LNK) {
      // Through Find, which follows the link only while it stays inside.
      std::vector<std::u16string> below = components;
      below.push_back(listed.name);
      const Found target = Find(drive, below);
      entry.kind = target.kind == Kind::kFolder ? Entry::Kind::kLinkedFolder
                   : target.kind == Kind::kFile ? Entry::Kind::kFile
                                                : Entry::Kind::kLinkOut;
    } else if (listed.type != DT_REG) {
      continue;  // a device, a socket, a pipe, an entry of unknown kind: nothing Windows lists as a file
    }
    entries.push_back(std::move(entry));
  }
  return ListResult::kListed;
}

std::vector<std::u16string> RedirectFor32BitProcess(std::vector<std::u16string> components,
                                                    const std::vector<std::u16string>& windowsFolder) {
  const size_t w = windowsFolder.size();
  if (components.size() <= w) return components;
  for (size_t i = 0; i < w; ++i) {
    if (!SameName(components[i], windowsFolder[i])) return components;
  }
  std::u16string& next = components[w];
  if (SameComponent(next, "Sysnative")) {
    next = u"System32";
    return components;
  }
  if (SameComponent(next, "regedit.exe") && components.size() == w + 1) {
    components.insert(components.begin() + static_cast<std::ptrdiff_t>(w), u"SysWOW64");
    return components;
  }
  size_t system32 = w;
  if (SameComponent(next, "lastgood") && components.size() > w + 1 &&
      SameComponent(components[w + 1], "System32")) {
    system32 = w + 1;
  } else if (!SameComponent(next, "System32")) {
    return components;
  }
  if (system32 == w && components.size() > w + 1) {
    const std::u16string& sub = components[w + 1];
    static const char* const kExempt[] = {"catroot", "catroot2", "driverstore", "logfiles", "spool"};
    for (const char* exempt : kExempt) {
      if (SameComponent(sub, exempt)) return components;
    }
    if (SameComponent(sub, "drivers") && components.size() > w + 2 &&
        SameComponent(components[w + 2], "etc")) {
      return components;
    }
  }
  components[system32] = u"SysWOW64";
  return components;
}

}  // namespace offline
