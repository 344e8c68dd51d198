// What exists at a path, as the path checks ask it: the kind of entry, and
// whether Windows File Protection lists a file.
//
// Every question goes through the memo of the validation it belongs to
// (query_memo.h), so that none is asked twice in one call.
#pragma once

#include "pathcheck/query_memo.h"

namespace pathcheck {

// What exists at a path. The values are those callers and tests compare with.
enum class FileKind {
  kNothing = -1,   // nothing, or any failure of the query: bad syntax, access denied
  kDirectory = 0,
  kFile = 1,       // anything else: files, devices, ...
};

// The kind a GetFileAttributes answer tells: one reading for the kind of a
// path and for the drive-root search (drive_root_search.h).
FileKind KindOf(const FileAnswer& answer);

FileKind GetFileKind(const char16_t* path, QueryMemo& memo);

// Whether Windows File Protection lists the file.
bool IsProtectedFile(const char16_t* path, QueryMemo& memo);

// True when a file or folder exists at `path` or, failing that, when Windows
// File Protection lists it. The protection list is asked only when the file
// system says no: a protected file counts as existing even where this
// process cannot see it.
bool FileExistsOrProtected(const char16_t* path, QueryMemo& memo);

}  // namespace pathcheck
