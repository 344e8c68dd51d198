// The facts of the process the library takes from the platform and keeps:
// the system folders, and the logical drive list of the drive-root search
// (drive_root_search.h).
//
// LoadProcessFacts asks for both folders and forgets the drive list, which
// is asked for again when a search first needs it; ReleaseProcessFacts gives
// back all of it. refcheck.dll loads them at process attach, before any
// export can run, and releases them at detach; refcheck-image loads them each
// time it hands the seam another installation. In between they are read
// only, so nothing here takes a lock.
#pragma once

#include "base/wide_string.h"

namespace pathcheck {

// The system directory with one trailing backslash (C:\windows\system32\),
// and the WOW64 system directory without one (C:\windows\syswow64), empty
// where the platform has none (32-bit Windows). Both stay empty until
// LoadProcessFacts has run.
const CString& SystemDirectory();
const CString& Wow64SystemDirectory();

// Asks the platform for both directories, each with a buffer of MAX_PATH
// characters, and forgets the drive list. Out of memory, it throws with the
// directories in any state: ReleaseProcessFacts then leaves them empty.
void LoadProcessFacts();

// Empties both directories and forgets the drive list. Must not run while
// another thread reads them.
void ReleaseProcessFacts();

}  // namespace pathcheck
