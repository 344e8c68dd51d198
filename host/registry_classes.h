// The reader of places/class_id.h over the registry interface (registry.h):
// HKEY_CLASSES_ROOT in one view, as COM in a program of that view sees it,
// so that a class id found in a place is followed to its server on whatever
// answers the registry (the Win32 registry, an offline image, the tests'
// registry in memory).
#pragma once

#include "class_id.h"
#include "registry.h"

namespace host {

// Keys are opened for reading only and closed before the reader returns. The
// registry must outlive the reader.
ClassValueReader RegistryClassReader(Registry& registry, ViewKind view);

}  // namespace host
