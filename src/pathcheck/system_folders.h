// The system folders: facts of the process, asked once at load.
//
// Both are written only at process attach, before any export can run, and
// read-only afterwards, so nothing here takes a lock.
#pragma once

#include "base/wide_string.h"

namespace pathcheck {

// The system directory with one trailing backslash (C:\windows\system32\),
// and the WOW64 system directory without one (C:\windows\syswow64), empty
// where the platform has none (32-bit Windows). Both stay empty until
// LoadSystemDirectories has run.
const CString& SystemDirectory();
const CString& Wow64SystemDirectory();

// Asks the platform for both directories. Called once, at process attach.
void LoadSystemDirectories();

// Releases both directories (process detach). Must not run while another
// thread reads them.
void ReleaseSystemFolders();

}  // namespace pathcheck
