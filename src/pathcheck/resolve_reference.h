// The last stage of path-reference validation: a working text that the
// validator has normalised (trimmed, unquoted, expanded, cut after its
// program's extension, at most 260 characters; lower-cased beside the
// caller's letter case, cased_text.h) is looked up for real.
#pragma once

#include "base/wide_string.h"
#include "pathcheck/cased_text.h"
#include "pathcheck/network_path.h"
#include "pathcheck/query_memo.h"
#include "pathcheck/validation_options.h"

namespace pathcheck {

// Looks the working text `w` up and answers with the validator's one-sided
// meaning: false only when the file is missing and Windows File Protection does
// not list it; true when it is found or when the text is of a kind not judged
// here.
//
// Two ways, by what the text holds:
//   - a text holding ":\" is probed as a path, through the WOW64 folder swap
//     when the process runs under WOW64 (only for texts naming "program files"
//     when `options.wow64ProgramFilesOnly` is set; the system folders are
//     swapped too unless `options.skipSystemFolders` is set);
//   - every other text is looked up as a program name: the search path,
//     SearchPath, the App Paths registration, the system directory and, under
//     WOW64, the WOW64 system directory.
//
//   c:\missing\app.exe      => false (unless protected)
//   c:\tools\app            => true when c:\tools\app.exe exists
//   notepad.exe             => true (found on the search path)
//   missingprog.exe         => false
//   readme.txt              => true (names of other kinds are not judged)
//   a\b\missing.dll         => true (relative paths of two levels are not judged)
//
// Both read `w.lower` for folder names and extensions and ask the file
// system about `w.cased` (the App Paths key is looked up lower-cased: the
// registry does not tell case apart). The program-name lookup replaces `w` by its last
// path element. Errors of the string
// type are not caught here; the validator turns them into true.
// Of the options, checkArguments plays no part here.
//
// Every question goes through `memo`. `networkCheck` is the validator's
// network question, asked here only once a found file can no longer settle
// the text (see network_path.h): true when it finds a network path.
bool ResolveReference(CasedText& w, const ValidationOptions& options, QueryMemo& memo,
                      DeferredNetworkCheck& networkCheck);

}  // namespace pathcheck
