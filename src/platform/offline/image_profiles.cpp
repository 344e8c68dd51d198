/*
 * Turns an installation's registry or its folders into a list of user profiles, and picks one of
 * them by name. The registry route reads ProfileList and expands each stored path; the folder
 * route needs only the mounted files, so it still works when SOFTWARE does not. Both fill the same
 * record, with an empty SID where only a folder shows that the profile is there. No state is kept
 * between calls.
 */
#include "platform/offline/image_profiles.h"

#include "platform/offline/image_environment.h"
#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"
#include "platform/platform.h"

namespace offline {
namespace {

constexpr const char16_t* kProfileList = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The well-known service accounts have profiles too; they are no users.
bool IsServiceAccount(const std::u16string& sid) {
  return sid == u"S-1-5-18" || sid == u"S-1-5-19" || sid == u"S-1-5-20";
}

std::u16string LastComponent(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return Utf8ToUtf16(slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
}

// Whether the key is there and every name of its subkeys can be read.
bool WholeList(OfflineRegistry& registry, const char16_t* path) {
  uintptr_t key = 0;
  if (registry.Open(kLocalMachineHandle, path, kKeyRead | kKeyWow64_64Key, &key) != platform::kErrorSuccess) {
    return false;
  }
  // A list cut short counts as unreadable, so that the caller falls back to the folders instead of
  // losing users without a word.
  bool incomplete = false;
  const bool listed = registry.Subkeys(key, &incomplete).has_value();
  registry.Close(key);
  return listed && !incomplete;
}

}  // namespace

bool ListedProfiles(OfflineRegistry& registry, const std::u16string& windowsFolder, std::vector<Profile>& profiles) {
  profiles.clear();
  if (!WholeList(registry, kProfileList)) return false;
  // Image::Open builds the full environment only after the profiles are known, so the paths are
  // expanded with a small one made here.
  ImageEnvironment early;
  early.Set(u"SystemDrive", u"C:");
  early.Set(u"SystemRoot", windowsFolder);
  for (const std::u16string& sid : registry.SubkeyNames(RegistryRoot::kLocalMachine, kProfileList)) {
    if (IsServiceAccount(sid)) continue;
    const auto path = registry.ReadValue(RegistryRoot::kLocalMachine, std::u16string(kProfileList) + u"\\" + sid,
                                         u"ProfileImagePath");
    if (!path) continue;
    std::u16string folder = early.Expand(TextOf(*path));
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    // In `C:\Users\alice` the last backslash is at 8 and the name starts at 9; a bare `C:`, left
    // over from `C:\`, has none and is passed over.
    const size_t slash = folder.rfind(u'\\');
    if (slash == std::u16string::npos || slash + 1 >= folder.size()) continue;
    profiles.push_back(Profile{sid, folder, folder.substr(slash + 1)});
  }
  return true;
}

std::vector<Profile> ProfilesInFolders(const ImageFiles& files) {
  std::vector<Profile> profiles;
  for (const char16_t* parent : {u"Users", u"Documents and Settings"}) {
    std::vector<ImageFiles::Entry> entries;
    if (files.List(u'C', {parent}, entries) != ImageFiles::ListResult::kListed) continue;
    for (const ImageFiles::Entry& entry : entries) {
      if (entry.kind != ImageFiles::Entry::Kind::kFolder) continue;
      bool skipped = false;
      for (const char16_t* name :
           {u"Default", u"Default User", u"All Users", u"Public", u"LocalService", u"NetworkService"}) {
        skipped = skipped || SameName(entry.name, name);
      }
      // Find also answers kNothing when it cannot tell, so a folder whose NTUSER.DAT is in doubt
      // is left out too.
      if (skipped || files.Find(u'C', {parent, entry.name, u"NTUSER.DAT"}).kind != ImageFiles::Kind::kFile) continue;
      bool known = false;
      for (const Profile& profile : profiles) known = known || SameName(profile.name, entry.name);
      // A name under both parents is kept once, as the one in Users, which is searched first.
      if (known) continue;
      profiles.push_back(Profile{u"", std::u16string(u"C:\\") + parent + u"\\" + entry.name, entry.name});
    }
  }
  return profiles;
}

bool FindProfile(const std::vector<Profile>& profiles, const ImageFiles& files, const std::u16string& wanted,
                 Profile& found) {
  const Profile* chosen = nullptr;
  for (const Profile& profile : profiles) {
    // The loop does not stop at a match, so of several profiles with one name the last listed is
    // chosen.
    if (SameName(profile.name, wanted)) chosen = &profile;
  }
  if (chosen != nullptr) {
    found = *chosen;
    return true;
  }
  for (const char16_t* parent : {u"Users", u"Documents and Settings"}) {
    const auto folder = files.Find(u'C', {parent, wanted});
    if (folder.kind == ImageFiles::Kind::kFolder) {
      const std::u16string name = LastComponent(folder.hostPath);
      found = Profile{u"", std::u16string(u"C:\\") + parent + u"\\" + name, name};
      return true;
    }
  }
  return false;
}

}  // namespace offline
