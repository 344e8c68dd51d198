// The user profiles of an installation: the ones its ProfileList names (the
// well-known service accounts left out), or, when the list cannot be read
// (SOFTWARE missing or damaged), the folders of C:\Users and C:\Documents and
// Settings that hold an NTUSER.DAT; and the profile a name chooses.
#pragma once

#include <string>
#include <vector>

#include "platform/offline/image_files.h"
#include "platform/offline/offline_registry.h"

namespace offline {

struct Profile {
  std::u16string sid;     // empty for a profile no list names
  std::u16string folder;  // C:\Users\alice
  std::u16string name;    // alice: the folder's name
};

// The profiles SOFTWARE's ProfileList names, in its order; `windowsFolder`
// expands the %SystemRoot% its paths may hold. False when the list cannot
// be read: SOFTWARE did not load, or the key is not there, or its subkeys
// cannot all be read.
bool ListedProfiles(OfflineRegistry& registry, const std::u16string& windowsFolder, std::vector<Profile>& profiles);

// The profiles found as folders: each folder of C:\Users, then of
// C:\Documents and Settings, that holds an NTUSER.DAT, in the order NTFS lists
// them, but the default profile's (Default, Default User), All Users and
// the service accounts' (LocalService, NetworkService). No SID is known.
std::vector<Profile> ProfilesInFolders(const ImageFiles& files);

// The profile named `wanted` (without case): one of `profiles`, else a
// folder of that name in C:\Users or C:\Documents and Settings, which a
// damaged SOFTWARE hive may no longer list. False when there is none.
bool FindProfile(const std::vector<Profile>& profiles, const ImageFiles& files, const std::u16string& wanted,
                 Profile& found);

}  // namespace offline
