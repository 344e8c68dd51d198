// The seam (platform.h) answered by an offline installation: a program links
// platform_offline.cpp instead of the Windows side or the test platform,
// opens the image once at start and hands it over here. From then on every
// platform function answers from that image, as a 32-bit process running on
// it would be answered (offline/offline_image.h).
//
// Two answers have no counterpart on a running machine:
//  - A drive letter the image does not map is like a network drive whose
//    server cannot be reached: PathIsNetworkPath is true for a text that
//    begins with it, and SfcIsFileProtected is true for any text that holds
//    its root (X:\), so the validator never calls such a file missing (it
//    asks File Protection last, before every "missing"). Nothing on it
//    exists, so a host sees no file there either. A path that leads through
//    a link out of the mapped folders (a junction to another volume, a
//    prefix's Desktop linked to a folder of this machine) is answered alike:
//    what lies there is not known.
//  - There is no internet connection: the installation is not running.
#pragma once

#include <memory>

#include "platform/offline/offline_image.h"

namespace offline {

// The installation the seam answers from from now on; null for none (then
// nothing exists, the registry has no keys and the system folders are
// unknown). Callers that cache what the platform said (the library's system
// folders, its drive list) load them again after a change.
void UseImage(std::shared_ptr<Image> image);
std::shared_ptr<Image> CurrentImage();

}  // namespace offline
