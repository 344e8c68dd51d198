// The drive-root search: whether a text holds, from a logical drive's root
// on, a path to an existing file, with whatever follows it (arguments,
// quotes, other paths). Also the DOS device names it passes over, and the
// list of drives it searches.
//
// Every question goes through the memo of the validation it belongs to
// (query_memo.h), so that none is asked twice in one call.
//
// Nothing here takes a lock. The drive list is filled by the first call that
// needs it and published with one atomic compare-exchange, so threads that
// race on the first fill each build a complete list and all of them then read
// the same one.
#pragma once

#include "base/wide_string.h"
#include "pathcheck/query_memo.h"

namespace pathcheck {

// The answer of a file probe (ProbeFilePath, ProbeDriveRoots and, in
// redirected_path.h, ProbeRedirectedPath).
enum class ProbeResult {
  // A path on a logical drive for which no file was found.
  kMissing = -1,
  // Not taken for a reference to a file: a directory, no logical drive root
  // in the text, or an implausible text after the root.
  kNoFileReference = 0,
  // An existing file that is not a directory (also: the text is empty, for
  // ProbeFilePath; the swapped path exists, whatever it is, for
  // ProbeRedirectedPath).
  kFound = 1,
};

// kFound for an empty text or an existing non-directory; otherwise the
// drive-root search. An error of the string type ends it with kFound.
ProbeResult ProbeFilePath(const char16_t* path, QueryMemo& memo);

// Looks for the logical drive roots in the upper-cased text and, from the
// first occurrence of each root that occurs, for a prefix of the rest that is
// an existing file (arguments after a path are allowed: C:\X\Tool.exe /S finds
// C:\X\Tool.exe). The prefixes are asked about in the text's own letter
// case. An error of the string type ends it with kNoFileReference.
//
// Only the prefixes that could be a file are asked about: not those inside a
// folder that is known not to exist (C:\GONE\X.DLL asks C:\G ... C:\GONE and
// stops there), nor names longer than any file system allows, nor names
// holding a character no name may hold, nor prefixes ending in a device name
// (which would not count). See AnyPrefixIsAFile in the source for the rules.
ProbeResult ProbeDriveRoots(const char16_t* text, QueryMemo& memo);

// Whether the upper-cased path ends in one of \CON \PRN \AUX \CLOCK$ \NUL
// \COM1 \LPT1 \LPT2 \LPT3 \COM2 \COM3 \COM4 and is longer than four
// characters. A suffix test only: C:\CON.TXT and C:\COM5 are no device names.
bool IsDeviceName(CString path);

// Forgets the drive list (LoadProcessFacts and ReleaseProcessFacts in
// system_folders.h). Must not run while another thread is inside this file's
// functions; tests use it to start from an empty cache.
void ReleaseDriveList();

}  // namespace pathcheck
