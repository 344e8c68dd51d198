// The WOW64 folder swap: a 32-bit process on 64-bit Windows sees the system
// and program-files folders of its own view, so a path that names one of them
// may really mean the other.
#pragma once

#include "pathcheck/drive_root_search.h"

namespace pathcheck {

// Probes `path` first with its first folder marker swapped for the other
// 32/64-bit view, then as it stands. The markers, in order; the first that
// occurs in the lower-cased path is the only one swapped, everywhere in it:
//     "\syswow64\"             <-> "\system32\"   (not when skipSystemFolders)
//     "\system32\"             <-> "\syswow64\"   (not when skipSystemFolders)
//     "\program files (x86)\"  <-> "\program files\"
//     "\program files\"        <-> "\program files (x86)\"
// kFound when the swapped path leads to a file or exists at all (a folder of
// that name in the other view); otherwise the probe of the path itself. The
// markers are looked for in the lower-cased path, and the probes ask about
// the path in its own letter case (what the two names of a marker share
// keeps it: C:\Program Files\X is also looked for as C:\Program Files
// (x86)\X). Errors of the string type raised by the lower-casing or the swap
// pass out to the caller.
ProbeResult ProbeRedirectedPath(const char16_t* path, bool skipSystemFolders, QueryMemo& memo);

}  // namespace pathcheck
