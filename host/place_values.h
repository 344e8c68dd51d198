// A value the registry walk read, turned into the references it holds, by its
// place's format (ValueFormat in scan_places.h): one path or command line for
// most places, a list of DLLs, a name in a known folder, a class id, the
// commands of a cmd.exe line. Pure logic: the folders are passed in.
#pragma once

#include <string>
#include <vector>

#include "place_reference.h"
#include "registry_walk.h"

namespace host {

struct PlaceFolders {
  std::wstring system;   // the system folder, as this process names it (C:\Windows\system32)
  std::wstring windows;  // the Windows folder (C:\Windows); its Fonts folder holds the fonts
};

// The references of one value, in the order the value names them; none for
// a value that names nothing (a RunOnceEx section's title, an empty list).
std::vector<Reference> ValueReferences(const ScanValue& value, const PlaceFolders& folders);

}  // namespace host
