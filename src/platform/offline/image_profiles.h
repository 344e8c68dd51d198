// The user profiles of an installation: the ones its ProfileList names (the
// well-known service accounts left out), and the profile a name chooses.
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
// expands the %SystemRoot% its paths may hold.
std::vector<Profile> ListedProfiles(OfflineRegistry& registry, const std::u16string& windowsFolder);

// The profile named `wanted` (without case): one of `profiles`, else a
// folder of that name in C:\Users or C:\Documents and Settings, which a
// damaged SOFTWARE hive may no longer list. False when there is none.
bool FindProfile(const std::vector<Profile>& profiles, const ImageFiles& files, const std::u16string& wanted,
                 Profile& found);

}  // namespace offline
