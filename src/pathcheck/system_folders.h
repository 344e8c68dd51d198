// The system folders, the WOW64 folder swap, the drive-root search and the
// DOS device names beneath the path checks.
//
// Probe results (ProbeFilePath, ProbeDriveRoots, ProbeRedirectedPath):
//    1  an existing file that is not a directory (also: the text is empty, for
//       ProbeFilePath; the swapped path exists, whatever it is, for
//       ProbeRedirectedPath)
//    0  not taken for a reference to a file: a directory, no logical drive
//       root in the text, or an implausible text after the root
//   -1  a path on a logical drive for which no file was found
//
// Nothing here takes a lock. The two directories are written only at process
// attach, before any export can run, and read-only afterwards. The drive list
// is filled by the first call that needs it and published with one atomic
// compare-exchange, so threads that race on the first fill each build a
// complete list and all of them then read the same one.
#pragma once

#include "base/cstring.h"

namespace pathcheck {

// The system directory with one trailing backslash (C:\windows\system32\),
// and the WOW64 system directory without one (C:\windows\syswow64), empty
// where the platform has none (32-bit Windows). Both stay empty until
// LoadSystemDirectories has run.
const CString& SystemDirectory();
const CString& Wow64SystemDirectory();

// Asks the platform for both directories. Called once, at process attach.
void LoadSystemDirectories();

// Releases the directories and the drive-list cache (process detach). Must
// not run while another thread is inside this file's functions; tests use it
// to start from an empty cache.
void ReleaseSystemFolders();

// Probes `path` first with its first folder marker swapped for the other
// 32/64-bit view, then as it stands. The markers, in order; the first that
// occurs in the lower-cased path is the only one swapped, everywhere in it:
//     "\syswow64\"             <-> "\system32\"   (not when skipSystemFolders)
//     "\system32\"             <-> "\syswow64\"   (not when skipSystemFolders)
//     "\program files (x86)\"  <-> "\program files\"
//     "\program files\"        <-> "\program files (x86)\"
// All probes run on the lower-cased path. Errors of the string type raised by
// the lower-casing or the swap pass out to the caller.
int ProbeRedirectedPath(const char16_t* path, bool skipSystemFolders);

// 1 for an empty text or an existing non-directory; otherwise the drive-root
// search. An error of the string type ends it with 1.
int ProbeFilePath(const char16_t* path);

// Looks for the logical drive roots in the upper-cased text and, from the
// first root that occurs, for the longest prefix of the rest that is an
// existing file (arguments after a path are allowed). An error of the string
// type ends it with 0.
int ProbeDriveRoots(const char16_t* text);

// Whether the upper-cased path ends in one of \CON \PRN \AUX \CLOCK$ \NUL
// \COM1 \LPT1 \LPT2 \LPT3 \COM2 \COM3 \COM4 and is longer than four
// characters. A suffix test only: C:\CON.TXT and C:\COM5 are no device names.
bool IsDeviceName(CString path);

}  // namespace pathcheck
